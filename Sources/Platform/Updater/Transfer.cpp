/*
 * Fetches an address with libcurl, into a string or a new file, within bounds on size and time.
 * Both entry points fill a Sink and hand it to one shared routine, which checks the address, runs
 * the transfer and turns a failure into an updater error. While curl runs, it calls back with that
 * Sink: one callback stores the data and enforces the size limit, the other polls the stop flag.
 * The address rule is applied before the request and again to the address reached after redirects.
 */
#include "Platform/Updater/Transfer.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>

#include <curl/curl.h>

namespace tarnhollow::platform::updater {

namespace {

// Transfers may start on several threads at once; the first one runs curl's global set-up and the
// others wait until it is done.
void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

Error networkError(CURLcode code, const char* detail) {
    std::string description = detail && *detail ? detail : curl_easy_strerror(code);
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY: return Error::network(Error::cannotFindHost, description);
        case CURLE_COULDNT_CONNECT: return Error::network(Error::cannotConnectToHost, description);
        case CURLE_OPERATION_TIMEDOUT: return Error::network(Error::timedOut, description);
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE: return Error::network(Error::connectionLost, description);
        default: return Error::network(Error::badServerResponse, description);
    }
}

// State one transfer shares with its callbacks. It must outlive the transfer, since curl holds a
// bare pointer to it. The default limit of 0 refuses even the first byte, so callers must set one.
struct Sink {
    std::FILE* file = nullptr;
    std::string* text = nullptr;
    std::uint64_t limit = 0;
    std::uint64_t total = 0;
    bool overLimit = false;
    bool announced = false;
    CURL* handle = nullptr;
    const TransferProgress* progress = nullptr;
    const std::atomic<bool>* stop = nullptr;
};

// Curl calls this repeatedly, also while no data arrives, so a stop need not wait for the next
// block. The caller then sees downloadFailed, as for other curl failures.
int stopCheck(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* sink = static_cast<Sink*>(context);
    return sink->stop && sink->stop->load() ? 1 : 0;  // non-zero aborts
}

std::size_t write(char* data, std::size_t size, std::size_t count, void* context) {
    auto* sink = static_cast<Sink*>(context);
    const std::size_t bytes = size * count;
    // The headers are in by the first block, so the length is asked for here, once. Curl leaves -1
    // when the server names none, and nothing is announced then.
    if (sink->progress && !sink->announced) {
        sink->announced = true;
        curl_off_t length = -1;
        curl_easy_getinfo(sink->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (length > 0 && sink->progress->expectedLength) {
            sink->progress->expectedLength(static_cast<std::uint64_t>(length));
        }
    }
    // Checked before anything is stored: with a limit of 10 and 8 bytes taken, a block of 3 is
    // refused whole, while one of 2 just fits.
    if (sink->total + bytes > sink->limit) {
        sink->overLimit = true;
        return 0;  // aborts the transfer
    }
    sink->total += bytes;
    if (sink->text) sink->text->append(data, bytes);
    // A count other than the block's size makes curl end the transfer with a write error, so a
    // full disk stops it here, before these bytes are reported as received.
    if (sink->file && std::fwrite(data, 1, bytes, sink->file) != bytes) return 0;
    if (sink->progress && sink->progress->received) sink->progress->received(bytes);
    return bytes;
}

std::expected<void, Error> perform(const std::string& url, bool allowLoopbackHTTP, const TransferBounds& bounds,
                                   Sink& sink) {
    const double seconds = bounds.seconds;
    if (!isAllowedAddress(url, allowLoopbackHTTP)) {
        return std::unexpected(Error::updater(Error::insecureFeed, "Updates are fetched only over https."));
    }
    globalInit();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return std::unexpected(Error::updater(Error::downloadFailed, "The download could not start."));
    char detail[CURL_ERROR_SIZE] = {};
    CURL* handle = curl.get();
    sink.handle = handle;
    const char* protocols = allowLoopbackHTTP ? "https,http" : "https";
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 20L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, 60L);
    // Curl reads 0 as no time limit, so the lower bound of 1 ms keeps a zero or negative value
    // from lifting it. The upper bound is one day.
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(std::clamp(seconds, 0.001, 86400.0) * 1000));
    // Without this curl does not call the progress function, and stopCheck would not run.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, stopCheck);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &sink);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, detail);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, write);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, "Tarnhollow updater");
    if (!bounds.certificates.empty()) {
        curl_easy_setopt(handle, CURLOPT_CAINFO, bounds.certificates.c_str());
        curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);  // these alone, not the system's folder beside them
    }
    CURLcode code = curl_easy_perform(handle);

    // A redirect may have led somewhere the rule does not allow.
    char* effective = nullptr;
    curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &effective);
    // The protocol lists above limit only the scheme. With loopback allowed, a redirect to plain
    // http on another host passes them and is refused here.
    if (effective && !isAllowedAddress(effective, allowLoopbackHTTP)) {
        return std::unexpected(Error::updater(Error::insecureFeed, "Updates are fetched only over https."));
    }
    // Comes before the general check, because the aborted write would otherwise be reported as an
    // ordinary curl failure.
    if (sink.overLimit) {
        return std::unexpected(Error::updater(Error::validationFailed, "The download is larger than announced."));
    }
    if (code != CURLE_OK) {
        return std::unexpected(
            Error::updater(Error::downloadFailed, "The download failed.").causedBy(networkError(code, detail)));
    }
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    // Curl counts an answer such as 404 as a completed transfer, so the status needs its own
    // check.
    if (status < 200 || status > 299) {
        return std::unexpected(
            Error::updater(Error::downloadFailed, "The server answered " + std::to_string(status) + "."));
    }
    return {};
}

}  // namespace

bool carriesUserInformation(std::string_view url) {
    const std::size_t scheme = url.find("://");
    if (scheme == std::string_view::npos) return false;
    std::string_view rest = url.substr(scheme + 3);
    // Only the part before the first "/", "?" or "#" counts: an "@" later in the path or query is
    // no user name.
    return rest.substr(0, rest.find_first_of("/?#")).find('@') != std::string_view::npos;
}

bool isAllowedAddress(std::string_view url, bool allowLoopbackHTTP) {
    const std::string text = lower(url);
    // A name and password in the address would travel to every server a
    // redirect leads to, and show wherever the address is shown.
    if (carriesUserInformation(text)) return false;
    if (text.starts_with("https://")) return text.size() > 8 && text[8] != '/';
    if (!allowLoopbackHTTP || !text.starts_with("http://")) return false;
    std::string_view rest = std::string_view(text).substr(7);
    std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
    // Brackets hold an IPv6 address, whose own colons would defeat the port cut below.
    if (host.starts_with("[")) {
        std::size_t close = host.find(']');
        return close != std::string_view::npos && host.substr(1, close - 1) == "::1";
    }
    // The port is dropped and the rest compared whole: "localhost:8080" becomes "localhost" and
    // passes, while a longer name that merely begins so does not.
    host = host.substr(0, host.find(':'));
    return host == "127.0.0.1" || host == "localhost";
}

std::expected<std::string, Error> fetchText(const std::string& url, bool allowLoopbackHTTP, TransferBounds bounds) {
    std::string body;
    Sink sink;
    sink.text = &body;
    sink.limit = bounds.bytes;
    sink.stop = bounds.stop;
    if (auto done = perform(url, allowLoopbackHTTP, bounds, sink); !done) {
        return std::unexpected(done.error());
    }
    return body;
}

std::expected<void, Error> download(const std::string& url, const std::filesystem::path& file, bool allowLoopbackHTTP,
                                    TransferBounds bounds, const TransferProgress& progress) {
    // The "x" makes opening fail when the file already exists, so nothing is overwritten.
    std::unique_ptr<std::FILE, decltype(&std::fclose)> out(std::fopen(file.c_str(), "wbx"), std::fclose);
    if (!out) return std::unexpected(Error::updater(Error::downloadFailed, "The download has nowhere to go."));
    Sink sink;
    sink.file = out.get();
    sink.limit = bounds.bytes;
    sink.progress = &progress;
    sink.stop = bounds.stop;
    auto done = perform(url, allowLoopbackHTTP, bounds, sink);
    // Buffered bytes may meet a write error only now, so they are flushed before success is
    // reported. When the transfer itself failed, its own error is kept.
    if (std::fflush(out.get()) != 0 && done) {
        return std::unexpected(Error::updater(Error::downloadFailed, "The download could not be written."));
    }
    return done;
}

}  // namespace tarnhollow::platform::updater
