#include "TarnhollowApp/HTTPRequest.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include <curl/curl.h>

namespace tarnhollow::app {

namespace {

struct Collected {
    std::string* body;
    std::size_t limit;
    bool full = false;
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* context) {
    auto* answer = static_cast<Collected*>(context);
    const std::size_t bytes = size * count;
    const std::size_t room = answer->limit - std::min(answer->limit, answer->body->size());
    answer->body->append(data, std::min(bytes, room));
    if (bytes <= room) return bytes;
    // Past the limit nothing more is read: answering less than was given
    // ends the transfer.
    answer->full = true;
    return 0;
}

}  // namespace

std::expected<HTTPAnswer, std::string> send(const HTTPRequest& request) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return std::unexpected("the request could not be made");
    curl_slist* list = nullptr;
    for (const auto& header : request.headers) list = curl_slist_append(list, header.c_str());
    // libcurl would otherwise add "Expect: 100-continue" to larger bodies.
    list = curl_slist_append(list, "Expect:");
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(list, curl_slist_free_all);

    HTTPAnswer result;
    Collected answer{&result.body, request.answerLimit};
    char detail[CURL_ERROR_SIZE] = {};
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https,http");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    static const std::uint8_t nothing = 0;
    if (request.body || request.method == "POST" || request.method == "PUT") {
        // A POST or PUT without a body still says so (Content-Length: 0),
        // so the server does not wait for one.
        const bool empty = !request.body || request.body->empty();
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, empty ? &nothing : request.body->data());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(empty ? 0 : request.body->size()));
    } else {
        curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    }
    if (request.method != "GET" && request.method != "POST") {
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, request.timeoutSeconds);
    if (request.stallSeconds > 0) {
        curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, request.stallSeconds);
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, request.stallSeconds);
    }
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, detail);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &answer);
    CURLcode code = curl_easy_perform(handle);
    if (code == CURLE_WRITE_ERROR && answer.full) code = CURLE_OK;  // ended at the limit on purpose
    if (code != CURLE_OK) return std::unexpected(std::string(*detail ? detail : curl_easy_strerror(code)));
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &result.status);
    return result;
}

}  // namespace tarnhollow::app
