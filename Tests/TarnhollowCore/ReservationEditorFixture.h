// A reservation editor's source over a real reservation center on the
// manual clock: fixed lists of open and installed apps, always-allowed
// apps, browser windows, and a tab-address reader that answers after a
// set delay on the manual clock.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Dispatch/Task.h"
#include "ReservationCenterFixture.h"
#include "TarnhollowCore/Flow/ReservationEditorModel.h"

namespace tarnhollow::core::testing {

// Lets the editor fixture pass its list to the base constructor, which takes whole preferences;
// everything but the reservations keeps its default.
inline Preferences storing(std::vector<Reservation> list) {
    Preferences stored;
    stored.reservations = std::move(list);
    return stored;
}

// The base is built first, so the center has loaded the list before the fields below exist. Tests
// may change those fields later, since the source reads them at each call.
struct EditorFixture : CenterFixture {
    explicit EditorFixture(Date start, std::vector<Reservation> list = {}, const std::string& locale = "en_US")
        : CenterFixture(start, storing(std::move(list)), locale) {}

    std::vector<ReservedApp> open{reservedApp("Writer"), reservedApp("Safari", true)};
    std::vector<ReservedApp> installed{reservedApp("Writer"), reservedApp("Notes"), reservedApp("Mail"),
                                       reservedApp("Slack"), reservedApp("Safari", true)};
    std::vector<AllowedApp> always{{"com.example.Music", "Music"}};
    std::vector<WindowItem> windows;
    // Seconds the browser takes to tell a tab's address, by tab id.
    std::map<std::string, double> slowTabs;
    int editAlwaysCalls = 0;

    // The source holds a plain pointer to the center and lambdas that capture this, so the fixture
    // must outlive every editor made from it.
    ReservationEditorModel::Source source() {
        ReservationEditorModel::Source s;
        s.center = &center;
        s.openApps = [this] { return open; };
        s.installedApps = [this] { return installed; };
        s.installedVersion = [] { return std::int64_t{1}; };
        // The tabs of all windows are joined in window order, whichever app is asked about.
        s.openTabs = [this](const ReservedApp&) {
            std::vector<TabItem> tabs;
            for (const auto& window : windows) tabs.insert(tabs.end(), window.tabs.begin(), window.tabs.end());
            return tabs;
        };
        s.openWindows = [this](const ReservedApp&) { return windows; };
        // The index operator adds a missing tab id with 0, so a tab without an entry has no delay.
        // The delay is taken at the call, and changing the map later does not affect a read under
        // way.
        s.resolvePage = [this](WindowItem, TabItem tab) { return readAddress(slowTabs[tab.id], tab); };
        s.allowTabs = [](const ReservedApp&) {};
        s.alwaysAllowed = [this] { return always; };
        s.allowableApps = [] { return std::vector<AllowedApp>{{"com.example.Notes", "Notes"}}; };
        s.editAlways = [this] { ++editAlwaysCalls; };
        return s;
    }

    // The parameters are taken by value because the coroutine is suspended during the delay and
    // must not refer to a tab its caller has let go.
    static Task<ReservationEditorModel::PageResult> readAddress(double delay, TabItem tab) {
        co_await platform::dispatch::sleepFor(delay);
        // A failure also arrives after the delay, like an answer. Other titles become part of the
        // host name, so they must be fit for one: the parsed page is dereferenced at once.
        if (tab.title == "broken") co_return std::unexpected(LaunchError("This tab has no readable web address."));
        co_return *SavedPage::parse("https://" + tab.title + ".example.org/read");
    }

    std::unique_ptr<ReservationEditorModel> editor(std::optional<Reservation> r,
                                                   std::optional<ReservationDraft> draft = std::nullopt) {
        return std::make_unique<ReservationEditorModel>(std::move(r), draft, source());
    }
    // Opens the reservation as the center now holds it, which may differ from what the test passed
    // in. The result is null when the id is not on the list.
    std::unique_ptr<ReservationEditorModel> editing(int number) {
        for (const Reservation& r : center.list()) {
            if (r.id == idOf(number)) return editor(r);
        }
        return nullptr;
    }
    // Formats the time as the center does, so expected texts follow the locale given to the
    // fixture.
    std::string clock(CalendarDay day, std::int64_t minute) const {
        return center.wallClock().string(day.at(minute, center.calendar()));
    }
};

}  // namespace tarnhollow::core::testing
