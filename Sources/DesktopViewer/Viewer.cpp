#include "DesktopViewer/Viewer.h"

#include <SDL.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <thread>

#include "DesktopViewer/ScreenConnection.h"
#include "DesktopViewer/ScreenScaler.h"
#include "DesktopViewer/ViewerCursors.h"
#include "DesktopViewer/ViewerMapping.h"
#include "Platform/Desktop/Desktop.h"
#include "Platform/Graphics/Image.h"

namespace tarnhollow::desktopviewer {

using nlohmann::json;

namespace {

// The shortest time between two pictures: a screen that changes all the
// time is shown at 30 pictures a second.
constexpr auto frameInterval = std::chrono::milliseconds(33);
// The longest the viewer sleeps without looking at the desktop's line.
constexpr auto lookInterval = std::chrono::seconds(1);

struct Options {
    std::string socket;
    std::optional<long> frames;
    std::string snapshot;
    std::optional<std::pair<int, int>> clickAt;
};

struct UsageError {
    std::string message;
};

// The window system's text conversions follow the process's character
// locale, and a program starts in "C": under X11 the title (UTF-8) would go
// out as Latin-1 bytes and without its UTF-8 name. The person's own locale
// is taken when it is UTF-8, else C.UTF-8; only the character type changes,
// which the viewer's typed text wants as well.
void useUtf8Characters() {
    if (const char* own = std::setlocale(LC_CTYPE, ""); own != nullptr && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) {
        return;
    }
    std::setlocale(LC_CTYPE, "C.UTF-8");
}

long wholeNumber(const std::string& text) {
    long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        throw UsageError{"not a whole number: " + text};
    }
    return value;
}

Options parse(const std::vector<std::string>& words) {
    Options options;
    if (const char* fromEnvironment = std::getenv(platform::desktop::desktopSocketVariable)) {
        options.socket = fromEnvironment;
    }
    auto next = [&](std::size_t& i, const char* what) -> const std::string& {
        if (i + 1 >= words.size()) throw UsageError{std::string("missing ") + what};
        return words[++i];
    };
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i] == "--socket") {
            options.socket = next(i, "socket path");
        } else if (words[i] == "--frames") {
            options.frames = wholeNumber(next(i, "frame count"));
            if (*options.frames < 1) throw UsageError{"--frames takes a count of at least 1"};
        } else if (words[i] == "--snapshot") {
            options.snapshot = next(i, "snapshot file");
        } else if (words[i] == "--click-at") {
            int x = int(wholeNumber(next(i, "x")));
            int y = int(wholeNumber(next(i, "y")));
            options.clickAt = std::pair{x, y};
        } else {
            throw UsageError{"unknown option " + words[i]};
        }
    }
    if (options.socket.empty()) {
        throw UsageError{std::string("no socket: pass --socket PATH or set ") +
                         platform::desktop::desktopSocketVariable};
    }
    return options;
}

// The picture's pixels, in memory the desktop maps and draws into.
class SharedPicture {
public:
    static std::expected<std::unique_ptr<SharedPicture>, std::string> make(int width, int height) {
        const int stride = width * 4;
        const std::size_t bytes = std::size_t(stride) * std::size_t(height);
        int fd = ::memfd_create("tarnhollow-view", MFD_CLOEXEC | MFD_ALLOW_SEALING);
        if (fd < 0) return std::unexpected(std::string("can't make shared memory: ") + std::strerror(errno));
        void* mapped = MAP_FAILED;
        if (::ftruncate(fd, off_t(bytes)) == 0 && ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW) == 0) {
            mapped = ::mmap(nullptr, bytes, PROT_READ, MAP_SHARED, fd, 0);
        }
        if (mapped == MAP_FAILED) {
            std::string reason = std::strerror(errno);
            ::close(fd);
            return std::unexpected("can't make shared memory: " + reason);
        }
        return std::unique_ptr<SharedPicture>(
            new SharedPicture(fd, static_cast<std::uint8_t*>(mapped), bytes, width, height, stride));
    }
    ~SharedPicture() {
        ::munmap(pixels_, bytes_);
        ::close(fd_);
    }
    SharedPicture(const SharedPicture&) = delete;
    SharedPicture& operator=(const SharedPicture&) = delete;

    int descriptor() const { return fd_; }
    const std::uint8_t* pixels() const { return pixels_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int stride() const { return stride_; }

private:
    SharedPicture(int fd, std::uint8_t* pixels, std::size_t bytes, int width, int height, int stride)
        : fd_(fd), pixels_(pixels), bytes_(bytes), width_(width), height_(height), stride_(stride) {}
    int fd_;
    std::uint8_t* pixels_;
    std::size_t bytes_;
    int width_, height_, stride_;
};

struct Fatal {
    std::string message;
};

// Wakes the viewer's event loop when the desktop's connection has something
// to read: a thread blocked on the socket pushes an SDL event of its own
// kind, once, and waits to be armed again (after the loop read what came),
// so that the loop sleeps in SDL_WaitEvent until either SDL or the desktop
// has something for it.
class SocketWatch {
public:
    SocketWatch() {
        if (::pipe2(control_, O_CLOEXEC) != 0) throw Fatal{std::string("can't make a pipe: ") + std::strerror(errno)};
    }
    ~SocketWatch() {
        stop();
        ::close(control_[0]);
        ::close(control_[1]);
    }
    void stop() {
        if (!thread_.joinable()) return;
        tell('q');
        thread_.join();
    }
    SocketWatch(const SocketWatch&) = delete;
    SocketWatch& operator=(const SocketWatch&) = delete;

    void start(int socket, std::uint32_t eventType) {
        thread_ = std::thread([this, socket, eventType] { watch(socket, eventType); });
    }
    // The loop read what had come: the next arrival wakes it again.
    void rearm() { tell('r'); }

private:
    void tell(char what) {
        while (::write(control_[1], &what, 1) < 0 && errno == EINTR) {
        }
    }

    void watch(int socket, std::uint32_t eventType) {
        bool armed = true;
        for (;;) {
            pollfd watched[2] = {{control_[0], POLLIN, 0}, {socket, POLLIN, 0}};
            if (::poll(watched, armed ? 2 : 1, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (watched[0].revents != 0) {
                char said[64];
                const ssize_t n = ::read(control_[0], said, sizeof said);
                if (n <= 0 || std::memchr(said, 'q', std::size_t(n)) != nullptr) return;
                armed = true;
                continue;
            }
            if (armed && watched[1].revents != 0) {
                SDL_Event event{};
                event.type = eventType;
                SDL_PushEvent(&event);
                armed = false;
            }
        }
    }

    int control_[2] = {-1, -1};
    std::thread thread_;
};

class Viewer {
public:
    Viewer(Options options, ScreenConnection connection)
        : options_(std::move(options)), connection_(std::move(connection)) {}

    ~Viewer() {
        watch_.stop();
        for (SDL_Cursor* made : cursors_) {
            if (made != nullptr) SDL_FreeCursor(made);
        }
        SDL_FreeSurface(converted_);
        if (window_ != nullptr) SDL_DestroyWindow(window_);
        if (sdlStarted_) SDL_Quit();
    }

    // The loop sleeps until SDL or the desktop has something for it. A
    // picture is asked for when the desktop says the screen may have changed
    // (and no sooner than a frame interval after the last); with --frames
    // the viewer wakes every interval and ends after that many.
    void run() {
        // The first picture tells the arrangement, and so the window's size.
        pollScreen();
        start();
        socketEvent_ = SDL_RegisterEvents(1);
        if (socketEvent_ == std::uint32_t(-1)) throw Fatal{"no SDL event kind left for the desktop's socket"};
        watch_.start(connection_.descriptor(), socketEvent_);
        using Clock = std::chrono::steady_clock;
        long frames = 0;
        bool quit = false;
        auto due = Clock::now() + frameInterval;   // the next picture, at the earliest
        auto tick = Clock::now() + frameInterval;  // with --frames: the next interval's end
        if (options_.clickAt) pushClick(options_.clickAt->first, options_.clickAt->second);
        while (!quit) {
            present();
            // An event read along with an answer is not waited for again.
            wanted_ |= connection_.takeScreenChanged();
            std::optional<Clock::time_point> wake;
            if (wanted_) wake = due;
            if (options_.frames) wake = wake ? std::min(*wake, tick) : tick;
            // A wake-up SDL lost (its wait and another thread's push can
            // cross) would leave the viewer asleep with the desktop's line
            // unread: once in a while it looks at the line itself.
            const auto latest = Clock::now() + lookInterval;
            wake = wake ? std::min(*wake, latest) : latest;
            SDL_Event event;
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*wake - Clock::now()).count();
            const int got = left > 0 ? SDL_WaitEventTimeout(&event, int(left)) : SDL_PollEvent(&event);
            if (got != 0) {
                quit = handle(event);
                while (!quit && SDL_PollEvent(&event)) quit = handle(event);
            } else if (Clock::now() >= latest) {
                readSocket();
            }
            sendPendingMove();
            if (quit) break;
            wanted_ |= connection_.takeScreenChanged();
            const auto now = Clock::now();
            if (wanted_ && now >= due) {
                wanted_ = false;
                due = now + frameInterval;
                if (pollScreen()) dirty_ = true;
            }
            if (options_.frames && now >= tick) {
                tick = now + frameInterval;
                if (++frames >= *options_.frames) break;
            }
        }
        if (!options_.snapshot.empty()) snapshot(options_.snapshot);
    }

private:
    // Asks for the screen's picture, to be told when it next may change;
    // true when some of it was drawn anew (its parts kept to be shown).
    bool pollScreen() {
        json request{{"op", "screenFrame"}, {"scale", 1}, {"watch", true}};
        auto answer = ask(request);
        if (answer.value("needsBuffer", false)) {
            auto made = SharedPicture::make(answer.at("width").get<int>(), answer.at("height").get<int>());
            if (!made) throw Fatal{made.error()};
            shared_ = std::move(*made);
            request["buffer"] = {
                {"width", shared_->width()}, {"height", shared_->height()}, {"stride", shared_->stride()}};
            answer = ask(request, shared_->descriptor());
        }
        showCursor(answer.value("cursor", std::string("arrow")));
        picture_.area = answer.at("area").get<platform::desktop::Rect>();
        picture_.pixelWidth = answer.at("width").get<int>();
        picture_.pixelHeight = answer.at("height").get<int>();
        if (!shared_) return false;
        if (answer.value("needsBuffer", false) || request.contains("buffer")) {
            // A new buffer: all of it is shown afresh.
            redrawAll_ = true;
            return true;
        }
        const auto areas = damagedAreas(answer, shared_->width(), shared_->height());
        changed_.insert(changed_.end(), areas.begin(), areas.end());
        return !areas.empty();
    }

    // The desktop's cursor over the window: the window system's own, or
    // the hand drawn here; each made once.
    void showCursor(const std::string& name) {
        const auto cursor = platform::desktop::cursorFromText(name).value_or(platform::desktop::Cursor::arrow);
        if (cursor == shownCursor_ || !sdlStarted_) return;
        SDL_Cursor*& made = cursors_[std::size_t(cursor)];
        if (made == nullptr) made = makeCursor(cursor);
        if (made == nullptr) return;  // this window system has no cursors to give
        SDL_SetCursor(made);
        shownCursor_ = cursor;
    }
    static SDL_Cursor* makeCursor(platform::desktop::Cursor cursor) {
        using platform::desktop::Cursor;
        if (auto drawn = drawnCursor(cursor)) {
            SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
                drawn->pixels.data(), drawn->width, drawn->height, 32, drawn->width * 4, SDL_PIXELFORMAT_ARGB8888);
            if (surface == nullptr) return nullptr;
            SDL_Cursor* made = SDL_CreateColorCursor(surface, drawn->hotX, drawn->hotY);
            SDL_FreeSurface(surface);
            return made;
        }
        switch (cursor) {
            case Cursor::crosshair: return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_CROSSHAIR);
            case Cursor::resizeUpDown: return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENS);
            case Cursor::pointingHand: return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
            case Cursor::iBeam: return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_IBEAM);
            default: return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
        }
    }

    json ask(const json& request, int passed = -1) {
        auto answer = connection_.ask(request, passed);
        if (!answer) throw Fatal{answer.error().message};
        return *answer;
    }

    // Input the desktop refuses (a point off every display) is let go; a
    // desktop that went away ends the viewer.
    void send(const platform::desktop::SyntheticInput& input) {
        auto answer = connection_.ask(json{{"op", "input"}, {"input", input}});
        if (!answer && answer.error().gone) throw Fatal{answer.error().message};
    }

    void start() {
        useUtf8Characters();
        // The click that brings the window to the front is a click on the
        // desktop too, as on the desktop itself: left to SDL, one that comes
        // with the focus is dropped.
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        if (SDL_Init(SDL_INIT_VIDEO) != 0) throw Fatal{std::string("can't start SDL: ") + SDL_GetError()};
        sdlStarted_ = true;
        SDL_Rect room{0, 0, 1280, 800};
        SDL_GetDisplayUsableBounds(0, &room);
        auto [width, height] = initialWindowSize(picture_.area, room.w * 9 / 10, room.h * 9 / 10);
        std::string title = "Tarnhollow desktop — " + options_.socket;
        window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                   SDL_WINDOW_RESIZABLE);
        if (window_ == nullptr) throw Fatal{std::string("can't open a window: ") + SDL_GetError()};
        SDL_StartTextInput();
        dirty_ = true;
        redrawAll_ = true;
    }

    // The window's own pixels, which the viewer draws itself: no renderer
    // redraws the whole window for a small change.
    // The window system's own framebuffer (shared memory under X11), not
    // one SDL keeps as a texture: that would render and present the whole
    // window for every changed part.
    SDL_Surface* surface() {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        SDL_Surface* own = SDL_GetWindowSurface(window_);
        if (own == nullptr) throw Fatal{std::string("can't draw in the window: ") + SDL_GetError()};
        return own;
    }

    Placement placement() const {
        int width = 0, height = 0;
        SDL_GetWindowSizeInPixels(window_, &width, &height);
        return fitPicture(picture_, width, height);
    }

    // Draws window pixels from the picture; into the window's own pixels
    // when they are laid out as the picture's, else through a copy that SDL
    // converts.
    void drawRegion(SDL_Surface* target, const PixelArea& region) {
        static constexpr std::uint32_t backdrop = 0xFF181818;
        const ConstPixels picture{shared_ ? shared_->pixels() : nullptr, shared_ ? shared_->width() : 0,
                                  shared_ ? shared_->height() : 0, shared_ ? shared_->stride() : 0};
        const std::uint32_t format = target->format->format;
        if (format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888) {
            if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
            drawScaled(picture, placement(), {static_cast<std::uint8_t*>(target->pixels), target->w, target->h, target->pitch},
                       region, backdrop);
            if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
            return;
        }
        if (converted_ == nullptr || converted_->w != target->w || converted_->h != target->h) {
            SDL_FreeSurface(converted_);
            converted_ = SDL_CreateRGBSurfaceWithFormat(0, target->w, target->h, 32, SDL_PIXELFORMAT_ARGB8888);
            if (converted_ == nullptr) throw Fatal{std::string("can't draw in the window: ") + SDL_GetError()};
        }
        drawScaled(picture, placement(),
                   {static_cast<std::uint8_t*>(converted_->pixels), converted_->w, converted_->h, converted_->pitch},
                   region, backdrop);
        SDL_Rect rect{region.x, region.y, region.width, region.height};
        SDL_BlitSurface(converted_, &rect, target, &rect);
    }

    // Shows what changed of the picture or of the window: only the window
    // pixels the picture's changed parts reach, unless all of it is due
    // (a new window size, an exposure, a new buffer).
    void present() {
        if (!dirty_ && changed_.empty() && !redrawAll_) return;
        SDL_Surface* target = surface();
        if (target->w != drawnWidth_ || target->h != drawnHeight_) redrawAll_ = true;
        if (redrawAll_) {
            drawRegion(target, {0, 0, target->w, target->h});
            SDL_UpdateWindowSurface(window_);
        } else if (!changed_.empty()) {
            const ConstPixels picture{shared_->pixels(), shared_->width(), shared_->height(), shared_->stride()};
            std::vector<SDL_Rect> shown;
            for (const PixelArea& area : changed_) {
                const PixelArea region = windowAreaFor(area, picture, placement(), target->w, target->h);
                if (region.width <= 0) continue;
                drawRegion(target, region);
                shown.push_back({region.x, region.y, region.width, region.height});
            }
            if (!shown.empty()) SDL_UpdateWindowSurfaceRects(window_, shown.data(), int(shown.size()));
        } else {
            SDL_UpdateWindowSurface(window_);
        }
        drawnWidth_ = target->w;
        drawnHeight_ = target->h;
        changed_.clear();
        redrawAll_ = false;
        dirty_ = false;
    }

    void snapshot(const std::string& path) {
        redrawAll_ = true;
        present();
        SDL_Surface* target = surface();
        auto image = platform::graphics::Image::create(target->w, target->h);
        if (image.isEmpty() || SDL_ConvertPixels(target->w, target->h, target->format->format, target->pixels,
                                                 target->pitch, SDL_PIXELFORMAT_ARGB8888, image.data(),
                                                 image.stride()) != 0) {
            throw Fatal{std::string("can't read the window's pixels: ") + SDL_GetError()};
        }
        // The window's pixels are opaque whatever their fourth byte holds.
        for (int y = 0; y < image.pixelHeight(); ++y) {
            std::uint8_t* row = image.data() + std::size_t(y) * std::size_t(image.stride());
            for (int x = 0; x < image.pixelWidth(); ++x) row[std::size_t(x) * 4 + 3] = 0xFF;
        }
        if (auto written = image.writePNG(path); !written) throw Fatal{written.error()};
    }

    std::optional<platform::desktop::Point> toDesktop(double x, double y) const {
        return desktopPoint(picture_, placement(), x, y);
    }

    void pushClick(int x, int y) {
        SDL_Event event{};
        event.type = SDL_MOUSEBUTTONDOWN;
        event.button = SDL_MouseButtonEvent{
            SDL_MOUSEBUTTONDOWN, SDL_GetTicks(), SDL_GetWindowID(window_), 0, SDL_BUTTON_LEFT, SDL_PRESSED, 1, 0, x, y};
        SDL_PushEvent(&event);
        event.type = SDL_MOUSEBUTTONUP;
        event.button.type = SDL_MOUSEBUTTONUP;
        event.button.state = SDL_RELEASED;
        SDL_PushEvent(&event);
    }

    void sendPendingMove() {
        if (!pendingMove_) return;
        send({.kind = platform::desktop::SyntheticInput::Kind::move, .at = *pendingMove_});
        pendingMove_.reset();
    }

    // What came from the desktop unasked; the watch wakes the loop again
    // when more comes.
    void readSocket() {
        if (auto read = connection_.readWaiting(); !read) throw Fatal{read.error().message};
        watch_.rearm();
    }

    // True when the person closed the window.
    bool handle(const SDL_Event& event) {
        using Kind = platform::desktop::SyntheticInput::Kind;
        if (event.type == socketEvent_) {
            readSocket();
            return false;
        }
        switch (event.type) {
            case SDL_QUIT: return true;
            case SDL_WINDOWEVENT:
                // A new size or an exposure: all of the window is drawn again.
                if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                    event.window.event == SDL_WINDOWEVENT_RESIZED || event.window.event == SDL_WINDOWEVENT_SHOWN) {
                    redrawAll_ = true;
                }
                dirty_ = true;
                break;
            // Moves are sent once a turn of the loop, the last one of the
            // turn; with a button held the desktop takes them as a drag.
            case SDL_MOUSEMOTION:
                if (auto at = toDesktop(event.motion.x, event.motion.y)) {
                    pointer_ = *at;
                    pendingMove_ = *at;
                }
                break;
            case SDL_MOUSEBUTTONDOWN: {
                if (press_ || (event.button.button != SDL_BUTTON_LEFT && event.button.button != SDL_BUTTON_RIGHT)) {
                    break;
                }
                auto at = toDesktop(event.button.x, event.button.y);
                if (!at) break;
                sendPendingMove();
                pointer_ = *at;
                press_ = event.button.button;
                send({.kind = Kind::mouseDown,
                      .at = *at,
                      .right = event.button.button == SDL_BUTTON_RIGHT,
                      .count = std::clamp(int(event.button.clicks), 1, 3),
                      .modifiers = modifierFlagsFor(std::uint16_t(SDL_GetModState()))});
                break;
            }
            case SDL_MOUSEBUTTONUP: {
                if (press_ != event.button.button) break;
                press_.reset();
                sendPendingMove();
                // Let go outside the picture: where the pointer last was on it.
                auto at =
                    toDesktop(event.button.x, event.button.y).value_or(pointer_.value_or(platform::desktop::Point{}));
                send({.kind = Kind::mouseUp, .at = at, .right = event.button.button == SDL_BUTTON_RIGHT});
                break;
            }
            case SDL_MOUSEWHEEL: {
                if (!pointer_) break;
                const double flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
                platform::desktop::SyntheticInput input{.kind = Kind::scroll, .at = *pointer_};
                // The desktop's horizontal delta is positive towards the left.
                input.deltaX = -double(event.wheel.preciseX) * flip;
                input.deltaY = double(event.wheel.preciseY) * flip;
                sendPendingMove();
                send(input);
                break;
            }
            case SDL_KEYDOWN: {
                auto input = keyDownInput(event.key.keysym.scancode, event.key.keysym.sym, event.key.keysym.mod);
                if (!input) break;
                sendPendingMove();
                send(*input);
                break;
            }
            case SDL_TEXTINPUT:
                if ((modifierFlagsFor(std::uint16_t(SDL_GetModState())) & shortcutModifiers) != 0) break;
                sendPendingMove();
                send({.kind = Kind::type, .text = event.text.text});
                break;
            default: break;
        }
        return false;
    }

    Options options_;
    ScreenConnection connection_;
    std::unique_ptr<SharedPicture> shared_;
    ScreenPicture picture_;
    bool sdlStarted_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Surface* converted_ = nullptr;  // for a window whose pixels are laid out otherwise
    std::vector<PixelArea> changed_;     // parts of the picture drawn anew, not shown yet
    bool redrawAll_ = false;             // all of the window is to be drawn
    int drawnWidth_ = 0, drawnHeight_ = 0;
    bool dirty_ = false;   // the window is to be shown again
    bool wanted_ = false;  // the desktop said its screen may have changed
    std::uint32_t socketEvent_ = 0;
    // Last of the members: its thread ends before the connection closes.
    SocketWatch watch_;
    std::optional<platform::desktop::Point> pointer_;
    std::optional<platform::desktop::Point> pendingMove_;
    std::optional<std::uint8_t> press_;  // the button held down
    std::array<SDL_Cursor*, 7> cursors_{};  // by cursor, made when first shown
    platform::desktop::Cursor shownCursor_ = platform::desktop::Cursor::arrow;
};

}  // namespace

int runViewer(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    constexpr const char* usage =
        "usage: tarnhollow-desktop view [--socket PATH] [--frames N] [--snapshot FILE.png] [--click-at X Y]\n";
    if (std::ranges::any_of(arguments, [](const std::string& w) { return w == "--help" || w == "-h"; })) {
        out << usage
            << "  A live window onto the served desktop at PATH (or $" << platform::desktop::desktopSocketVariable
            << "), its pointer\n  and keys passed through to it (Super is Command, Alt is Option).\n";
        return 0;
    }
    Options options;
    try {
        options = parse(arguments);
    } catch (const UsageError& error) {
        err << "view: " << error.message << '\n' << usage;
        return 2;
    }
    auto connection = ScreenConnection::open(options.socket);
    if (!connection) {
        err << "view: " << connection.error() << '\n';
        return 1;
    }
    try {
        Viewer viewer(std::move(options), std::move(*connection));
        viewer.run();
    } catch (const Fatal& fatal) {
        err << "view: " << fatal.message << '\n';
        return 1;
    } catch (const json::exception& error) {
        err << "view: unreadable answer from the desktop: " << error.what() << '\n';
        return 1;
    }
    return 0;
}

}  // namespace tarnhollow::desktopviewer
