// The few tasks a user may list for a session, shown with a done mark on the
// backdrops that list tasks. `SessionTaskList` enforces the limits: at most
// 5 tasks, titles of at most 60 user-perceived characters, trimmed and never
// empty. Refused input changes nothing.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace tarnhollow::core {

struct SessionTask {
    std::string title;
    bool done = false;

    SessionTask() = default;
    SessionTask(std::string title, bool done) : title(std::move(title)), done(done) {}

    friend bool operator==(const SessionTask&, const SessionTask&) = default;
};

// JSON: {"title": string, "done": bool}, both required.
void to_json(nlohmann::json& json, const SessionTask& task);
void from_json(const nlohmann::json& json, SessionTask& task);

class SessionTaskList {
public:
    static constexpr std::size_t limit = 5;
    static constexpr std::size_t titleLimit = 60;

    SessionTaskList() = default;
    // Cleans the titles, drops blank tasks, then keeps the first five.
    explicit SessionTaskList(const std::vector<SessionTask>& tasks);

    const std::vector<SessionTask>& items() const { return items_; }

    // The first 60 characters, then trimmed; none when that leaves nothing.
    static std::optional<std::string> clean(std::string_view text);

    bool isFull() const { return items_.size() >= limit; }
    // Appends a task with the cleaned title; false when full or blank.
    bool add(std::string_view text);
    // Out-of-range indexes do nothing.
    void toggle(std::ptrdiff_t index);
    void remove(std::ptrdiff_t index);

    friend bool operator==(const SessionTaskList&, const SessionTaskList&) = default;

private:
    std::vector<SessionTask> items_;
};

}  // namespace tarnhollow::core
