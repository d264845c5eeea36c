// A process host for the desktop model in a harness: nothing is started,
// ended or watched.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DesktopSim/Placeholders.h"

namespace tarnhollow::fuzz {

// Every launch gets a new made-up process id.
class NoProcesses final : public desktopsim::ProcessHost {
public:
    std::expected<desktopsim::Pid, std::string> spawn(const std::string&, const std::vector<std::string>&) override {
        return next_++;
    }
    void end(desktopsim::Pid, bool) override {}
    void watch(desktopsim::Pid) override {}
    std::vector<desktopsim::Pid> collectExited() override { return {}; }
    std::optional<std::uint64_t> startTime(desktopsim::Pid) const override { return std::nullopt; }

private:
    desktopsim::Pid next_ = 100000;
};

}  // namespace tarnhollow::fuzz
