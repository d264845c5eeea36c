#pragma once
// The model behind the always-allowed apps control: chips for the apps
// already chosen, a search field, and a short list of installed apps that
// match the search.
//
// The picker knows neither where the apps come from nor where the choice is
// kept: its owner wires both through a `Source` of six operations (the app
// flow to the app directory and the preferences record, the reservation
// editor to its own draft). `matches` is read on every redraw and keyboard
// step, so it answers from a cache while the query, the taken apps and the
// installed-list version stay the same, re-reads the installed list only
// when its version moves (or the list is reopened), and stops at the sixth
// match. Main thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "TarnhollowCore/Domain/AllowedApp.h"
#include "TarnhollowCore/Observable.h"

namespace tarnhollow::core {

class AllowedAppsPicker : public Observable {
public:
    // Most matches listed, and most characters kept in the query.
    static constexpr std::size_t resultLimit = 6;
    static constexpr std::size_t queryLimit = 30;

    // The wiring, every operation called synchronously on the main thread.
    struct Source {
        // Every app that may be offered, in the order to list them.
        std::function<std::vector<AllowedApp>()> installed;
        // Changes whenever `installed` may answer differently.
        std::function<std::int64_t()> installedVersion;
        // The apps already chosen, in chip order.
        std::function<std::vector<AllowedApp>()> allowed;
        std::function<void(const AllowedApp&)> allow;
        std::function<void(const std::string& bundleID)> disallow;
        // Further apps never offered; none unless the owner says otherwise.
        std::function<std::set<std::string>()> alsoTaken = [] { return std::set<std::string>{}; };
    };

    // One matching app, its name cut around the matched text
    // (`before` + `hit` + `after` is the name again).
    struct Match {
        AllowedApp app;
        std::string before;
        std::string hit;
        std::string after;

        const std::string& id() const { return app.bundleID; }

        friend bool operator==(const Match&, const Match&) = default;
    };

    AllowedAppsPicker() = default;

    const std::string& query() const { return read(query_, "query"); }
    std::int64_t highlighted() const { return read(highlighted_, "highlighted"); }
    bool isOpen() const { return read(isOpen_, "isOpen"); }
    std::int64_t focusRequests() const { return read(focusRequests_, "focusRequests"); }

    // The owner may replace the wiring at any time; the caches follow by key.
    void setSource(std::optional<Source> source) { source_ = std::move(source); }

    std::vector<AllowedApp> chips() const;
    std::string placeholder() const;
    const std::vector<Match>& matches() const;
    // `highlighted` kept within the matches.
    std::int64_t highlightedIndex() const;
    // The text shown in place of an open, empty list.
    std::optional<std::string> emptyText() const;

    // Opening drops both caches, so the next read asks the source again.
    void setOpen(bool open);
    void requestFocus();
    // Keeps the first 30 characters and resets the highlight; does not open.
    void setQuery(std::string_view text);
    // Closes an open list, clearing the query; false when it was closed.
    bool escape();
    // Moves the highlight, stopping at both ends.
    void moveHighlight(std::int64_t step);
    // Highlights an existing match (the pointer entered it).
    void highlight(std::int64_t position);
    // Allows the highlighted match; false when there is none.
    bool allowHighlighted();
    // Allows the app and clears the query; the list stays open.
    void allow(const AllowedApp& app);
    // Backspace in an empty field removes the last chip; false otherwise so
    // the key goes to the text.
    bool removeLast();
    void remove(const AllowedApp& app);

private:
    struct MatchKey {
        std::string query;
        std::set<std::string> taken;
        std::int64_t version = 0;

        friend bool operator==(const MatchKey&, const MatchKey&) = default;
    };
    struct Installed {
        std::int64_t version = 0;
        std::vector<AllowedApp> apps;
    };
    struct Found {
        MatchKey key;
        std::vector<Match> matches;
    };

    std::string trimmedQuery() const;
    const std::vector<AllowedApp>& installedApps(std::int64_t version) const;
    void setHighlighted(std::int64_t value) { set(highlighted_, value, "highlighted"); }

    std::string query_;
    std::int64_t highlighted_ = 0;
    bool isOpen_ = false;
    std::int64_t focusRequests_ = 0;
    std::optional<Source> source_;
    // Caches filled by the `matches` getter.
    mutable std::optional<Installed> installed_;
    mutable std::optional<Found> found_;
};

}  // namespace tarnhollow::core
