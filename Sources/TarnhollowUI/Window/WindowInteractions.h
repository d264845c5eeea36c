// What the keys of the focus-now search field do: focus it, pick or unpick
// the first match (Return; an empty field matches every app, so it picks the
// first in name order; a query that matches nothing picks nothing), take
// back the most recent pick
// (Delete in an empty field, one pick per press) and clear the query
// (Escape, consumed even when the field is already empty).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Domain/AllowedApp.h"
#include "TarnhollowCore/Flow/AppFlow.h"

namespace tarnhollow::ui {

struct FocusNowSearchActions {
    enum class Key { focus, submit, deleteKey, escape };

    std::shared_ptr<core::AppFlow> flow;
    platform::views::Binding<std::string> query;
    std::function<void()> focus;
    std::function<void(const core::AllowedApp&)> pick;

    // True when the key was consumed.
    bool handle(Key key) const;
};

}  // namespace tarnhollow::ui
