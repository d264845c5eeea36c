#pragma once
// What the session's backdrops and islands show, as one observable model.
//
// `BackdropProps` is everything a backdrop shows at one moment: its look,
// the time left (as text and as a number), the end time, the progress, the
// quotation, the intent line, the user's picture and words and the tasks.
// `SessionScreen` holds the current props with the session's problem line and
// two flags; the app flow owns one for the life of the process, hands it to
// every launch and rewrites it on each tick, and views are redrawn only when
// something they show changed. The settings page previews a look with
// `BackdropProps::sample`. Main thread only for the model; the props are a
// plain value.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "TarnhollowCore/Domain/Backdrop.h"
#include "TarnhollowCore/Domain/Preferences.h"
#include "TarnhollowCore/Domain/SessionTasks.h"
#include "TarnhollowCore/Observable.h"

namespace tarnhollow::core {

// The three demonstration tasks of the previews.
const std::vector<SessionTask>& sampleSessionTasks();

struct BackdropProps {
    BackdropKind kind = BackdropKind::liquid;
    std::string time;      // time left as shown, "32:15"
    double remaining = 0;  // seconds left, whole seconds rounded up
    std::string until;     // wall-clock end time as shown, "10:26"
    double fraction = 0;   // part of the session passed, 0...1
    Quote quote;
    std::string intent;
    std::optional<std::string> imagePath;
    std::string text;  // the user's own words
    std::vector<SessionTask> tasks;

    // Whole minutes left, rounded up, at least 1.
    std::int64_t minutesLeft() const;
    // `fraction` within 0...1; not-a-number gives 0.
    double clampedFraction() const;
    // The first task not done; none when all are done or there are none.
    std::optional<std::size_t> currentTaskIndex() const;
    std::int64_t tasksDone() const;

    // What a new screen shows until a session sets real props.
    static BackdropProps demonstration();
    // Props to preview a look with the user's settings.
    static BackdropProps sample(BackdropKind kind, const Preferences& preferences);

    friend bool operator==(const BackdropProps&, const BackdropProps&) = default;
};

class SessionScreen final : public Observable {
public:
    SessionScreen() = default;

    const BackdropProps& props() const { return read(props_, "props"); }
    // A line about the session's current problem.
    const std::optional<std::string>& message() const { return read(message_, "message"); }
    // A problem is being reported now.
    bool targetHidden() const { return read(targetHidden_, "targetHidden"); }
    // The session's timer runs (not on a break, not ended).
    bool active() const { return read(active_, "active"); }

    void setProps(BackdropProps props) { set(props_, std::move(props), "props"); }
    void setMessage(std::optional<std::string> message) { set(message_, std::move(message), "message"); }
    void setTargetHidden(bool hidden) { set(targetHidden_, hidden, "targetHidden"); }
    void setActive(bool active) { set(active_, active, "active"); }

private:
    BackdropProps props_ = BackdropProps::demonstration();
    std::optional<std::string> message_;
    bool targetHidden_ = false;
    bool active_ = false;
};

}  // namespace tarnhollow::core
