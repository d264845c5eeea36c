/*
 * Stores session tasks as JSON and edits the short task list. The constructor and `add` both send
 * titles through `clean`, so whatever reaches `items_` is already cut, trimmed and non-empty.
 * `toggle` and `remove` touch only entries already there.
 */
#include "TarnhollowCore/Domain/SessionTasks.h"

#include <nlohmann/json.hpp>

#include "Platform/Foundation/Text.h"

namespace tarnhollow::core {

void to_json(nlohmann::json& json, const SessionTask& task) {
    json = nlohmann::json::object();
    json["title"] = task.title;
    json["done"] = task.done;
}

// The title is taken as stored; its limits apply only once the task passes through
// `SessionTaskList`.
void from_json(const nlohmann::json& json, SessionTask& task) {
    task.title = json.at("title").get<std::string>();
    task.done = json.at("done").get<bool>();
}

SessionTaskList::SessionTaskList(const std::vector<SessionTask>& tasks) {
    for (const auto& task : tasks) {
        // Counts kept tasks, not input positions: two blank tasks followed by six titled ones
        // still give five.
        if (items_.size() == limit) break;
        auto title = clean(task.title);
        if (!title) continue;
        items_.emplace_back(std::move(*title), task.done);
    }
}

std::optional<std::string> SessionTaskList::clean(std::string_view text) {
    namespace unicode = platform::foundation::text;
    // Cut first, then trim: leading spaces use up part of the limit.
    auto trimmed = unicode::trimmingWhitespace(unicode::prefix(text, titleLimit));
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

bool SessionTaskList::add(std::string_view text) {
    if (isFull()) return false;
    auto title = clean(text);
    if (!title) return false;
    items_.emplace_back(std::move(*title), false);
    return true;
}

void SessionTaskList::toggle(std::ptrdiff_t index) {
    // Compared as signed numbers, so -1 is refused here instead of becoming a huge position in the
    // cast below.
    if (index < 0 || index >= static_cast<std::ptrdiff_t>(items_.size())) return;
    auto& task = items_[static_cast<std::size_t>(index)];
    task.done = !task.done;
}

void SessionTaskList::remove(std::ptrdiff_t index) {
    if (index < 0 || index >= static_cast<std::ptrdiff_t>(items_.size())) return;
    items_.erase(items_.begin() + index);
}

}  // namespace tarnhollow::core
