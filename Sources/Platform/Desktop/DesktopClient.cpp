#include "Platform/Desktop/DesktopClient.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>

#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "Platform/Desktop/HideRequests.h"
#include "Platform/Desktop/Protocol.h"
#include "Platform/Desktop/Sockets.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/JSON.h"

namespace tarnhollow::platform::desktop {

using nlohmann::json;

namespace {

// The handlers of one kind of event, under their ids.
template <typename Event>
using Handlers = std::map<std::uint64_t, std::function<void(const Event&)>>;

// Routes events to the client's handlers through the poster. Kept apart from
// the client, so that the socket's reader thread never owns the client.
class EventRouter : public std::enable_shared_from_this<EventRouter> {
public:
    explicit EventRouter(Poster poster) : poster_(std::move(poster)) {}

    std::uint64_t addSubscriber(std::function<void(const Notification&)> handler) {
        return add(subscribers_, std::move(handler));
    }
    void removeSubscriber(std::uint64_t id) { remove(subscribers_, id); }
    bool hasSubscribers() { return hasAny(subscribers_); }

    void setHotKeyHandler(std::uint64_t registration, std::function<void()> handler) {
        std::lock_guard lock(mutex_);
        hotKeys_[registration] = std::move(handler);
    }

    void removeHotKeyHandler(std::uint64_t registration) {
        std::lock_guard lock(mutex_);
        hotKeys_.erase(registration);
    }

    // Local monitors and subscribers of the app's own events.
    EventMonitors& events() { return events_; }

    // What to do, on the poster, when a connection's reader finds the
    // desktop's end closed. Set once by the client, which holds it weakly.
    void setOnBroken(std::function<void()> check) {
        std::lock_guard lock(mutex_);
        onBroken_ = std::move(check);
    }

    // On the reader thread, once its connection has ended.
    void connectionEnded() {
        forgetDisplays();
        std::function<void()> check;
        {
            std::lock_guard lock(mutex_);
            check = onBroken_;
        }
        if (check) poster_(std::move(check));
    }

    // The displays as last read, kept while the desktop tells this client of
    // every change to them (`toldOfDisplayChanges`, once it subscribed to
    // its notifications): a change's notification forgets them on the
    // reader thread, before anyone is told of it, so whoever the change
    // reaches reads the new displays. None when nothing is kept.
    std::optional<std::vector<Display>> keptDisplays() {
        std::lock_guard lock(mutex_);
        return keptDisplays_;
    }
    // Counts the changes forgotten: a read keeps its displays only when no
    // change came between its asking and its answer.
    std::uint64_t displayChanges() {
        std::lock_guard lock(mutex_);
        return displayChanges_;
    }
    void keepDisplays(std::uint64_t changesWhenAsked, std::vector<Display> displays) {
        std::lock_guard lock(mutex_);
        if (toldOfDisplayChanges_ && changesWhenAsked == displayChanges_) keptDisplays_ = std::move(displays);
    }
    void forgetDisplays() {
        std::lock_guard lock(mutex_);
        ++displayChanges_;
        keptDisplays_.reset();
    }
    void setToldOfDisplayChanges() {
        std::lock_guard lock(mutex_);
        toldOfDisplayChanges_ = true;
    }

    // On the poster: the desktop is gone for good.
    void deliverGone() {
        DesktopEvent gone;
        gone.type = EventType::desktopGone;
        events_.deliver(gone);
    }

    // On the reader thread: hands the event to the poster.
    void route(const json& event) {
        const auto kind = event.value("event", std::string());
        if (kind == protocol::desktopEvent) {
            DesktopEvent desktopEvent;
            try {
                desktopEvent = event.at("desktop").get<DesktopEvent>();
            } catch (const json::exception&) {
                return;
            }
            poster_([self = shared_from_this(), desktopEvent] { self->events_.deliver(desktopEvent); });
            return;
        }
        if (kind == protocol::notificationEvent) {
            Notification notification;
            try {
                notification = event.at("notification").get<Notification>();
            } catch (const json::exception&) {
                return;
            }
            if (notification.kind == NotificationKind::screenParametersChanged) forgetDisplays();
            poster_([self = shared_from_this(), notification] { self->deliver(self->subscribers_, notification); });
        } else if (kind == protocol::hotKeyEvent) {
            const auto registration = event.contains("registration")
                                          ? foundation::json::wholeNumber<std::uint64_t>(event["registration"]).value_or(0)
                                          : 0;
            poster_([self = shared_from_this(), registration] { self->deliverPress(registration); });
        }
    }

private:
    template <typename Event>
    std::uint64_t add(Handlers<Event>& table, std::function<void(const Event&)> handler) {
        std::lock_guard lock(mutex_);
        auto id = nextSubscriber_++;
        table[id] = std::move(handler);
        return id;
    }

    template <typename Event>
    void remove(Handlers<Event>& table, std::uint64_t id) {
        std::lock_guard lock(mutex_);
        table.erase(id);
    }

    template <typename Event>
    bool hasAny(const Handlers<Event>& table) {
        std::lock_guard lock(mutex_);
        return !table.empty();
    }

    template <typename Event>
    // Calls a copy taken under the lock, so that a handler may add or remove
    // handlers.
    void deliver(const Handlers<Event>& table, const Event& event) {
        std::vector<std::function<void(const Event&)>> handlers;
        {
            std::lock_guard lock(mutex_);
            for (const auto& [id, handler] : table) handlers.push_back(handler);
        }
        for (const auto& handler : handlers) handler(event);
    }

    void deliverPress(std::uint64_t registration) {
        std::function<void()> handler;
        {
            std::lock_guard lock(mutex_);
            auto found = hotKeys_.find(registration);
            if (found == hotKeys_.end()) {
                return;  // released since the press
            }
            handler = found->second;
        }
        if (handler) {
            handler();
        }
    }

    Poster poster_;
    std::mutex mutex_;
    Handlers<Notification> subscribers_;
    std::uint64_t nextSubscriber_ = 1;
    std::map<std::uint64_t, std::function<void()>> hotKeys_;
    std::function<void()> onBroken_;
    EventMonitors events_;
    std::optional<std::vector<Display>> keptDisplays_;
    std::uint64_t displayChanges_ = 0;
    bool toldOfDisplayChanges_ = false;
};

// One connected socket and the thread that reads it.
class Connection {
public:
    Connection(int fd, std::shared_ptr<EventRouter> router) : fd_(fd), router_(std::move(router)) {
        reader_ = std::thread([this] { read(); });
    }

    ~Connection() {
        closing_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        reader_.join();
        ::close(fd_);
    }

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool broken() {
        std::lock_guard lock(mutex_);
        return broken_;
    }

    // The answer line to one request, or why there is none.
    std::expected<std::string, std::string> call(json request, double timeout, int descriptor = -1) {
        std::uint64_t id = nextID_++;
        request["id"] = id;
        std::string line = foundation::json::dump(request) + "\n";
        {
            std::lock_guard lock(mutex_);
            if (broken_) {
                return std::unexpected(std::string("connection closed"));
            }
            answers_[id] = std::nullopt;
        }
        if (!write(line, descriptor)) {
            std::lock_guard lock(mutex_);
            answers_.erase(id);
            return std::unexpected(std::string("couldn't send the request"));
        }
        std::unique_lock lock(mutex_);
        bool answered = answered_.wait_for(lock, std::chrono::duration<double>(timeout),
                                           [&] { return broken_ || answers_[id].has_value(); });
        auto answer = std::move(answers_[id]);
        answers_.erase(id);
        if (!answered || !answer) {
            return std::unexpected(std::string(broken_ ? "connection closed" : "no answer in time"));
        }
        return std::move(*answer);
    }

private:
    // A descriptor rides with the line's first bytes, so the server holds it
    // by the time it reads the whole request.
    bool write(const std::string& line, int descriptor) {
        std::lock_guard lock(writeMutex_);
        return sendWithDescriptor(fd_, line, descriptor);
    }

    void read() {
        // Signals are the main loop's business (its signal sources); a signal
        // delivered to this thread would take the default action instead.
        sigset_t all;
        sigfillset(&all);
        ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
        std::string buffer;
        char chunk[65536];
        for (;;) {
            ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            buffer.append(chunk, static_cast<std::size_t>(n));
            std::size_t start = 0;
            for (std::size_t end; (end = buffer.find('\n', start)) != std::string::npos; start = end + 1) {
                take(std::string_view(buffer).substr(start, end - start));
            }
            buffer.erase(0, start);
            if (buffer.size() > protocol::maxLineBytes) {
                break;  // a server that sends endless lines is not one we can follow
            }
        }
        {
            std::lock_guard lock(mutex_);
            broken_ = true;
            answered_.notify_all();
        }
        if (!closing_) router_->connectionEnded();
    }

    void take(std::string_view line) {
        auto id = protocol::answerID(line);
        if (!id) {
            auto parsed = foundation::json::parse(line);
            if (!parsed || !parsed->is_object()) {
                return;
            }
            json& message = *parsed;
            if (message.contains("event")) {
                try {
                    router_->route(message);
                } catch (const json::exception&) {
                    // an event this client does not understand is skipped
                }
                return;
            }
            auto found = message.find("id");
            if (found == message.end() || !found->is_number_unsigned()) {
                return;
            }
            id = found->get<std::uint64_t>();
        }
        std::lock_guard lock(mutex_);
        auto slot = answers_.find(*id);
        if (slot != answers_.end()) {
            slot->second = std::string(line);
            answered_.notify_all();
        }
    }

    int fd_;
    std::shared_ptr<EventRouter> router_;
    std::thread reader_;
    std::mutex writeMutex_;
    std::mutex mutex_;
    std::condition_variable answered_;
    std::map<std::uint64_t, std::optional<std::string>> answers_;
    bool broken_ = false;
    // Set when this side hangs up, which is no news about the desktop.
    std::atomic<bool> closing_{false};
    std::atomic<std::uint64_t> nextID_{1};
};

// A connection the calling thread reads itself: the request goes out and the
// same thread waits for its answer, with no hand-over from a reader thread
// (two thread switches a call). One call at a time uses it. It never
// subscribes and holds no hot key, so only answers arrive on it; an answer to
// an earlier call that stopped waiting is passed over by its id.
class DirectConnection {
public:
    explicit DirectConnection(int fd) : fd_(fd) {}
    ~DirectConnection() { ::close(fd_); }
    DirectConnection(const DirectConnection&) = delete;
    DirectConnection& operator=(const DirectConnection&) = delete;

    bool broken() const { return broken_; }

    // Sends a request that asks for no answer; false when it could not be sent.
    bool tell(json request) {
        request["answer"] = false;
        if (write(foundation::json::dump(request) + "\n")) return true;
        broken_ = true;
        return false;
    }

    std::expected<std::string, std::string> call(json request, double timeout) {
        std::vector<json> one;
        one.push_back(std::move(request));
        return std::move(callAll(std::move(one), timeout).front());
    }

    // Every request written before any answer is read; the answers in the
    // order of the requests (the desktop takes them in order), each line or
    // why there is none. `timeout` is for the lot.
    std::vector<std::expected<std::string, std::string>> callAll(std::vector<json> requests, double timeout) {
        std::vector<std::expected<std::string, std::string>> answers;
        std::string lines;
        const std::uint64_t first = nextID_;
        for (auto& request : requests) {
            request["id"] = nextID_++;
            lines += foundation::json::dump(request) + "\n";
        }
        if (!write(lines)) {
            broken_ = true;
            answers.assign(requests.size(), std::unexpected(std::string("couldn't send the request")));
            return answers;
        }
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                  std::chrono::duration<double>(timeout));
        while (answers.size() < requests.size()) {
            if (auto line = takeAnswer(first + answers.size())) {
                answers.push_back(std::move(*line));
            } else if (auto failed = readMore(deadline)) {
                answers.resize(requests.size(), std::unexpected(*failed));
            }
        }
        return answers;
    }

private:
    bool write(const std::string& line) { return sendAll(fd_, line); }

    // The answer to request `id` when the buffer holds it. Lines before it
    // answer earlier calls that stopped waiting, and are passed over.
    std::optional<std::string> takeAnswer(std::uint64_t id) {
        for (std::size_t end; (end = buffer_.find('\n', scanned_)) != std::string::npos;) {
            std::string line = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            scanned_ = 0;
            if (protocol::answerID(line) == id) return line;
        }
        scanned_ = buffer_.size();
        return std::nullopt;
    }

    // Waits for more of the desktop's answers, until `deadline`; why none
    // will come, or nothing when the buffer grew or the wait is to go on.
    std::optional<std::string> readMore(std::chrono::steady_clock::time_point deadline) {
        if (buffer_.size() > protocol::maxLineBytes) {
            broken_ = true;  // a server that sends endless lines is not one we can follow
            return std::string("connection closed");
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::string("no answer in time");
        pollfd watch{fd_, POLLIN, 0};
        const int ready = ::poll(&watch, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 1 << 30)));
        if (ready <= 0) return std::nullopt;  // interrupted, or the time is up: the deadline decides
        char chunk[65536];
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return std::nullopt;
        if (n <= 0) {
            broken_ = true;
            return std::string("connection closed");
        }
        buffer_.append(chunk, static_cast<std::size_t>(n));
        return std::nullopt;
    }

    int fd_;
    std::string buffer_;
    std::size_t scanned_ = 0;
    bool broken_ = false;
    std::uint64_t nextID_ = 1;
};

// Requests that tie something to the connection they arrive on (its
// notifications, its hot keys, the process's registration, descriptors passed
// beside the request) go over the connection that has the reader thread.
bool boundToConnection(const json& request) {
    const auto op = request.find("op");
    if (op == request.end() || !op->is_string()) {
        return true;
    }
    const auto& name = op->get_ref<const std::string&>();
    return name == "subscribe" || name == "unsubscribe" || name == "registerHotKey" || name == "unregisterHotKey" ||
           name == "registerSelf" || name == "attachWindowBuffer" || name == "subscribeEvents" ||
           name == "unsubscribeEvents";
}

int connectTo(const std::string& path) { return connectToDesktop(path).value_or(-1); }

class DesktopClient final : public Desktop,
                            public HideRequests,
                            public std::enable_shared_from_this<DesktopClient> {
public:
    explicit DesktopClient(DesktopClientOptions options)
        : options_(std::move(options))
        , router_(std::make_shared<EventRouter>(options_.poster ? options_.poster : mainLoopPoster())) {}

    // Watches the connection for the desktop's end once the client is
    // shared (it holds itself weakly there).
    void watchForTheDesktopsEnd() {
        router_->setOnBroken([weak = weak_from_this()] {
            if (auto self = weak.lock()) self->checkStillThere();
        });
    }

    // Workspace.
    std::vector<RunningApp> runningApps() override { return get<std::vector<RunningApp>>({{"op", "runningApps"}}); }
    std::optional<RunningApp> app(Pid pid) override {
        return get<std::optional<RunningApp>>({{"op", "app"}, {"pid", pid}});
    }
    std::optional<RunningApp> frontmostApp() override {
        return get<std::optional<RunningApp>>({{"op", "frontmostApp"}});
    }
    RunningAppsAndFront runningAppsAndFront() override {
        auto result = call({{"op", "runningAppsAndFront"}});
        if (!result || !result->is_object()) {
            return {};
        }
        try {
            return {result->value("apps", std::vector<RunningApp>{}),
                    read<std::optional<RunningApp>>(result->value("front", json()))};
        } catch (const json::exception&) {
            return {};
        }
    }
    bool hide(Pid pid) override { return get<bool>({{"op", "hide"}, {"pid", pid}}); }
    // On the direct connection, every request of a batch before any answer;
    // while another thread has that connection, one after another as usual.
    // A batch stays far below what the socket buffers hold, so the desktop's
    // answers never wait for this side to stop writing.
    std::vector<bool> hideAll(const std::vector<Pid>& pids) override {
        constexpr std::size_t batch = 128;
        std::vector<bool> accepted;
        accepted.reserve(pids.size());
        for (std::size_t from = 0; from < pids.size(); from += batch) {
            std::vector<json> requests;
            for (std::size_t i = from; i < std::min(pids.size(), from + batch); ++i) {
                requests.push_back({{"op", "hide"}, {"pid", pids[i]}});
            }
            for (const auto& line : exchangeAll(std::move(requests))) {
                const auto result = line ? protocol::readAnswer(*line) : std::unexpected(line.error());
                accepted.push_back(result && result->is_boolean() && result->get<bool>());
            }
        }
        return accepted;
    }
    bool unhide(Pid pid) override { return get<bool>({{"op", "unhide"}, {"pid", pid}}); }
    bool activate(Pid pid) override { return get<bool>({{"op", "activate"}, {"pid", pid}}); }
    bool terminate(Pid pid) override { return get<bool>({{"op", "terminate"}, {"pid", pid}}); }
    bool forceTerminate(Pid pid) override { return get<bool>({{"op", "forceTerminate"}, {"pid", pid}}); }
    std::optional<InstalledApp> installedApp(const std::string& bundleID) override {
        return get<std::optional<InstalledApp>>({{"op", "installedApp"}, {"bundleID", bundleID}});
    }
    // In pages (Protocol.h): a desktop may have more apps than one answer
    // holds. A desktop that has no pages answers the list whole.
    std::vector<InstalledApp> installedApps() override {
        std::vector<InstalledApp> apps;
        for (std::optional<std::size_t> from = 0; from;) {
            auto page = call({{"op", "installedAppsPage"}, {"from", *from}});
            if (!page && *from == 0) return get<std::vector<InstalledApp>>({{"op", "installedApps"}});
            if (!page || !page->is_object()) return {};
            try {
                auto part = read<std::vector<InstalledApp>>(page->at("apps"));
                auto next = read<std::optional<std::size_t>>(page->at("next"));
                if (next && (part.empty() || *next <= *from)) return {};  // a page that does not move on
                std::move(part.begin(), part.end(), std::back_inserter(apps));
                from = next;
            } catch (const json::exception&) {
                return {};
            }
        }
        return apps;
    }
    std::expected<RunningApp, DesktopError> openApplication(const std::string& bundlePath,
                                                            const OpenOptions& options) override {
        return getOrError<RunningApp>({{"op", "openApplication"}, {"bundlePath", bundlePath}, {"options", options}});
    }
    std::expected<RunningApp, DesktopError> registerSelf(const SelfRegistration& self) override {
        {
            std::lock_guard lock(mutex_);
            self_ = self;
        }
        return getOrError<RunningApp>({{"op", "registerSelf"}, {"self", self}});
    }
    bool setActivationPolicy(ActivationPolicy policy) override {
        {
            std::lock_guard lock(mutex_);
            if (self_) {
                self_->policy = policy;
            }
        }
        return get<bool>({{"op", "setActivationPolicy"}, {"policy", toText(policy)}});
    }
    bool setApplicationIconImage(const std::optional<std::vector<std::uint8_t>>& png) override {
        return get<bool>({{"op", "setApplicationIcon"}, {"png", png ? json(protocol::encodeBase64(*png)) : json()}});
    }
    Subscription subscribe(std::function<void(const Notification&)> handler) override {
        bool first = !router_->hasSubscribers();
        auto id = router_->addSubscriber(std::move(handler));
        if (first && call({{"op", "subscribe"}})) router_->setToldOfDisplayChanges();
        return Subscription([router = std::weak_ptr(router_), id] {
            if (auto live = router.lock()) {
                live->removeSubscriber(id);
            }
        });
    }

    // Window server, displays, idle time, hot keys, code signatures.
    static json windowListRequest(const WindowListOptions& options) {
        json request{{"op", "windowList"},
                     {"onScreenOnly", options.onScreenOnly},
                     {"excludeDesktopElements", options.excludeDesktopElements}};
        if (options.owner) request["owner"] = *options.owner;
        return request;
    }
    std::vector<WindowInfo> windowList(const WindowListOptions& options) override {
        auto line = exchange(windowListRequest(options));
        if (!line) {
            return {};
        }
        auto windows = protocol::readWindowListAnswer(*line);
        return windows ? std::move(*windows) : std::vector<WindowInfo>{};
    }
    using Desktop::windowList;
    WindowsAndDisplays windowsAndDisplays(const WindowListOptions& options) override {
        auto request = windowListRequest(options);
        request["withDisplays"] = true;
        auto line = exchange(std::move(request));
        if (!line) {
            return {};
        }
        auto both = protocol::readWindowsAndDisplaysAnswer(*line);
        return both ? std::move(*both) : WindowsAndDisplays{};
    }
    bool windowExists(WindowNumber number) override {
        return number != 0 && get<bool>({{"op", "windowExists"}, {"number", number}});
    }
    // Asked once and kept until the desktop tells of a change (a layout
    // pass, a panel's every frame and the item's anchor all read them).
    std::vector<Display> displays() override {
        if (auto kept = router_->keptDisplays()) return std::move(*kept);
        const std::uint64_t changes = router_->displayChanges();
        auto result = call({{"op", "displays"}});
        if (!result) return {};
        try {
            auto displays = read<std::vector<Display>>(*result);
            router_->keepDisplays(changes, displays);
            return displays;
        } catch (const json::exception&) {
            return {};
        }
    }
    bool mainDisplayAsleep() override { return get<bool>({{"op", "mainDisplayAsleep"}}); }
    std::optional<std::filesystem::path> desktopPicture(DisplayID display) override {
        auto file = get<std::optional<std::string>>({{"op", "desktopPicture"}, {"display", display}});
        if (!file || file->empty()) return std::nullopt;
        return std::filesystem::path(*file);
    }
    double secondsSinceLastEvent(InputKind kind) override {
        return get<double>({{"op", "secondsSinceLastEvent"}, {"kind", toText(kind)}});
    }
    std::vector<double> secondsSinceLastEvents(const std::vector<InputKind>& kinds) override {
        json names = json::array();
        for (InputKind kind : kinds) names.push_back(toText(kind));
        auto seconds = get<std::vector<double>>({{"op", "secondsSinceLastEvents"}, {"kinds", std::move(names)}});
        // An unreachable desktop answers as an empty one: no input, ever.
        if (seconds.size() != kinds.size()) seconds.assign(kinds.size(), 0.0);
        return seconds;
    }
    HotKeyRegistration registerHotKey(const HotKeyChord& chord, const std::string& name,
                                      std::function<void()> onPress) override {
        auto result = call({{"op", "registerHotKey"}, {"chord", chord}, {"name", name}});
        if (!result) {
            return HotKeyRegistration(hotKeyStatus::unavailable, nullptr);
        }
        auto status = result->value("status", hotKeyStatus::invalid);
        auto registration = result->value("registration", std::uint64_t{0});
        if (status != hotKeyStatus::ok) {
            return HotKeyRegistration(status, nullptr);
        }
        router_->setHotKeyHandler(registration, std::move(onPress));
        return HotKeyRegistration(hotKeyStatus::ok, [weak = weak_from_this(), registration] {
            if (auto client = weak.lock()) {
                client->router_->removeHotKeyHandler(registration);
                client->call({{"op", "unregisterHotKey"}, {"registration", registration}});
            }
        });
    }
    bool isAppleSigned(Pid pid) override { return get<bool>({{"op", "isAppleSigned"}, {"pid", pid}}); }

    // Own windows.
    std::optional<WindowNumber> createWindow(const NewWindow& newWindow) override {
        return get<std::optional<WindowNumber>>({{"op", "createWindow"}, {"newWindow", newWindow}});
    }
    bool setFrame(WindowNumber number, const Rect& frame) override {
        return get<bool>({{"op", "setFrame"}, {"number", number}, {"frame", frame}});
    }
    bool setLevel(WindowNumber number, Level level) override {
        return get<bool>({{"op", "setLevel"}, {"number", number}, {"level", level}});
    }
    bool orderFront(WindowNumber number) override { return get<bool>({{"op", "orderFront"}, {"number", number}}); }
    bool orderOut(WindowNumber number) override { return get<bool>({{"op", "orderOut"}, {"number", number}}); }
    bool minimize(WindowNumber number) override { return get<bool>({{"op", "minimize"}, {"number", number}}); }
    bool closeWindow(WindowNumber number) override { return get<bool>({{"op", "closeWindow"}, {"number", number}}); }
    bool isVisible(WindowNumber number) override { return get<bool>({{"op", "isVisible"}, {"number", number}}); }
    bool setStyle(WindowNumber number, const WindowStyle& style) override {
        return get<bool>({{"op", "setStyle"}, {"number", number}, {"style", style}});
    }
    bool setAlpha(WindowNumber number, double alpha) override {
        return get<bool>({{"op", "setAlpha"}, {"number", number}, {"alpha", alpha}});
    }
    bool makeKey(WindowNumber number) override { return get<bool>({{"op", "makeKey"}, {"number", number}}); }
    std::optional<WindowNumber> keyWindow() override { return get<std::optional<WindowNumber>>({{"op", "keyWindow"}}); }
    std::expected<void, DesktopError> attachPixels(WindowNumber number, std::shared_ptr<PixelBuffer> buffer) override {
        if (!buffer) return std::unexpected(DesktopError{"no pixel buffer"});
        auto line = exchange({{"op", "attachWindowBuffer"},
                              {"number", number},
                              {"width", buffer->width()},
                              {"height", buffer->height()},
                              {"stride", buffer->stride()}},
                             std::nullopt, buffer->descriptor());
        if (!line) return std::unexpected(DesktopError{line.error()});
        auto result = protocol::readAnswer(*line);
        if (!result) return std::unexpected(DesktopError{result.error()});
        return {};
    }
    // Told, not asked: a frame's damage is one of twenty a second while
    // something moves, and waiting for its answer would wake the app for each.
    bool damage(WindowNumber number, const std::vector<Rect>& rects) override {
        return tell({{"op", "windowDamage"}, {"number", number}, {"rects", rects}});
    }
    bool setMaterials(WindowNumber number, const std::vector<MaterialRegion>& regions) override {
        if (!validMaterials(regions)) return false;
        return tell({{"op", "setMaterials"}, {"number", number}, {"regions", regions}});
    }

    // Accessibility and privacy.
    bool publishAccessibility(WindowNumber window, const std::string& tree) override {
        json parsed = nullptr;
        if (!tree.empty()) {
            parsed = foundation::json::parse(tree).value_or(json());
            if (parsed.is_null()) return false;
        }
        return get<bool>({{"op", "publishAccessibility"}, {"number", window}, {"tree", parsed}});
    }
    std::expected<std::string, DesktopError> readAccessibility(Pid pid) override {
        auto result = call({{"op", "readAccessibility"}, {"pid", pid}});
        if (!result) return std::unexpected(DesktopError{result.error()});
        return result->dump(-1, ' ', false, json::error_handler_t::replace);
    }
    std::expected<void, DesktopError> pressAccessibility(Pid pid, const std::string& identifier) override {
        auto result = call({{"op", "pressAccessibility"}, {"pid", pid}, {"identifier", identifier}});
        if (!result) return std::unexpected(DesktopError{result.error()});
        return {};
    }
    PermissionState permission(Permission kind) override {
        auto text = get<std::string>({{"op", "permission"}, {"permission", toText(kind)}});
        return permissionStateFromText(text).value_or(PermissionState::notDetermined);
    }
    PermissionState requestPermission(Permission kind) override {
        auto text = get<std::string>({{"op", "requestPermission"}, {"permission", toText(kind)}});
        return permissionStateFromText(text).value_or(PermissionState::notDetermined);
    }
    PermissionState automationPermission(const std::string& target) override {
        auto text = get<std::string>({{"op", "automationAccess"}, {"target", target}});
        return permissionStateFromText(text).value_or(PermissionState::notDetermined);
    }
    PermissionState requestAutomationPermission(const std::string& target) override {
        auto text = get<std::string>({{"op", "requestAutomationAccess"}, {"target", target}});
        return permissionStateFromText(text).value_or(PermissionState::notDetermined);
    }
    bool openSettings(Permission page, const std::string& target) override {
        return get<bool>({{"op", "openSettings"}, {"page", toText(page)}, {"app", target}});
    }
    std::expected<std::vector<std::uint8_t>, DesktopError> windowPicture(WindowNumber window, int maxWidth,
                                                                         int maxHeight) override {
        auto result =
            call({{"op", "windowPicture"}, {"number", window}, {"maxWidth", maxWidth}, {"maxHeight", maxHeight}});
        if (!result) return std::unexpected(DesktopError{result.error()});
        auto bytes = protocol::decodeBase64(result->value("png", std::string()));
        if (!bytes) return std::unexpected(DesktopError{"unreadable picture"});
        return std::move(*bytes);
    }

    // Menu bar, input, settings.
    std::optional<WindowNumber> addStatusItem(double width) override {
        return get<std::optional<WindowNumber>>({{"op", "addStatusItem"}, {"width", width}});
    }
    bool setStatusItemWidth(WindowNumber item, double width) override {
        return get<bool>({{"op", "setStatusItemWidth"}, {"number", item}, {"width", width}});
    }
    std::expected<std::uint64_t, DesktopError> popUpMenu(const Menu& menu, const Rect& under) override {
        return getOrError<std::uint64_t>({{"op", "popUpMenu"}, {"menu", menu}, {"under", under}});
    }
    bool closeMenu(std::uint64_t menu) override { return get<bool>({{"op", "closeMenu"}, {"menu", menu}}); }
    std::expected<std::uint64_t, DesktopError> setMainMenu(const Menu& menu) override {
        return getOrError<std::uint64_t>({{"op", "setMainMenu"}, {"menu", menu}});
    }

    std::expected<std::uint64_t, DesktopError> beginOpenPanel(const OpenPanelOptions& options) override {
        return getOrError<std::uint64_t>({{"op", "beginOpenPanel"}, {"options", options}});
    }
    Subscription subscribeEvents(std::function<void(const DesktopEvent&)> handler) override {
        return listen([&](EventMonitors& events) { return events.addHandler(std::move(handler)); });
    }
    Subscription addLocalMonitor(EventMask mask, LocalMonitor monitor) override {
        return listen([&](EventMonitors& events) { return events.addMonitor(mask, std::move(monitor)); });
    }
    Point mouseLocation() override { return get<Point>({{"op", "mouseLocation"}}); }
    // Told, not asked: the pointer's shape changes as it crosses a view.
    bool setCursor(Cursor cursor) override { return tell({{"op", "setCursor"}, {"cursor", toText(cursor)}}); }
    std::uint64_t modifierFlags() override { return get<std::uint64_t>({{"op", "modifierFlags"}}); }
    DesktopSettings settings() override { return get<DesktopSettings>({{"op", "settings"}}); }
    std::optional<std::filesystem::path> systemTextsFolder() override {
        auto folder = get<std::optional<std::string>>({{"op", "systemTextsFolder"}});
        if (!folder) return std::nullopt;
        return std::filesystem::path(*folder);
    }
    std::optional<std::string> clipboardText() override {
        return get<std::optional<std::string>>({{"op", "clipboardText"}});
    }
    bool setClipboardText(const std::string& text) override {
        return get<bool>({{"op", "setClipboardText"}, {"text", text}});
    }
    bool announce(const std::string& text, int priority) override {
        return get<bool>({{"op", "announce"}, {"text", text}, {"priority", priority}});
    }

    std::expected<std::string, DesktopError> automate(const std::string& request, double timeout) override {
        json parsed = foundation::json::parse(request).value_or(nullptr);
        if (!parsed.is_object()) {
            return std::unexpected(DesktopError{"malformed request: not a JSON object"});
        }
        auto line = exchange(std::move(parsed), timeout);
        if (!line) {
            return std::unexpected(DesktopError{line.error()});
        }
        auto result = protocol::readAnswer(*line);
        if (!result) {
            return std::unexpected(DesktopError{result.error()});
        }
        return result->dump(-1, ' ', false, json::error_handler_t::replace);
    }

    // Scripting.
    bool install(const InstalledApp& app) override { return get<bool>({{"op", "install"}, {"app", app}}); }
    std::expected<RunningApp, DesktopError> launch(const std::string& bundleID, const OpenOptions& options) override {
        return getOrError<RunningApp>({{"op", "launch"}, {"bundleID", bundleID}, {"options", options}});
    }
    void setIdle(double seconds) override { call({{"op", "setIdle"}, {"seconds", seconds}}); }
    void setIdle(InputKind kind, double seconds) override {
        call({{"op", "setIdle"}, {"seconds", seconds}, {"kind", toText(kind)}});
    }
    void setDisplaySleep(bool asleep) override { call({{"op", "setDisplaySleep"}, {"asleep", asleep}}); }
    std::optional<Display> addDisplay(std::optional<Rect> bounds) override {
        json request{{"op", "addDisplay"}};
        if (bounds) {
            request["bounds"] = *bounds;
        }
        auto added = get<std::optional<Display>>(std::move(request));
        router_->forgetDisplays();
        return added;
    }
    bool removeDisplay(DisplayID id) override {
        const bool removed = get<bool>({{"op", "removeDisplay"}, {"display", id}});
        router_->forgetDisplays();
        return removed;
    }
    bool moveDisplay(DisplayID id, const Rect& bounds) override {
        const bool moved = get<bool>({{"op", "moveDisplay"}, {"display", id}, {"bounds", bounds}});
        router_->forgetDisplays();
        return moved;
    }
    std::optional<Pid> press(const HotKeyChord& chord) override {
        return get<std::optional<Pid>>({{"op", "press"}, {"chord", chord}});
    }
    std::int32_t holdHotKey(Pid pid, const HotKeyChord& chord) override {
        auto result = call({{"op", "holdHotKey"}, {"pid", pid}, {"chord", chord}});
        if (!result) return hotKeyStatus::unavailable;
        return foundation::json::wholeNumber<std::int32_t>(*result).value_or(hotKeyStatus::invalid);
    }
    std::optional<WindowNumber> openWindow(Pid pid, const NewWindow& newWindow) override {
        return get<std::optional<WindowNumber>>({{"op", "openWindow"}, {"pid", pid}, {"newWindow", newWindow}});
    }
    bool closeWindowOf(WindowNumber number) override {
        return get<bool>({{"op", "closeWindowOf"}, {"number", number}});
    }
    bool moveWindow(WindowNumber number, const Rect& frame) override {
        return get<bool>({{"op", "moveWindow"}, {"number", number}, {"frame", frame}});
    }
    bool setWindowOnScreen(WindowNumber number, bool onScreen) override {
        return get<bool>({{"op", "setWindowOnScreen"}, {"number", number}, {"onScreen", onScreen}});
    }
    std::expected<void, DesktopError> input(const SyntheticInput& input) override {
        auto result = call({{"op", "input"}, {"input", input}});
        if (!result) return std::unexpected(DesktopError{result.error()});
        return {};
    }
    std::optional<OpenMenu> openMenu() override { return get<std::optional<OpenMenu>>({{"op", "openMenu"}}); }
    std::expected<void, DesktopError> chooseMenuItem(const std::string& identifierOrTitle) override {
        auto result = call({{"op", "chooseMenuItem"}, {"item", identifierOrTitle}});
        if (!result) return std::unexpected(DesktopError{result.error()});
        return {};
    }
    bool changeSettings(const DesktopSettings& settings) override {
        return get<bool>({{"op", "changeSettings"}, {"settings", settings}});
    }
    bool setPermission(Pid pid, Permission kind, PermissionState state) override {
        return get<bool>(
            {{"op", "setPermission"}, {"pid", pid}, {"permission", toText(kind)}, {"state", toText(state)}});
    }
    bool setAutomationPermission(Pid pid, const std::string& target, PermissionState state) override {
        return get<bool>({{"op", "setAutomationAccess"}, {"pid", pid}, {"target", target}, {"state", toText(state)}});
    }
    std::expected<void, DesktopError> answerPrompt(std::uint64_t prompt, bool allow) override {
        auto result = call({{"op", "answerPrompt"}, {"prompt", prompt}, {"allow", allow}});
        if (!result) return std::unexpected(DesktopError{result.error()});
        return {};
    }
    void switchSpace() override { call({{"op", "switchSpace"}}); }
    void sleepSystem() override { call({{"op", "sleepSystem"}}); }
    void wakeSystem() override { call({{"op", "wakeSystem"}}); }
    void setScreenLocked(bool locked) override { call({{"op", "setScreenLocked"}, {"locked", locked}}); }
    std::string dump() override { return get<std::string>({{"op", "dump"}}); }

private:
    // Adds a monitor or subscriber; the first of them asks the desktop for
    // the app's events.
    template <typename Add>
    Subscription listen(Add add) {
        bool first = router_->events().empty();
        auto id = add(router_->events());
        if (first) {
            call({{"op", "subscribeEvents"}});
        }
        return Subscription([router = std::weak_ptr(router_), id] {
            if (auto live = router.lock()) {
                live->events().remove(id);
            }
        });
    }

    // After the desktop closed the connection: one attempt to reach it
    // again; when that fails, the app's events hear that it is gone. A
    // desktop that went away leaves no socket to connect to, so the answer
    // comes at once. Only a probe: the broken connection is replaced at the
    // next request, never here, where a poster that runs its work at once
    // would have the reader thread wait for itself.
    void checkStillThere() {
        if (router_->events().empty()) return;
        if (const int fd = connectTo(options_.socketPath); fd >= 0) {
            ::close(fd);
            return;
        }
        router_->deliverGone();
    }

    // The live connection, made (again) when there is none or it broke. A new
    // connection takes over the subscription and the self-registration.
    std::shared_ptr<Connection> connection() {
        std::lock_guard lock(mutex_);
        if (connection_ && !connection_->broken()) {
            return connection_;
        }
        connection_.reset();
        int fd = connectTo(options_.socketPath);
        if (fd < 0) {
            return nullptr;
        }
        connection_ = std::make_shared<Connection>(fd, router_);
        if (self_) {
            (void)connection_->call({{"op", "registerSelf"}, {"self", *self_}}, options_.timeout);
        }
        if (router_->hasSubscribers()) {
            if (connection_->call({{"op", "subscribe"}}, options_.timeout)) router_->setToldOfDisplayChanges();
        }
        if (!router_->events().empty()) {
            (void)connection_->call({{"op", "subscribeEvents"}}, options_.timeout);
        }
        return connection_;
    }

    // A call made while no other is waiting is answered on the direct
    // connection; calls made meanwhile from other threads share the reader
    // thread's connection, as do requests that pass a descriptor.
    std::expected<std::string, std::string> exchange(json request, std::optional<double> timeout = std::nullopt,
                                                     int descriptor = -1) {
        if (descriptor < 0 && !boundToConnection(request)) {
            std::unique_lock direct(directMutex_, std::try_to_lock);
            if (direct.owns_lock()) {
                if (auto* connection = directConnection()) {
                    return connection->call(std::move(request), timeout.value_or(options_.timeout));
                }
            }
        }
        auto live = connection();
        if (!live) {
            return std::unexpected(std::string("the simulated desktop is not reachable"));
        }
        return live->call(std::move(request), timeout.value_or(options_.timeout), descriptor);
    }

    // Several requests, each answered: together on the direct connection when
    // it is free, else one after another.
    std::vector<std::expected<std::string, std::string>> exchangeAll(std::vector<json> requests) {
        {
            std::unique_lock direct(directMutex_, std::try_to_lock);
            if (direct.owns_lock()) {
                if (auto* connection = directConnection()) {
                    return connection->callAll(std::move(requests), options_.timeout);
                }
            }
        }
        std::vector<std::expected<std::string, std::string>> answers;
        answers.reserve(requests.size());
        for (auto& request : requests) answers.push_back(exchange(std::move(request)));
        return answers;
    }

    // The direct connection, made (again) when there is none or it broke;
    // null when the desktop cannot be reached. With directMutex_ held.
    DirectConnection* directConnection() {
        if (direct_ && direct_->broken()) {
            direct_.reset();
        }
        if (!direct_) {
            if (int fd = connectTo(options_.socketPath); fd >= 0) {
                direct_ = std::make_unique<DirectConnection>(fd);
            }
        }
        return direct_.get();
    }

    // A request nobody waits for the answer to goes out on the direct
    // connection asking for none: the desktop carries it out before anything
    // this thread asks next there. While another thread has that connection
    // it is asked as usual instead, which keeps the same order.
    bool tell(json request) {
        {
            std::unique_lock direct(directMutex_, std::try_to_lock);
            if (direct.owns_lock()) {
                if (auto* connection = directConnection()) return connection->tell(std::move(request));
            }
        }
        return get<bool>(std::move(request));
    }

    std::expected<json, std::string> call(json request) {
        auto line = exchange(std::move(request));
        if (!line) {
            return std::unexpected(line.error());
        }
        return protocol::readAnswer(*line);
    }

    // An answer read as T; T's empty value when the desktop is unreachable or
    // the answer is not what was asked for.
    template <typename T>
    T get(json request) {
        auto result = call(std::move(request));
        if (!result) {
            return T{};
        }
        try {
            return read<T>(*result);
        } catch (const json::exception&) {
            return T{};
        }
    }

    template <typename T>
    struct IsOptional : std::false_type {};
    template <typename T>
    struct IsOptional<std::optional<T>> : std::true_type {};

    // An absent value travels as null; an integer is a whole number in range.
    template <typename T>
    static T read(const json& value) {
        return foundation::json::valueAs<T>(value, "answer");
    }

    template <typename T>
    std::expected<T, DesktopError> getOrError(json request) {
        auto result = call(std::move(request));
        if (!result) {
            return std::unexpected(DesktopError{result.error()});
        }
        try {
            return foundation::json::valueAs<T>(*result, "answer");
        } catch (const json::exception& error) {
            return std::unexpected(DesktopError{std::string("unreadable answer: ") + error.what()});
        }
    }

    DesktopClientOptions options_;
    std::shared_ptr<EventRouter> router_;
    std::mutex mutex_;
    std::shared_ptr<Connection> connection_;
    std::optional<SelfRegistration> self_;
    std::mutex directMutex_;
    std::unique_ptr<DirectConnection> direct_;
};

}  // namespace

Poster mainLoopPoster() {
    auto& loop = dispatch::RunLoop::main();
    return [&loop](std::function<void()> work) { loop.post(std::move(work)); };
}

std::shared_ptr<Desktop> makeDesktopClient(DesktopClientOptions options) {
    auto client = std::make_shared<DesktopClient>(std::move(options));
    client->watchForTheDesktopsEnd();
    return client;
}

}  // namespace tarnhollow::platform::desktop
