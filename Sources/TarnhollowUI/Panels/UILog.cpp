/*
 * Routes each log line either to an installed sink or to the system log, with one mutex-guarded
 * state shared by writers and by whoever swaps the sink.
 */
#include "TarnhollowUI/Panels/UILog.h"

#include <syslog.h>

#include <mutex>

namespace tarnhollow::ui {

namespace {

struct LogState {
    std::mutex mutex;
    UILogSink sink;
    bool systemLogOpen = false;
};

LogState& state() {
    static LogState instance;
    return instance;
}

int priority(UILogLevel level) {
    switch (level) {
        case UILogLevel::info: return LOG_INFO;
        case UILogLevel::error: return LOG_ERR;
        case UILogLevel::fault: return LOG_CRIT;
    }
    return LOG_NOTICE;
}

}  // namespace

void UILog::write(UILogLevel level, std::string_view message) const {
    auto& s = state();
    UILogSink sink;
    {
        std::lock_guard lock(s.mutex);
        // Copied under the lock and called after it is released, so a sink may itself log or
        // replace the sink without deadlocking.
        sink = s.sink;
        if (!sink && !s.systemLogOpen) {
            // The same name the engine opens the system log with.
            ::openlog("io.velmorra.tarnhollow", LOG_PID, LOG_USER);
            s.systemLogOpen = true;
        }
    }
    // A `string_view` need not end in a null, which `%s` requires.
    const std::string text(message);
    if (sink) {
        sink(level, text);
        return;
    }
    ::syslog(priority(level), "[ui] %s", text.c_str());
}

const UILog& uiLog() {
    static const UILog instance;
    return instance;
}

UILogSink setUILogSink(UILogSink sink) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return std::exchange(s.sink, std::move(sink));
}

// `lines_` is declared before `previous_`, so it exists when the sink goes in.
UILogCapture::UILogCapture()
    : previous_(setUILogSink([this](UILogLevel level, const std::string& line) { lines_.emplace_back(level, line); })) {
}

UILogCapture::~UILogCapture() { setUILogSink(std::move(previous_)); }

}  // namespace tarnhollow::ui
