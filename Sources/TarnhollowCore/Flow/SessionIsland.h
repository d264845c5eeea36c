#pragma once
// The small floating island over a supervised browser window: which face it
// shows and when that face changes by itself.
//
// Collapsed (`compact`) it shows the front tab and the time left; with the
// pointer over it, it opens to list the window's tabs; right after the
// session sent the user back from a page that is not allowed, it shows an
// alert naming the blocked site and the tab the user landed on. The island
// is a plain value without a timer: its owner feeds it the tabs, pointer
// movements and sent-back events with the current time, calls `advance` on
// its own ticks (`nextChange` says when the next one is due) and publishes a
// new value only when it differs from the old one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Date.h"

namespace tarnhollow::core {

class SessionIsland {
public:
    using Date = platform::foundation::Date;

    // Seconds an open island stays open after the pointer left.
    static constexpr double collapseDelay = 0.26;
    // Seconds the sent-back alert shows.
    static constexpr double alertHold = 2;

    enum class Face { compact, open, alert };

    struct Alert {
        std::string site;  // the blocked site as shown
        std::string back;  // title of the tab the user was sent back to

        friend bool operator==(const Alert&, const Alert&) = default;
    };

    struct Tab {
        std::int64_t id = 0;  // position in the list; identity for the views
        std::string title;
        std::string url;

        Tab() = default;
        Tab(std::string title, std::string url) : title(std::move(title)), url(std::move(url)) {}

        // The host without one leading "www."; empty when there is none.
        std::string host() const;
        // The address as a short text for display.
        std::string place() const;
        // The title, else the host, else the address as displayed.
        std::string displayTitle() const;

        friend bool operator==(const Tab&, const Tab&) = default;
    };

    SessionIsland(std::vector<Tab> tabs, std::int64_t front);

    Face face() const { return face_; }
    const std::optional<Alert>& alert() const { return alert_; }
    const std::vector<Tab>& tabs() const { return tabs_; }
    // Index of the window's front tab as given; may be out of range.
    std::int64_t front() const { return front_; }
    bool hovering() const { return hovering_; }
    const std::optional<Date>& collapseAt() const { return collapseAt_; }
    const std::optional<Date>& alertUntil() const { return alertUntil_; }

    // The front tab, else the first tab; none without tabs.
    std::optional<Tab> current() const;
    // The next moment the face changes by itself, if one is due.
    std::optional<Date> nextChange() const;

    // New tabs (renumbered 0, 1, 2 …) and front index; an alert stays.
    void update(std::vector<Tab> tabs, std::int64_t front);
    // The pointer entered (true) or left (false) the island at `now`. To
    // collapse at once, report a leave far in the past and then advance.
    void pointer(bool inside, Date now);
    // The session sent the user back from the page at `blocked` at `now`.
    void bounce(std::string_view blocked, Date now);
    // Applies whatever has fallen due by `now`.
    void advance(Date now);

    friend bool operator==(const SessionIsland&, const SessionIsland&) = default;

private:
    Face face_ = Face::compact;
    std::optional<Alert> alert_;
    std::vector<Tab> tabs_;
    std::int64_t front_ = -1;
    bool hovering_ = false;
    std::optional<Date> collapseAt_;
    std::optional<Date> alertUntil_;
};

}  // namespace tarnhollow::core
