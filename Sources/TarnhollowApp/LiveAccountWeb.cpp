#include "TarnhollowApp/LiveAccountWeb.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <nlohmann/json.hpp>

#include "Platform/Dispatch/Queue.h"
#include "Platform/Foundation/JSON.h"
#include "TarnhollowApp/HTTPRequest.h"
#include "TarnhollowCore/Domain/AccountWebSignIn.h"

namespace tarnhollow::app {

namespace dispatch = platform::dispatch;
using core::AccountError;

namespace {

std::string base64URL(const unsigned char* bytes, std::size_t count) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    std::size_t i = 0;
    for (; i + 3 <= count; i += 3) {
        const std::uint32_t n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += alphabet[(n >> 6) & 63];
        out += alphabet[n & 63];
    }
    if (count - i == 1) {
        const std::uint32_t n = bytes[i] << 16;
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
    } else if (count - i == 2) {
        const std::uint32_t n = (bytes[i] << 16) | (bytes[i + 1] << 8);
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += alphabet[(n >> 6) & 63];
    }
    return out;
}

std::array<unsigned char, SHA256_DIGEST_LENGTH> sha256(const std::string& text) {
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest.data());
    return digest;
}

constexpr std::string_view closedPage =
    "<!doctype html><meta charset=\"utf-8\"><title>Tarnhollow</title>"
    "<p>You can close this tab and go back to Tarnhollow.</p>";

void answer(int client, int status, std::string_view body) {
    std::string reply = "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Not Found") +
                        "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
                        "Referrer-Policy: no-referrer\r\nConnection: close\r\nContent-Length: " +
                        std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
    std::size_t sent = 0;
    while (sent < reply.size()) {
        ssize_t n = ::send(client, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
}

// The request target of a GET ("/path?query"); none for anything else.
std::optional<std::string> readTarget(int client) {
    timeval wait{2, 0};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    std::string head;
    char buffer[2048];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 16 * 1024) {
        ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        head.append(buffer, static_cast<std::size_t>(n));
    }
    auto lineEnd = head.find("\r\n");
    if (lineEnd == std::string::npos) return std::nullopt;
    std::string_view line(head.data(), lineEnd);
    if (!line.starts_with("GET ")) return std::nullopt;
    line.remove_prefix(4);
    auto space = line.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    return std::string(line.substr(0, space));
}

}  // namespace

std::string randomString(std::size_t bytes) {
    std::vector<unsigned char> buffer(bytes);
    if (RAND_bytes(buffer.data(), static_cast<int>(bytes)) != 1) {
        // The system's generator failing is not expected; never hand out a
        // predictable value in its place.
        std::abort();
    }
    return base64URL(buffer.data(), buffer.size());
}

std::string sha256Hex(const std::string& text) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char byte : sha256(text)) {
        out += digits[byte >> 4];
        out += digits[byte & 0xF];
    }
    return out;
}

std::string sha256Base64URL(const std::string& text) {
    auto digest = sha256(text);
    return base64URL(digest.data(), digest.size());
}

// ---- WebSheet ------------------------------------------------------------

WebSheet::WebSheet(OpenURL open, Log log, double timeoutSeconds)
    : open_(std::move(open)), log_(std::move(log)), timeout_(timeoutSeconds) {}

WebSheet::~WebSheet() { stop(); }

std::optional<std::string> WebSheet::listen(const std::string& path) {
    if (listener_ >= 0) return std::nullopt;
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) return std::nullopt;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::pipe2(wake_, O_CLOEXEC) != 0) {
        stop();
        return std::nullopt;
    }
    port_ = ntohs(address.sin_port);
    path_ = path;
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

dispatch::Task<WebSheet::Answer> WebSheet::run(std::string page, std::string provider) {
    auto self = shared_from_this();
    const std::string couldNotStart = "Signing in with " + provider + " couldn\u2019t start.";
    if (listener_ < 0) co_return std::unexpected(AccountError::refused(couldNotStart));
    Answer answer = co_await dispatch::withContinuation<Answer>([&](dispatch::Continuation<Answer> continuation) {
        auto once = std::make_shared<ResumeOnce<Answer>>(std::move(continuation));
        {
            std::lock_guard lock(lock_);
            waiting_ = once;
        }
        thread_ = std::thread([self, once] { self->serve(once); });
        if (!open_ || !open_(page)) once->resume(std::unexpected(AccountError::refused(couldNotStart)));
    });
    stop();
    co_return answer;
}

void WebSheet::serve(std::shared_ptr<ResumeOnce<Answer>> once) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_);
    while (true) {
        if (std::chrono::steady_clock::now() >= deadline) {
            once->resume(std::unexpected(AccountError::cancelled()));
            return;
        }
        pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        int ready = ::poll(fds, 2, 250);
        if (ready < 0 && errno != EINTR) {
            once->resume(std::unexpected(AccountError::cancelled()));
            return;
        }
        if (fds[1].revents != 0) return;
        if (!(fds[0].revents & POLLIN)) continue;
        int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        auto target = readTarget(client);
        const bool ours = target && target->substr(0, target->find('?')) == path_;
        answer(client, ours ? 200 : 404, ours ? closedPage : std::string_view("<p>Not found.</p>"));
        ::close(client);
        if (ours) {
            once->resume("http://127.0.0.1:" + std::to_string(port_) + *target);
            return;
        }
    }
}

void WebSheet::cancel() {
    std::shared_ptr<ResumeOnce<Answer>> waiting;
    {
        std::lock_guard lock(lock_);
        waiting = waiting_;
    }
    if (waiting) waiting->resume(std::unexpected(AccountError::cancelled()));
}

void WebSheet::stop() {
    if (wake_[1] >= 0) {
        char byte = 1;
        (void)::write(wake_[1], &byte, 1);
    }
    if (thread_.joinable()) thread_.join();
    for (int* fd : {&listener_, &wake_[0], &wake_[1]}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

// ---- Google --------------------------------------------------------------

GoogleSignIn::GoogleSignIn(std::string clientID, std::shared_ptr<WebSheet> sheet, ProviderEndpoints endpoints, Log log)
    : clientID_(std::move(clientID))
    , sheet_(std::move(sheet))
    , endpoints_(std::move(endpoints))
    , log_(std::move(log)) {}

dispatch::Task<std::expected<std::string, AccountError>> GoogleSignIn::run(std::string hashedNonce) {
    const std::string verifier = randomString(48);
    const std::string challenge = sha256Base64URL(verifier);
    const std::string state = randomString(24);
    auto redirect = sheet_->listen("/oauthredirect");
    if (!redirect) co_return std::unexpected(AccountError::refused("Signing in with Google couldn\u2019t start."));
    const std::string page =
        core::GoogleWebSignIn::page(clientID_, *redirect, challenge, state, hashedNonce, endpoints_.googleAuthorize);
    auto callback = co_await sheet_->run(page, "Google");
    if (!callback) co_return std::unexpected(callback.error());
    auto code = core::GoogleWebSignIn::read(*callback, state, log_);
    if (!code) co_return std::unexpected(code.error());
    co_return co_await token(*code, verifier, *redirect);
}

dispatch::Task<std::expected<std::string, AccountError>> GoogleSignIn::token(std::string code, std::string verifier,
                                                                             std::string redirect) {
    HTTPRequest request;
    request.method = "POST";
    request.url = endpoints_.googleToken;
    request.headers = {"Content-Type: application/x-www-form-urlencoded", "Accept: application/json"};
    const std::string form = core::queryString({{"client_id", clientID_},
                                                {"code", code},
                                                {"code_verifier", verifier},
                                                {"grant_type", "authorization_code"},
                                                {"redirect_uri", redirect}});
    request.body = std::vector<std::uint8_t>(form.begin(), form.end());
    request.timeoutSeconds = 60;
    co_await dispatch::resumeOn(dispatch::globalPool());
    auto reply = send(request);
    co_await dispatch::resumeOnMain();
    if (!reply) co_return std::unexpected(AccountError::offline());
    auto parsed = platform::foundation::json::parse(reply->body);
    const nlohmann::json object = parsed && parsed->is_object() ? *parsed : nlohmann::json::object();
    auto idToken = object.find("id_token");
    if (reply->status == 200 && !object.empty() && idToken != object.end() && idToken->is_string()) {
        co_return idToken->get<std::string>();
    }
    auto error = object.find("error");
    log_("account: Google's token endpoint said " + (error != object.end() && error->is_string()
                                                         ? core::GoogleWebSignIn::loggable(error->get<std::string>())
                                                         : std::string("something unexpected")));
    co_return std::unexpected(AccountError::refused("Signing in with Google didn\u2019t work. Try again."));
}

// ---- Apple on the web ----------------------------------------------------

AppleWebPage::AppleWebPage(std::string servicesID, std::string returnURL, std::shared_ptr<WebSheet> sheet,
                           ProviderEndpoints endpoints)
    : servicesID_(std::move(servicesID))
    , returnURL_(std::move(returnURL))
    , sheet_(std::move(sheet))
    , endpoints_(std::move(endpoints)) {}

dispatch::Task<std::expected<AppleCredential, AccountError>> AppleWebPage::run(std::string hashedNonce) {
    if (!sheet_->listen("/apple")) {
        co_return std::unexpected(AccountError::refused("Signing in with Apple couldn\u2019t start."));
    }
    // The return page finds the loopback port after the state's last dot.
    const std::string state = randomString(24) + "." + std::to_string(sheet_->port());
    const std::string page =
        core::AppleWebSignIn::page(servicesID_, returnURL_, state, hashedNonce, endpoints_.appleAuthorize);
    auto callback = co_await sheet_->run(page, "Apple");
    if (!callback) co_return std::unexpected(callback.error());
    auto answer = core::AppleWebSignIn::read(*callback, state);
    if (!answer) co_return std::unexpected(answer.error());
    co_return AppleCredential{answer->token, answer->given, answer->family};
}

}  // namespace tarnhollow::app
