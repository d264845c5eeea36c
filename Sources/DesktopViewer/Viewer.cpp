#include "DesktopViewer/Viewer.h"

#include <SDL.h>
#include <fcntl.h>
#include <langinfo.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>

#include "DesktopViewer/ScreenConnection.h"
#include "DesktopViewer/ViewerMapping.h"
#include "Platform/Desktop/Desktop.h"
#include "Platform/Graphics/Image.h"

namespace tarnhollow::desktopviewer {

using nlohmann::json;

namespace {

constexpr auto frameInterval = std::chrono::milliseconds(33);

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

class Viewer {
public:
    Viewer(Options options, ScreenConnection connection)
        : options_(std::move(options)), connection_(std::move(connection)) {}

    ~Viewer() {
        if (texture_ != nullptr) SDL_DestroyTexture(texture_);
        if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
        if (window_ != nullptr) SDL_DestroyWindow(window_);
        if (sdlStarted_) SDL_Quit();
    }

    void run() {
        // The first picture tells the arrangement, and so the window's size.
        pollScreen();
        start();
        long frames = 0;
        bool quit = false;
        auto due = std::chrono::steady_clock::now();
        while (!quit) {
            SDL_Event event;
            for (;;) {
                auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
                if (left.count() <= 0) break;
                if (SDL_WaitEventTimeout(&event, int(left.count())) == 0) continue;
                quit = handle(event) || quit;
                while (!quit && SDL_PollEvent(&event)) quit = handle(event) || quit;
                if (quit) break;
            }
            due = std::chrono::steady_clock::now() + frameInterval;
            sendPendingMove();
            if (quit) break;
            if (pollScreen()) dirty_ = true;
            if (dirty_) present();
            ++frames;
            if (frames == 1 && options_.clickAt) pushClick(options_.clickAt->first, options_.clickAt->second);
            if (options_.frames && frames >= *options_.frames) break;
        }
        if (!options_.snapshot.empty()) snapshot(options_.snapshot);
    }

private:
    // Asks for the screen's picture; true when a new one was drawn.
    bool pollScreen() {
        json request{{"op", "screenFrame"}, {"scale", 1}};
        auto answer = ask(request);
        if (answer.value("needsBuffer", false)) {
            auto made = SharedPicture::make(answer.at("width").get<int>(), answer.at("height").get<int>());
            if (!made) throw Fatal{made.error()};
            shared_ = std::move(*made);
            request["buffer"] = {
                {"width", shared_->width()}, {"height", shared_->height()}, {"stride", shared_->stride()}};
            answer = ask(request, shared_->descriptor());
            if (texture_ != nullptr) {
                SDL_DestroyTexture(texture_);
                texture_ = nullptr;
            }
        }
        picture_.area = answer.at("area").get<platform::desktop::Rect>();
        picture_.pixelWidth = answer.at("width").get<int>();
        picture_.pixelHeight = answer.at("height").get<int>();
        if (!answer.value("drawn", false) || !shared_ || renderer_ == nullptr) return answer.value("drawn", false);
        if (texture_ == nullptr) {
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                         shared_->width(), shared_->height());
            if (texture_ == nullptr) throw Fatal{std::string("can't make the picture's texture: ") + SDL_GetError()};
        }
        SDL_UpdateTexture(texture_, nullptr, shared_->pixels(), shared_->stride());
        return true;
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
        if (SDL_Init(SDL_INIT_VIDEO) != 0) throw Fatal{std::string("can't start SDL: ") + SDL_GetError()};
        sdlStarted_ = true;
        SDL_Rect room{0, 0, 1280, 800};
        SDL_GetDisplayUsableBounds(0, &room);
        auto [width, height] = initialWindowSize(picture_.area, room.w * 9 / 10, room.h * 9 / 10);
        std::string title = "Tarnhollow desktop — " + options_.socket;
        window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                   SDL_WINDOW_RESIZABLE);
        if (window_ == nullptr) throw Fatal{std::string("can't open a window: ") + SDL_GetError()};
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
        // Without a real screen (the offscreen and dummy drivers) the software
        // renderer is the one that surely works.
        const char* driver = SDL_GetCurrentVideoDriver();
        const bool headless =
            driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
        renderer_ = SDL_CreateRenderer(window_, -1, headless ? SDL_RENDERER_SOFTWARE : 0);
        if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (renderer_ == nullptr) throw Fatal{std::string("can't draw in the window: ") + SDL_GetError()};
        SDL_StartTextInput();
        dirty_ = true;
        // The first picture was drawn before there was a texture to take it.
        if (shared_) {
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                         shared_->width(), shared_->height());
            if (texture_ == nullptr) throw Fatal{std::string("can't make the picture's texture: ") + SDL_GetError()};
            SDL_UpdateTexture(texture_, nullptr, shared_->pixels(), shared_->stride());
        }
    }

    Placement placement() const {
        int width = 0, height = 0;
        SDL_GetRendererOutputSize(renderer_, &width, &height);
        return fitPicture(picture_, width, height);
    }

    void draw() {
        SDL_SetRenderDrawColor(renderer_, 24, 24, 24, 255);
        SDL_RenderClear(renderer_);
        if (texture_ != nullptr) {
            Placement at = placement();
            SDL_FRect target{float(at.x), float(at.y), float(at.width), float(at.height)};
            SDL_RenderCopyF(renderer_, texture_, nullptr, &target);
        }
    }

    void present() {
        draw();
        SDL_RenderPresent(renderer_);
        dirty_ = false;
    }

    void snapshot(const std::string& path) {
        draw();
        int width = 0, height = 0;
        SDL_GetRendererOutputSize(renderer_, &width, &height);
        auto image = platform::graphics::Image::create(width, height);
        if (image.isEmpty() ||
            SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, image.data(), image.stride()) != 0) {
            throw Fatal{std::string("can't read the window's pixels: ") + SDL_GetError()};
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

    // True when the person closed the window.
    bool handle(const SDL_Event& event) {
        using Kind = platform::desktop::SyntheticInput::Kind;
        switch (event.type) {
            case SDL_QUIT: return true;
            case SDL_WINDOWEVENT: dirty_ = true; break;
            // Moves are sent once a turn, the last one of the turn; with a
            // button held the desktop takes them as a drag.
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
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    bool dirty_ = false;
    std::optional<platform::desktop::Point> pointer_;
    std::optional<platform::desktop::Point> pendingMove_;
    std::optional<std::uint8_t> press_;  // the button held down
};

}  // namespace

int runViewer(const std::vector<std::string>& arguments, std::ostream& err) {
    Options options;
    try {
        options = parse(arguments);
    } catch (const UsageError& error) {
        err << "view: " << error.message
            << "\nusage: tarnhollow-desktop view [--socket PATH] [--frames N] [--snapshot FILE.png] [--click-at X Y]\n";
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
