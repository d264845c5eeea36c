// Everything a session is started with: what stays open (its targets), for
// how long, at which difficulty, which apps are always allowed, which
// backdrop shows and which tasks are listed; with the texts the session
// views, the preflight card and the summary show for it.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "TarnhollowCore/Domain/BackdropChoice.h"
#include "TarnhollowCore/Domain/Rules.h"
#include "TarnhollowCore/Domain/SavedPage.h"
#include "TarnhollowCore/Domain/SessionTasks.h"
#include "TarnhollowCore/Domain/Targets.h"

namespace tarnhollow::core {

// A picked tab with the part of its site that stays allowed.
struct ChosenTab {
    TabItem tab;
    Scope scope = Scope::section;

    // The address prefix that stays allowed.
    std::string prefix() const;

    friend bool operator==(const ChosenTab&, const ChosenTab&) = default;
};

// One target of a plan.
class PlanTarget {
public:
    struct App {
        AppItem app;
        friend bool operator==(const App&, const App&) = default;
    };
    struct BrowserTabs {
        WindowItem window;
        std::vector<ChosenTab> tabs;
        friend bool operator==(const BrowserTabs&, const BrowserTabs&) = default;
    };
    struct BrowserWindow {
        WindowItem window;
        friend bool operator==(const BrowserWindow&, const BrowserWindow&) = default;
    };
    struct BrowserWhole {
        BrowserRef browser;
        friend bool operator==(const BrowserWhole&, const BrowserWhole&) = default;
    };
    struct BrowserPages {
        BrowserRef browser;
        std::vector<SavedPage> pages;
        friend bool operator==(const BrowserPages&, const BrowserPages&) = default;
    };
    using Value = std::variant<App, BrowserTabs, BrowserWindow, BrowserWhole, BrowserPages>;

    static PlanTarget app(AppItem app);
    static PlanTarget browserTabs(WindowItem window, std::vector<ChosenTab> tabs);
    static PlanTarget browserWindow(WindowItem window);
    static PlanTarget browserWhole(BrowserRef browser);
    static PlanTarget browserPages(BrowserRef browser, std::vector<SavedPage> pages);
    // Saved pages of a browser, or the whole browser when there are none.
    static PlanTarget browser(BrowserRef browser, std::vector<SavedPage> pages);

    const Value& value() const { return value_; }
    template <class Case>
    const Case* as() const {
        return std::get_if<Case>(&value_);
    }

    std::string bundleID() const;
    std::string appName() const;
    std::optional<WindowItem> window() const;
    // Chosen tabs or saved pages; 0 for the other cases.
    std::int64_t tabCount() const;
    std::string title() const;
    std::string subtitle() const;

    friend bool operator==(const PlanTarget&, const PlanTarget&) = default;

private:
    explicit PlanTarget(Value value) : value_(std::move(value)) {}
    Value value_;
};

// The plan. Never without a target: both makers require one (a violated
// precondition, checked by assertion), and callers make no plan when the
// picks give no target.
struct SessionPlan {
    std::vector<PlanTarget> targets;
    std::int64_t minutes = 0;
    ExitMode exitMode = ExitMode::easy;
    std::vector<std::string> allowed;  // bundle identifiers
    BackdropChoice backdrop;
    std::vector<SessionTask> tasks;

    SessionPlan(std::vector<PlanTarget> targets, std::int64_t minutes, ExitMode exitMode,
                std::vector<std::string> allowed, BackdropChoice backdrop, std::vector<SessionTask> tasks);
    SessionPlan(PlanTarget target, std::int64_t minutes, ExitMode exitMode, std::vector<std::string> allowed,
                BackdropChoice backdrop, std::vector<SessionTask> tasks);

    const PlanTarget& target() const;
    // The targets' app names in order, each once.
    std::vector<std::string> appNames() const;
    std::string appName() const;
    std::int64_t tabCount() const;
    std::string title() const;
    std::string subtitle() const;
    // What the summary says the session was on.
    std::string summaryTarget() const;

    // Gathers everything kept of a browser that has saved pages into one
    // saved-pages target standing where that browser's first target stood.
    void combineBrowserPages();

    friend bool operator==(const SessionPlan&, const SessionPlan&) = default;
};

}  // namespace tarnhollow::core
