#include "TarnhollowApp/LiveAccountWeb.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <deque>
#include <span>
#include <thread>
#include <vector>

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <nlohmann/json.hpp>

#include "Platform/Dispatch/Queue.h"
#include "Platform/Foundation/HexText.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/System/Acceptor.h"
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

// The most of one request the listener reads, and how long it waits for it.
constexpr std::size_t requestLimit = 16 * 1024;
constexpr auto connectionTime = std::chrono::seconds(2);
// The queue of connections the kernel keeps for the listener while its
// thread is busy: the most it allows, so that a flood of connections does not
// fill it between two turns (a full queue drops the browser's connection,
// and its next try comes a second or more later).
constexpr int listenQueue = SOMAXCONN;

using LoopbackClock = std::chrono::steady_clock;

std::string_view loopbackReason(int status) {
    switch (status) {
        case 200: return "OK";
        case 400: return "Bad Request";
        case 405: return "Method Not Allowed";
        default: return "Not Found";
    }
}

void answer(int client, int status, std::string_view body) {
    std::string reply = "HTTP/1.1 " + std::to_string(status) + " " + std::string(loopbackReason(status)) +
                        "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
                        "Referrer-Policy: no-referrer\r\nConnection: close\r\nContent-Length: " +
                        std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
    // The reply is small enough for an empty socket buffer; a client that
    // reads nothing gets no more than that.
    (void)::send(client, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

LoopbackClock::time_point loopbackAfter(double seconds) {
    return LoopbackClock::now() +
           std::chrono::duration_cast<LoopbackClock::duration>(std::chrono::duration<double>(seconds));
}

int millisecondsUntil(LoopbackClock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - LoopbackClock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

std::string loopbackLowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// One request as the listener saw it.
struct LoopbackRequest {
    std::string method;
    std::string target;  // "/path?query"
    std::string body;    // a posted form
};

// The Content-Length of a request head; 0 without one, none when unreadable.
std::optional<std::size_t> contentLength(std::string_view head) {
    const std::string text = loopbackLowered(head);
    auto at = text.find("\r\ncontent-length:");
    if (at == std::string::npos) return 0;
    std::size_t value = 0;
    bool digits = false;
    for (std::size_t i = at + 17; i < text.size() && text[i] != '\r'; ++i) {
        if (text[i] == ' ' || text[i] == '\t') continue;
        if (text[i] < '0' || text[i] > '9' || value > requestLimit) return std::nullopt;
        value = value * 10 + static_cast<std::size_t>(text[i] - '0');
        digits = true;
    }
    if (!digits) return std::nullopt;
    return value;
}

// What the bytes a client sent so far make: more to wait for, a request
// that cannot be answered (too long, unreadable), or one whole request.
struct LoopbackRead {
    enum class State { more, bad, whole } state = State::more;
    LoopbackRequest request;
};

LoopbackRead readLoopbackRequest(std::string_view data) {
    using State = LoopbackRead::State;
    const auto headEnd = data.find("\r\n\r\n");
    if (headEnd == std::string_view::npos) return {data.size() >= requestLimit ? State::bad : State::more};
    auto length = contentLength(data.substr(0, headEnd + 2));
    if (!length || headEnd + 4 + *length > requestLimit) return {State::bad};
    if (data.size() < headEnd + 4 + *length) return {State::more};
    const std::string_view line = data.substr(0, data.find("\r\n"));
    const auto space = line.find(' ');
    const auto second = space == std::string_view::npos ? space : line.find(' ', space + 1);
    if (second == std::string_view::npos) return {State::bad};
    return {State::whole,
            LoopbackRequest{std::string(line.substr(0, space)), std::string(line.substr(space + 1, second - space - 1)),
                            std::string(data.substr(headEnd + 4, *length))}};
}

// A form body as a query: "+" stands for a space in a form, while the
// readers take only percent escapes.
std::string formAsQuery(std::string_view body) {
    std::string out;
    for (char c : body) out += c == '+' ? std::string("%20") : std::string(1, c);
    return out;
}

// The value of the first "state" item, as the readers take it.
std::optional<std::string> firstState(std::string_view query) {
    for (const auto& item : core::queryItems("?" + std::string(query))) {
        if (item.name == "state") return item.value;
    }
    return std::nullopt;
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

std::string sha256Hex(const std::string& text) { return platform::foundation::hexText(sha256(text)); }

std::string sha256Base64URL(const std::string& text) {
    auto digest = sha256(text);
    return base64URL(digest.data(), digest.size());
}

// ---- WebSheet ------------------------------------------------------------

struct WebSheet::Listener {
    int socket = -1;
    int wake[2] = {-1, -1};
    int port = 0;
    std::string path;
    bool acceptsFormPost = false;
    std::string state;
    double timeout = 0;

    ~Listener() {
        for (int fd : {socket, wake[0], wake[1]}) {
            if (fd >= 0) ::close(fd);
        }
    }
};

namespace {

// Answers one whole request; the callback address when it was the run's
// answer.
std::optional<std::string> answerRequest(const WebSheet::Listener& listener, int client,
                                         const LoopbackRequest& request) {
    const auto mark = request.target.find('?');
    if (request.target.substr(0, mark) != listener.path) {
        answer(client, 404, "<p>Not found.</p>");
        return std::nullopt;
    }
    std::string query;
    if (request.method == "GET") {
        query = mark == std::string::npos ? "" : request.target.substr(mark + 1);
    } else if (request.method == "POST" && listener.acceptsFormPost && mark == std::string::npos) {
        query = formAsQuery(request.body);
    } else {
        answer(client, 405, "<p>Not allowed.</p>");
        return std::nullopt;
    }
    if (firstState(query) != listener.state) {
        answer(client, 400, "<p>This answer is not for the sign-in that is waiting.</p>");
        return std::nullopt;
    }
    answer(client, 200, closedPage);
    return "http://127.0.0.1:" + std::to_string(listener.port) + listener.path + "?" + query;
}

// One accepted connection: what it sent so far and when it must be whole.
struct LoopbackClient {
    int fd = -1;
    std::string data;
    LoopbackClock::time_point deadline;
};

// Connections held at once: half the descriptors the process may open (the
// rest stay the app's), within bounds that keep one turn of the poll short.
std::size_t loopbackCapacity() {
    rlimit limit{};
    std::size_t descriptors = 1024;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        descriptors = static_cast<std::size_t>(limit.rlim_cur);
    }
    return std::clamp<std::size_t>(descriptors / 2, 16, 1024);
}

// The connections of one run, read side by side, each on its own deadline.
class LoopbackClients {
public:
    LoopbackClients(const WebSheet::Listener& listener, LoopbackClock::time_point runDeadline)
        : listener_(listener), runDeadline_(runDeadline), capacity_(loopbackCapacity()) {}
    ~LoopbackClients() {
        for (const auto& client : clients_) ::close(client.fd);
    }
    LoopbackClients(const LoopbackClients&) = delete;
    LoopbackClients& operator=(const LoopbackClients&) = delete;

    // Connections taken from the queue in one turn: half the set, so that
    // one taken in this turn is still there to be read in the next, however
    // many newcomers push in behind it.
    std::size_t acceptsPerTurn() const { return capacity_ / 2; }

    // Takes a new connection, making room first when the set is full, and
    // reads what it has already sent.
    std::optional<std::string> add(int fd) {
        if (clients_.size() >= capacity_) makeRoom();
        clients_.push_back({fd, {}, std::min(runDeadline_, LoopbackClock::now() + connectionTime)});
        return readFrom(clients_.size() - 1);
    }

    // Closes the connection that has waited longest without sending a byte;
    // the longest waiting of all when every one has sent something.
    void makeRoom() {
        if (clients_.empty()) return;
        const auto silent = std::ranges::find_if(clients_, [](const auto& client) { return client.data.empty(); });
        letGo(silent == clients_.end() ? 0 : static_cast<std::size_t>(silent - clients_.begin()));
    }

    // Reads every client that `ready` (poll's answer for the entries
    // appendPollEntries made, one a client in order) marks; the callback
    // address when one brought the run's answer. From the back, so that a
    // client let go leaves the places of those before it as they were.
    std::optional<std::string> readReady(std::span<const pollfd> ready) {
        for (std::size_t i = std::min(ready.size(), clients_.size()); i-- > 0;) {
            if (ready[i].revents == 0 || ready[i].fd != clients_[i].fd) continue;
            if (auto callback = readFrom(i)) return callback;
        }
        return std::nullopt;
    }

    // Answers and lets go of the clients whose time is up; answers when the
    // next one's time will be up.
    std::optional<LoopbackClock::time_point> dropLate() {
        const auto now = LoopbackClock::now();
        std::optional<LoopbackClock::time_point> next;
        for (auto at = clients_.begin(); at != clients_.end();) {
            if (at->deadline <= now) {
                answer(at->fd, 400, "<p>Bad request.</p>");
                ::close(at->fd);
                at = clients_.erase(at);
                continue;
            }
            next = next ? std::min(*next, at->deadline) : at->deadline;
            ++at;
        }
        return next;
    }

    void appendPollEntries(std::vector<pollfd>& entries) const {
        for (const auto& client : clients_) entries.push_back({client.fd, POLLIN, 0});
    }

private:
    std::optional<std::string> readFrom(std::size_t index) {
        LoopbackClient& client = clients_[index];
        char buffer[2048];
        while (true) {
            const ssize_t n = ::recv(client.fd, buffer, std::min(sizeof buffer, requestLimit - client.data.size()), 0);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            if (n <= 0) return letGo(index);
            client.data.append(buffer, static_cast<std::size_t>(n));
            if (client.data.size() >= requestLimit) break;
        }
        const auto read = readLoopbackRequest(client.data);
        if (read.state == LoopbackRead::State::more) return std::nullopt;
        if (read.state == LoopbackRead::State::bad) {
            answer(client.fd, 400, "<p>Bad request.</p>");
            return letGo(index);
        }
        auto callback = answerRequest(listener_, client.fd, read.request);
        letGo(index);
        return callback;
    }

    std::optional<std::string> letGo(std::size_t index) {
        ::close(clients_[index].fd);
        clients_.erase(clients_.begin() + static_cast<std::ptrdiff_t>(index));
        return std::nullopt;
    }

    const WebSheet::Listener& listener_;
    LoopbackClock::time_point runDeadline_;
    std::size_t capacity_;
    // The longest waiting first; room is mostly made at the front.
    std::deque<LoopbackClient> clients_;
};

// The listener's thread: waits for the run's answer until its deadline or
// until the wake pipe says the run ended.
void serveLoopback(std::shared_ptr<const WebSheet::Listener> listener,
                   std::shared_ptr<ResumeOnce<WebSheet::Answer>> once) {
    using Outcome = platform::system::Accepted::Outcome;
    const auto deadline = loopbackAfter(listener->timeout);
    LoopbackClients clients(*listener, deadline);
    platform::system::Acceptor acceptor;
    // Out of descriptors with nothing to free: the listener is left alone
    // until then. A plain time (not an optional one) keeps GCC's flow
    // analysis quiet at -O1.
    LoopbackClock::time_point pausedUntil{};
    std::vector<pollfd> entries;
    while (true) {
        if (millisecondsUntil(deadline) <= 0) return once->resume(std::unexpected(AccountError::cancelled()));
        const bool paused = pausedUntil > LoopbackClock::now();
        const auto nextLate = clients.dropLate();
        const int wait =
            millisecondsUntil(std::min({deadline, nextLate.value_or(deadline), paused ? pausedUntil : deadline}));
        entries = {{listener->wake[0], POLLIN, 0}, {paused ? -1 : listener->socket, POLLIN, 0}};
        clients.appendPollEntries(entries);
        if (::poll(entries.data(), entries.size(), wait) < 0 && errno != EINTR) {
            return once->resume(std::unexpected(AccountError::cancelled()));
        }
        if (entries[0].revents != 0) return;
        if (auto callback = clients.readReady(std::span(entries).subspan(2))) {
            return once->resume(std::move(*callback));
        }
        if (!(entries[1].revents & POLLIN)) continue;
        // Everyone waiting in the queue, read at once; a client that already
        // sent its request is answered before the next is taken.
        for (std::size_t taken = 0; taken < clients.acceptsPerTurn(); ++taken) {
            const auto accepted = acceptor.accept(listener->socket, SOCK_CLOEXEC | SOCK_NONBLOCK);
            // Out of descriptors, the newcomer was turned away: the next one
            // finds a place held by a silent client freed.
            if (accepted.outcome == Outcome::turnedAway) {
                clients.makeRoom();
                continue;
            }
            if (accepted.outcome == Outcome::stalled)
                pausedUntil = loopbackAfter(platform::system::Acceptor::pauseSeconds);
            if (accepted.outcome != Outcome::connection) break;
            if (auto callback = clients.add(accepted.fd)) return once->resume(std::move(*callback));
        }
    }
}

}  // namespace

WebSheet::WebSheet(OpenURL open, Log log, double timeoutSeconds)
    : open_(std::move(open)), log_(std::move(log)), timeout_(timeoutSeconds) {}

WebSheet::~WebSheet() { stop(); }

std::optional<std::string> WebSheet::listen(const std::string& path, bool acceptsFormPost) {
    if (listener_) return std::nullopt;
    auto listener = std::make_shared<Listener>();
    listener->socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener->socket < 0) return std::nullopt;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener->socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener->socket, listenQueue) != 0 ||
        ::getsockname(listener->socket, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::pipe2(listener->wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        return std::nullopt;
    }
    listener->port = port_ = ntohs(address.sin_port);
    listener->path = path;
    listener->acceptsFormPost = acceptsFormPost;
    listener->timeout = timeout_;
    listener_ = std::move(listener);
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

dispatch::Task<WebSheet::Answer> WebSheet::run(std::string page, std::string provider, std::string state) {
    auto self = shared_from_this();
    const std::string couldNotStart = "Signing in with " + provider + " couldn\u2019t start.";
    if (!listener_) co_return std::unexpected(AccountError::refused(couldNotStart));
    listener_->state = std::move(state);
    Answer answer = co_await dispatch::withContinuation<Answer>([&](dispatch::Continuation<Answer> continuation) {
        auto once = std::make_shared<ResumeOnce<Answer>>(std::move(continuation));
        {
            std::lock_guard lock(lock_);
            waiting_ = once;
        }
        std::thread(serveLoopback, std::shared_ptr<const Listener>(listener_), once).detach();
        if (!open_ || !open_(page)) once->resume(std::unexpected(AccountError::refused(couldNotStart)));
    });
    stop();
    co_return answer;
}

void WebSheet::cancel() {
    std::shared_ptr<ResumeOnce<Answer>> waiting;
    {
        std::lock_guard lock(lock_);
        waiting = waiting_;
    }
    if (waiting) waiting->resume(std::unexpected(AccountError::cancelled()));
}

// Wakes the listener's thread, which then lets go of the sockets; the pipe
// never blocks a writer, and nobody waits for the thread.
void WebSheet::stop() {
    if (!listener_) return;
    char byte = 1;
    (void)::write(listener_->wake[1], &byte, 1);
    listener_.reset();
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
    auto callback = co_await sheet_->run(page, "Google", state);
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
    if (!sheet_->listen("/apple", true)) {
        co_return std::unexpected(AccountError::refused("Signing in with Apple couldn\u2019t start."));
    }
    // The return page finds the loopback port after the state's last dot.
    const std::string state = randomString(24) + "." + std::to_string(sheet_->port());
    const std::string page =
        core::AppleWebSignIn::page(servicesID_, returnURL_, state, hashedNonce, endpoints_.appleAuthorize);
    auto callback = co_await sheet_->run(page, "Apple", state);
    if (!callback) co_return std::unexpected(callback.error());
    auto answer = core::AppleWebSignIn::read(*callback, state);
    if (!answer) co_return std::unexpected(answer.error());
    co_return AppleCredential{answer->token, answer->given, answer->family};
}

}  // namespace tarnhollow::app
