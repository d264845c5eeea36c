#include "TarnhollowApp/HTTPPost.h"

#include <memory>
#include <mutex>

#include <curl/curl.h>

namespace tarnhollow::app {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

struct Answer {
    std::string* body;
    std::size_t limit;
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* context) {
    auto* answer = static_cast<Answer*>(context);
    const std::size_t bytes = size * count;
    const std::size_t room = answer->limit - std::min(answer->limit, answer->body->size());
    answer->body->append(data, std::min(bytes, room));
    return bytes;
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
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return std::unexpected("the request could not be made");
    curl_slist* list = nullptr;
    for (const auto& header : headers) list = curl_slist_append(list, header.c_str());
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(list, curl_slist_free_all);

    HTTPAnswer result;
    Answer answer{&result.body, answerLimit};
    char detail[CURL_ERROR_SIZE] = {};
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https,http");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, timeoutSeconds);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, detail);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &answer);
    CURLcode code = curl_easy_perform(handle);
    if (code != CURLE_OK) return std::unexpected(std::string(*detail ? detail : curl_easy_strerror(code)));
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &result.status);
    return result;
}

}  // namespace tarnhollow::app
