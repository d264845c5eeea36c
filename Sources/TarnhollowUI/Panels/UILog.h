// The interface's logger. Lines go to the system log under the app's name,
// tagged "[ui]" as the engine's are tagged "[engine]", with every value
// written as it is (nothing the interface logs is private). Main thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnhollow::ui {

enum class UILogLevel { info, error, fault };

using UILogSink = std::function<void(UILogLevel, const std::string&)>;

class UILog {
public:
    void info(std::string_view message) const { write(UILogLevel::info, message); }
    void error(std::string_view message) const { write(UILogLevel::error, message); }
    void fault(std::string_view message) const { write(UILogLevel::fault, message); }

private:
    void write(UILogLevel level, std::string_view message) const;
};

// The shared logger of the whole interface.
const UILog& uiLog();

// Sends the lines elsewhere (tests); an empty sink puts the system log
// back. Returns the sink that was in place (empty for the system log).
UILogSink setUILogSink(UILogSink sink);

// Collects the lines logged while it lives, instead of the system log.
class UILogCapture {
public:
    UILogCapture();
    ~UILogCapture();
    UILogCapture(const UILogCapture&) = delete;
    UILogCapture& operator=(const UILogCapture&) = delete;

    const std::vector<std::pair<UILogLevel, std::string>>& lines() const { return lines_; }

private:
    std::vector<std::pair<UILogLevel, std::string>> lines_;
    UILogSink previous_;
};

}  // namespace tarnhollow::ui
