/*
 * Builds and reads the plain values a backdrop shows. The queries turn raw numbers into
 * displayable ones, accepting non-finite input, and look up tasks by their done flag. sample
 * starts from demonstration and then overwrites only what the look and the preferences decide.
 */
#include "TarnhollowCore/Flow/SessionScreen.h"

#include <algorithm>
#include <cmath>

namespace tarnhollow::core {

namespace {

constexpr const char* sampleIntent = "Finish the Week 2 exercises";

}  // namespace

const std::vector<SessionTask>& sampleSessionTasks() {
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid.
    static const std::vector<SessionTask> samples{
        SessionTask("Watch the closures lesson", true),
        SessionTask("Finish the Week 2 exercises", false),
        SessionTask("Push the project to GitHub", false),
    };
    return samples;
}

std::int64_t BackdropProps::minutesLeft() const {
    // The demonstration's 1935 seconds give 32.25, shown as 33.
    const double minutes = std::ceil(remaining / 60);
    // Also keeps a non-finite value from reaching the integer conversion.
    if (!(minutes > 1)) return 1;
    // Infinity and huge values end here, since converting a double beyond the integer's range is
    // undefined.
    if (minutes >= 1e15) return static_cast<std::int64_t>(1e15);
    return static_cast<std::int64_t>(minutes);
}

double BackdropProps::clampedFraction() const {
    // clamp would hand not-a-number back unchanged, because its comparisons are all false.
    if (std::isnan(fraction)) return 0;
    return std::clamp(fraction, 0.0, 1.0);
}

std::optional<std::size_t> BackdropProps::currentTaskIndex() const {
    const auto open = std::ranges::find_if(tasks, [](const SessionTask& task) { return !task.done; });
    if (open == tasks.end()) return std::nullopt;
    return static_cast<std::size_t>(open - tasks.begin());
}

std::int64_t BackdropProps::tasksDone() const {
    return std::ranges::count_if(tasks, [](const SessionTask& task) { return task.done; });
}

BackdropProps BackdropProps::demonstration() {
    BackdropProps props;
    props.kind = BackdropKind::liquid;
    props.time = "32:15";
    props.remaining = 1935;
    props.until = "10:26";
    props.fraction = 0.28;
    props.quote = Quote::at(0);
    return props;
}

BackdropProps BackdropProps::sample(BackdropKind kind, const Preferences& preferences) {
    // Time, remaining, end time and fraction keep their demonstration values.
    BackdropProps props = demonstration();
    props.kind = kind;
    props.quote = Quote::at(preferences.quoteIndex);
    props.intent = preferences.intent.empty() ? std::string(sampleIntent) : preferences.intent;
    props.imagePath = preferences.ownImagePath;
    props.text = preferences.ownText;
    props.tasks = sampleSessionTasks();
    return props;
}

}  // namespace tarnhollow::core
