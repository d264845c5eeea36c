// Usage counts as they leave the core: one named signal with text
// parameters, sent under the install identifier. For now this holds the
// signal the usage-count port carries; the events that make signals join it
// with the usage-count domain.
#pragma once

#include <map>
#include <string>

namespace tarnhollow::core {

struct TelemetrySignal {
    std::string name;
    std::map<std::string, std::string> parameters;

    friend bool operator==(const TelemetrySignal&, const TelemetrySignal&) = default;
};

}  // namespace tarnhollow::core
