/*
 * Keeps a pass's answers in two stores, one for the front app and one by process, both emptied at
 * begin and end. A joint read refills both at once.
 */
#include "TarnhollowEngine/Session/PassReads.h"

namespace tarnhollow::engine {

void PassReads::begin(platform::desktop::Workspace& workspace) {
    workspace_ = &workspace;
    inPass_ = true;
    front_.reset();
    apps_.clear();
}

void PassReads::end() {
    // workspace_ stays set, so the workspace must outlive later questions too.
    inPass_ = false;
    front_.reset();
    apps_.clear();
}

void PassReads::took(const platform::desktop::RunningAppsAndFront& read) {
    if (!inPass_) return;
    apps_.clear();
    for (const auto& app : read.apps) apps_.insert_or_assign(app.pid, app);
    front_ = read.front;
}

std::optional<platform::desktop::RunningApp> PassReads::front() {
    if (workspace_ == nullptr) return std::nullopt;
    if (!inPass_) return workspace_->frontmostApp();
    // The outer optional tells whether the front was asked, the inner whether there is an app, so
    // "none in front" is remembered too.
    if (!front_) front_ = workspace_->frontmostApp();
    return *front_;
}

std::optional<platform::desktop::RunningApp> PassReads::app(Pid pid) {
    if (workspace_ == nullptr) return std::nullopt;
    if (!inPass_) return workspace_->app(pid);
    auto known = apps_.find(pid);
    if (known == apps_.end()) known = apps_.emplace(pid, workspace_->app(pid)).first;
    return known->second;
}

void PassReads::changed(Pid pid) {
    apps_.erase(pid);
    front_.reset();
}

void PassReads::frontMayHaveChanged() { front_.reset(); }

}  // namespace tarnhollow::engine
