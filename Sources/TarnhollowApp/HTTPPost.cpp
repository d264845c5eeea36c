#include "TarnhollowApp/HTTPPost.h"

namespace tarnhollow::app {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace

bool isAllowedServiceAddress(std::string_view url) {
    const std::string text = lower(url);
    std::string_view rest;
    bool secure = false;
    if (text.starts_with("https://")) {
        rest = std::string_view(text).substr(8);
        secure = true;
    } else if (text.starts_with("http://")) {
        rest = std::string_view(text).substr(7);
    } else {
        return false;
    }
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.find('@') != std::string_view::npos) return false;
    std::string_view host = authority;
    if (host.starts_with("[")) {
        std::size_t close = host.find(']');
        if (close == std::string_view::npos) return false;
        host = host.substr(1, close - 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    if (host.empty()) return false;
    return secure || host == "127.0.0.1" || host == "localhost" || host == "::1";
}

std::expected<HTTPAnswer, std::string> post(const std::string& url, const std::vector<std::string>& headers,
                                            const std::vector<std::uint8_t>& body, long timeoutSeconds,
                                            std::size_t answerLimit) {
    HTTPRequest request;
    request.method = "POST";
    request.url = url;
    request.headers = headers;
    request.body = body;
    request.timeoutSeconds = timeoutSeconds;
    request.stallSeconds = 0;
    request.answerLimit = answerLimit;
    return send(request);
}

}  // namespace tarnhollow::app
