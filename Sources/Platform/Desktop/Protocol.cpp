#include "Platform/Desktop/Protocol.h"

namespace tarnhollow::platform::desktop::protocol {

nlohmann::json encodeWindows(const std::vector<WindowInfo>& windows) {
    nlohmann::json rows = nlohmann::json::array();
    rows.get_ref<nlohmann::json::array_t&>().reserve(windows.size());
    for (const auto& window : windows) {
        rows.push_back(nlohmann::json::array({window.number, window.pid, window.level, window.bounds.x,
                                              window.bounds.y, window.bounds.width, window.bounds.height,
                                              window.alpha, window.onScreen, window.title}));
    }
    return rows;
}

std::vector<WindowInfo> decodeWindows(const nlohmann::json& rows) {
    std::vector<WindowInfo> windows;
    if (!rows.is_array()) {
        return windows;
    }
    windows.reserve(rows.size());
    for (const auto& row : rows) {
        if (!row.is_array() || row.size() < 10) {
            continue;
        }
        WindowInfo window;
        window.number = row[0].get<WindowNumber>();
        window.pid = row[1].get<Pid>();
        window.level = row[2].get<Level>();
        window.bounds = Rect{row[3].get<double>(), row[4].get<double>(), row[5].get<double>(), row[6].get<double>()};
        window.alpha = row[7].get<double>();
        window.onScreen = row[8].get<bool>();
        window.title = row[9].get<std::string>();
        windows.push_back(std::move(window));
    }
    return windows;
}

nlohmann::json answer(const nlohmann::json& id, nlohmann::json result) {
    return nlohmann::json{{"id", id}, {"ok", true}, {"result", std::move(result)}};
}

nlohmann::json failure(const nlohmann::json& id, const std::string& message) {
    return nlohmann::json{{"id", id}, {"ok", false}, {"error", message}};
}

}  // namespace tarnhollow::platform::desktop::protocol
