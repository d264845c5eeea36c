/*
 * Draws a glass bubble or panel into images and shows them as views, either moving or still. A
 * renderer shared by the process owns the compiled programs and a small cache of minute textures,
 * and a scene turns a size and a time into a draw for it. The live path ticks on the main run
 * loop, draws on a background queue by default and posts the picture back, lowering its resolution
 * when frames are slow. The still path draws once at time 0 and keeps the picture under a key.
 * Where no renderer can be had, the layer is an empty view.
 */
#include "TarnhollowUI/Backdrops/LiquidGlass.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include "Platform/Dispatch/Queue.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Text.h"
#include "Platform/Views/DisplayOptions.h"
#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Backdrops/LiquidGlassShaders.h"
#include "TarnhollowUI/Panels/UILog.h"

namespace tarnhollow::ui {

namespace dispatch = platform::dispatch;
namespace graphics = platform::graphics;
using platform::glass::GlassDevice;
using namespace platform::views;

namespace {

// The minute shown and the one built for it to come: a countdown never shows
// a minute again, and each mipmapped texture holds 5.3 MiB (four kept a
// session growing by 11 MiB over its first minutes, for minutes gone by).
constexpr std::size_t glassTextCacheSize = 2;
// Still pictures kept at once; the one added first goes first, however recently it was used.
constexpr std::size_t frozenCacheSize = 4;
// The text picture is 1024 pixels across and stands for 3 scene units, about 341.33 pixels each.
// `BubbleFrame::make` uses the same ratio for its mip level, so the two must change together.
constexpr double textTexelsPerUnit = 1024.0 / 3.0;
// The floor for `adapt`, and the starting quality when the renderer runs in software.
constexpr double lowestGlassQuality = 0.5;

// The shared renderer is held from its first use until it is released
// (at rest); after that it lives on while anything still holds it, and the
// next use makes a new one. Whether a device could be had is known from
// the first attempt on, so answering it never makes one again.
struct SharedGlass {
    // Guards every field below. It is not recursive, so code holding it must not call `shared()`.
    std::mutex lock;
    bool made = false;   // asked for at least once
    bool works = false;  // the last renderer made was one
    bool given = false;  // set by `setShared`: kept as given, never released
    bool software = false;   // the last renderer made ran on the software rasteriser
    bool warming = false;    // a renderer is being made away from the main thread
    std::shared_ptr<GlassRenderer> renderer;
    std::weak_ptr<GlassRenderer> alive;
};

// Loops that are visible and not stopped, across the process. While it is above zero, `release`
// leaves the shared renderer in place.
std::atomic<int> runningGlassLoops{0};

SharedGlass& sharedGlass() {
    static SharedGlass shared;
    return shared;
}

// The deleter holds the device weakly, so a texture may outlive its device: the handle is then
// just dropped, with no call into a device that is gone.
GlassTexture ownedTexture(const std::shared_ptr<GlassDevice>& device, GlassDevice::Handle handle) {
    std::weak_ptr<GlassDevice> weak = device;
    return GlassTexture(new GlassDevice::Handle(handle), [weak](const GlassDevice::Handle* h) {
        if (auto alive = weak.lock()) alive->deleteTexture(*h);
        delete h;
    });
}

// The shortest text that reads back as the same double, with a fraction.
std::string shortestDecimal(double v) {
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
    std::string text(buffer, end);
    // A whole number gets a fraction, so 2 becomes "2.0", while 0.5 and forms with an exponent
    // stay as they are.
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

std::vector<std::pair<std::string, graphics::Image>>& frozenCache() {
    static std::vector<std::pair<std::string, graphics::Image>> cache;
    return cache;
}

}  // namespace

// A panel's key depends on its design scale and a bubble's on its minute, such as "bubble-25" or
// "bubble-plain". `FrozenGlass` adds the pixel size, so a resized glass gets a picture of its own.
std::string frozenKey(GlassKind kind, std::optional<std::int64_t> minutes, double designScale) {
    if (kind == GlassKind::panel) return "panel-" + shortestDecimal(designScale);
    return "bubble-" + (minutes ? std::to_string(*minutes) : std::string("plain"));
}

// ---- Frames and scenes ------------------------------------------------------------------

BubbleFrame BubbleFrame::make(int width, int height, float time) {
    BubbleFrame f;
    f.width = float(width);
    f.height = float(height);
    f.T = (3 + time) * 0.726f;
    // Pixels per scene unit, taken from the shorter side so the bubble fits either way round: 680
    // by 580 gives 580 * 0.8 / 2.15, about 215.8.
    f.scale = float(std::min(width, height)) * 0.8f / 2.15f;
    f.yaw = time * 0.04f;
    // How far the text picture is shrunk, in mip levels: at 215.8 pixels per unit, log2(341.33 /
    // 215.8) is about 0.66. Text drawn at or above its own size would give a negative level, so it
    // is held at 0.
    const float lod = std::log2(341.33334f / f.scale);
    f.lodBase = std::isnan(lod) || lod < 0 ? 0 : lod;
    return f;
}

PanelFrame PanelFrame::make(int width, int height, float time, double designScale, double pixelsPerPoint,
                            bool drifting) {
    // Design units to pixels. All lengths here are scaled by it, so the panel keeps its place in
    // the design: at 1 and a width of 1440 its centre is at 720 + 360 = 1080.
    const double s = designScale * pixelsPerPoint;
    PanelFrame f;
    f.width = float(width);
    f.height = float(height);
    f.cx = float(width / 2.0 + 360 * s);
    f.cy = float(height / 2.0);
    f.sx = float(440 * s);
    f.sy = float(520 * s);
    f.T = time + 3;
    f.dpr = float(s);
    f.drift = drifting ? 1 : 0;
    return f;
}

// Gives no draw until a first texture exists. After that the scene keeps its last texture and goes
// on showing the old minute while the next one is being built.
std::optional<GlassDevice::Draw> BubbleScene::encode(GlassRenderer& renderer, int width, int height, float time) {
    const auto program = renderer.pipeline(GlassKind::bubble);
    if (!program) return std::nullopt;
    // Without minutes the blank texture stands in, so the same program serves a bubble with no
    // number.
    GlassTexture obtained = !minutes                ? renderer.noText()
                            : buildsTextInBackground ? renderer.textInBackground(*minutes)
                                                     : renderer.text(*minutes);
    if (obtained) text = obtained;
    if (!text) return std::nullopt;
    const auto f = BubbleFrame::make(width, height, time);
    return GlassDevice::Draw{.program = *program,
                             .uniforms = {{"R", {f.width, f.height}},
                                          {"T", {f.T}},
                                          {"scale", {f.scale}},
                                          {"yaw", {f.yaw}},
                                          {"lodBase", {f.lodBase}}},
                             .texture = *text,
                             .width = width,
                             .height = height};
}

std::optional<GlassDevice::Draw> PanelScene::encode(GlassRenderer& renderer, int width, int height, float time) {
    const auto program = renderer.pipeline(GlassKind::panel);
    if (!program) return std::nullopt;
    const auto f = PanelFrame::make(width, height, time, designScale, pixelsPerPoint, drifting);
    return GlassDevice::Draw{.program = *program,
                             .uniforms = {{"R", {f.width, f.height}},
                                          {"C", {f.cx, f.cy}},
                                          {"S", {f.sx, f.sy}},
                                          {"T", {f.T}},
                                          {"dpr", {f.dpr}},
                                          {"drift", {f.drift}}},
                             .width = width,
                             .height = height};
}

// ---- The renderer -----------------------------------------------------------------------

std::shared_ptr<GlassRenderer> GlassRenderer::shared() {
    // The lock is held while the renderer is made, so callers arriving together wait and then
    // share one instead of making several.
    auto& shared = sharedGlass();
    std::lock_guard lock(shared.lock);
    // A renderer given through `setShared` is final, even a null one: nothing is made in its
    // place.
    if (shared.renderer || shared.given) return shared.renderer;
    // After `release`, a renderer that something still holds is taken back, with its textures,
    // rather than doubled.
    if (auto alive = shared.alive.lock()) return shared.renderer = alive;
    // A failed first attempt is remembered, so later calls return null at once.
    if (shared.made && !shared.works) return nullptr;
    shared.made = true;
    // Setting this variable to "off" counts as having no device, which leads down the same path as
    // a real failure.
    const char* wanted = std::getenv("TARNHOLLOW_GLASS");
    if (!(wanted && std::string_view(wanted) == "off")) shared.renderer = make(GlassDevice::make());
    shared.works = shared.renderer != nullptr;
    shared.software = shared.renderer && shared.renderer->device().isSoftware();
    shared.alive = shared.renderer;
    uiLog().info(shared.renderer ? "glass: " + shared.renderer->device().name()
                                 : std::string("glass: no device, the covers paint their own"));
    return shared.renderer;
}

// Answers from memory after the first attempt, so it stays true after `release`. Before that it
// makes the renderer on the calling thread; the inner scope ends first because `shared()` takes
// the same lock.
bool GlassRenderer::available() {
    {
        auto& shared = sharedGlass();
        std::lock_guard lock(shared.lock);
        if (shared.given) return shared.renderer != nullptr;
        if (shared.made) return shared.works;
    }
    return shared() != nullptr;
}

// Never makes a renderer, so a frame tick can call it without stalling on compilation. Null means
// the caller may ask for `warmUp` and try again later.
std::shared_ptr<GlassRenderer> GlassRenderer::current() {
    auto& shared = sharedGlass();
    std::lock_guard lock(shared.lock);
    if (shared.renderer || shared.given) return shared.renderer;
    return shared.renderer = shared.alive.lock();
}

void GlassRenderer::warmUp() {
    {
        auto& shared = sharedGlass();
        std::lock_guard lock(shared.lock);
        // Skips the work if it is under way, already done, settled by `setShared`, or known to
        // fail. The flag is set under the same lock as the check, so two callers cannot both queue
        // a job.
        if (shared.warming || shared.renderer || shared.given || (shared.made && !shared.works)) return;
        shared.warming = true;
    }
    dispatch::globalPool().async([] {
        (void)shared();
        auto& shared = sharedGlass();
        std::lock_guard lock(shared.lock);
        shared.warming = false;
    });
}

bool GlassRenderer::software() {
    auto& shared = sharedGlass();
    std::lock_guard lock(shared.lock);
    // With the renderer released, the answer is the one remembered from the last renderer.
    return shared.renderer ? shared.renderer->device().isSoftware() : shared.software;
}

void GlassRenderer::release() {
    auto& shared = sharedGlass();
    std::lock_guard lock(shared.lock);
    // A live glass on screen goes on with the renderer it draws with.
    if (shared.given || runningGlassLoops.load() > 0) return;
    // Drops only the shared hold. Jobs still drawing keep the renderer alive, and the weak pointer
    // can find it until they finish.
    shared.renderer.reset();
}

void GlassRenderer::setShared(std::shared_ptr<GlassRenderer> renderer) {
    auto& shared = sharedGlass();
    std::lock_guard lock(shared.lock);
    shared.made = true;
    shared.given = true;
    shared.works = renderer != nullptr;
    shared.software = renderer && renderer->device().isSoftware();
    shared.alive = renderer;
    // The move comes last because the lines above still read the argument.
    shared.renderer = std::move(renderer);
}

// Returns a renderer only when complete: both programs compiled and the blank texture made. Any
// failure gives null, so users need not check for half-built ones.
std::shared_ptr<GlassRenderer> GlassRenderer::make(std::unique_ptr<GlassDevice> device) {
    if (!device || !device->available()) return nullptr;
    auto renderer = std::shared_ptr<GlassRenderer>(new GlassRenderer(std::move(device)));
    auto bubble = renderer->device_->compile(GlassShaders::vertexSource(), GlassShaders::bubbleSource());
    auto panel = renderer->device_->compile(GlassShaders::vertexSource(), GlassShaders::panelSource());
    if (!bubble || !panel) {
        // When both programs fail, the bubble's error is the one logged.
        uiLog().error("glass: the programs did not compile: " + (bubble ? panel.error() : bubble.error()));
        return nullptr;
    }
    renderer->bubble_ = *bubble;
    renderer->panel_ = *panel;
    // A blank single pixel, bound when a bubble has no minutes to show.
    auto clear = renderer->device_->makeTexture(graphics::Image::create(1, 1), false);
    if (!clear) return nullptr;
    renderer->noText_ = ownedTexture(renderer->device_, *clear);
    return renderer;
}

GlassRenderer::GlassRenderer(std::unique_ptr<GlassDevice> device) : device_(std::move(device)) {}

std::optional<GlassDevice::Handle> GlassRenderer::pipeline(GlassKind kind) {
    std::lock_guard lock(pipelineLock_);
    return kind == GlassKind::bubble ? bubble_ : panel_;
}

// The caller gets its own hold, so the texture stays valid even if the cache drops it a moment
// later.
GlassTexture GlassRenderer::cached(std::int64_t minutes) const {
    std::lock_guard lock(textLock_);
    for (const auto& [m, texture] : texts_)
        if (m == minutes) return texture;
    return nullptr;
}

std::vector<std::int64_t> GlassRenderer::cachedMinutes() const {
    std::lock_guard lock(textLock_);
    std::vector<std::int64_t> out;
    for (const auto& entry : texts_) out.push_back(entry.first);
    return out;
}

// Draws the text and uploads it without holding the cache lock, so readers are not kept waiting.
// Null means the upload failed.
GlassTexture GlassRenderer::build(std::int64_t minutes) {
    auto made = device_->makeTexture(textPixels(minutes), true);
    return made ? ownedTexture(device_, *made) : nullptr;
}

void GlassRenderer::publish(std::int64_t minutes, GlassTexture texture) {
    // Textures that leave the cache are let go once the lock is released:
    // freeing one takes the device's lock and works in the driver, which
    // readers of the cache must not wait for, and the device's lock is
    // never taken under the cache's, so the two have no order to break.
    std::vector<GlassTexture> leaving;
    // Declared after `leaving`, the lock is destroyed before it. Swapping the two declarations
    // would free the textures with the lock held.
    std::lock_guard lock(textLock_);
    // Cleared for a failed build too; otherwise the minute would count as being built for good and
    // never be tried again.
    building_.erase(minutes);
    if (!texture) return;
    // A minute can be built twice, since `text` does not mark what it builds. The newer texture
    // replaces the older and moves to the back of the queue.
    auto same = std::find_if(texts_.begin(), texts_.end(), [&](const auto& entry) { return entry.first == minutes; });
    if (same != texts_.end()) {
        leaving.push_back(std::move(same->second));
        texts_.erase(same);
    }
    texts_.emplace_back(minutes, std::move(texture));
    // Oldest entry out first: with 25 and 24 held, adding 23 drops 25.
    while (texts_.size() > glassTextCacheSize) {
        leaving.push_back(std::move(texts_.front().second));
        texts_.erase(texts_.begin());
    }
}

// Builds a missing texture on the calling thread, then queues the next minute of the countdown:
// `text(25)` returns 25 and starts 24. At 1 there is no further minute to prepare.
GlassTexture GlassRenderer::text(std::int64_t minutes) {
    auto texture = cached(minutes);
    if (!texture) {
        texture = build(minutes);
        if (texture) publish(minutes, texture);
    }
    if (minutes > 1) textInBackground(minutes - 1);
    return texture;
}

// Returns null both when it starts a build and when one is already running, so callers ask again
// on a later frame. Unlike `text`, it does not queue the minute after.
GlassTexture GlassRenderer::textInBackground(std::int64_t minutes) {
    if (auto texture = cached(minutes)) return texture;
    {
        std::lock_guard lock(textLock_);
        // Inserting into the set is both the check and the claim, so frames asking for the same
        // minute many times a second queue one job.
        if (!building_.insert(minutes).second) return nullptr;
    }
    // The job does not keep the renderer alive: if it is released before the job runs, the build
    // is skipped.
    std::weak_ptr<GlassRenderer> weak = weak_from_this();
    dispatch::globalPool().async([weak, minutes] {
        auto self = weak.lock();
        if (!self) return;
        self->publish(minutes, self->build(minutes));
    });
    return nullptr;
}

// Draws on the calling thread and waits for the picture. An empty size, a scene with nothing to
// draw and a failed draw all give no image.
std::optional<graphics::Image> GlassRenderer::render(GlassScene& scene, int width, int height, float time) {
    if (width <= 0 || height <= 0) return std::nullopt;
    const auto draw = scene.encode(*this, width, height, time);
    if (!draw) return std::nullopt;
    auto image = device_->draw(*draw, scene.isOpaque());
    if (!image) return std::nullopt;
    return *image;
}

void GlassRenderer::prewarm(const core::BackdropProps& props) {
    if (props.kind == core::BackdropKind::liquid) {
        // The lower bound of 1 covers a session with no time left, so no texture is built for
        // minute 0.
        prewarm(GlassKind::bubble, std::max<std::int64_t>(1, std::int64_t(std::ceil(props.remaining / 60))));
    } else if (props.kind == core::BackdropKind::chronoGlass) {
        prewarm(GlassKind::panel, std::nullopt);
    }
}

// Works in the pool because making the renderer, compiling and building text are slow. Going
// through `text` also queues the following minute.
void GlassRenderer::prewarm(GlassKind kind, std::optional<std::int64_t> minutes) {
    dispatch::globalPool().async([kind, minutes] {
        auto renderer = shared();
        if (!renderer) return;
        (void)renderer->pipeline(kind);
        if (minutes) (void)renderer->text(*minutes);
    });
}

// Paints the number with its caption below into a square picture. Sizes are in scene units, and a
// single factor shrinks both lines together, so their proportions hold.
graphics::Image GlassRenderer::textPixels(std::int64_t minutes) {
    struct Line {
        std::string text;
        double size;
        graphics::Weight weight;
        double spacing;
        graphics::Color color;
    };
    const std::array<Line, 2> lines{{
        {std::to_string(minutes), 0.6, graphics::Weight::medium, 0, graphics::Color::white()},
        {platform::foundation::text::uppercased(core::Copy::minLeft), 0.095, graphics::Weight::semibold, 0.34,
         graphics::Color::rgb8(205, 214, 255)},
    }};
    // Measures at size 100 and scales down, as the width grows in step with the size. The tracking
    // is scaled the same way, so it counts towards the fit.
    const auto widthAt100 = [](const Line& line) {
        graphics::TextStyle style{.font = graphics::Font::system(100, line.weight), .tracking = line.spacing * 100};
        return graphics::TextLayout::make(line.text, style).size().width / 100 * line.size;
    };
    const double widest = std::max({0.0, widthAt100(lines[0]), widthAt100(lines[1])});
    const double height = 1.12 * (0.6 + 0.095);
    // Starts at 1, so text is only ever shrunk. A widest line of 1.5 units gives 1.2 / 1.5 = 0.8;
    // the height, 1.12 * 0.695 = 0.778, is within 1.04 and does not limit these two lines.
    double fit = 1;
    if (widest > 0.001) fit = std::min(fit, 1.2 / widest);
    if (height > 0.001) fit = std::min(fit, 1.04 / height);
    return graphics::render({1024, 1024}, 1, [&](graphics::Canvas& canvas) {
        // Slots stacked from the top, the block centred on the picture (y down here).
        double top = 512 - height * fit * textTexelsPerUnit / 2;
        for (const auto& line : lines) {
            const double slot = 1.12 * line.size * fit * textTexelsPerUnit;
            const double px = line.size * fit * textTexelsPerUnit;
            graphics::TextStyle style{.font = graphics::Font::system(px, line.weight),
                                      .color = line.color,
                                      .tracking = line.spacing * px};
            const auto layout = graphics::TextLayout::make(line.text, style);
            const auto size = layout.size();
            // One letter space is taken off the width, so the gap after the last letter does not
            // pull the line off centre.
            canvas.drawText(layout, {512 - (size.width - line.spacing * px) / 2, top + (slot - size.height) / 2});
            top += slot;
        }
    });
}

// Limits the pixels drawn per design unit, since glass costs by the pixel. A panel at scale 1 on a
// display of 2 gets min(2, 1.5) = 1.5; a bubble at scale 0.5 may have 1.3 / 0.5 = 2.6 and so keeps
// 2.
double glassPixelsPerPoint(GlassKind kind, std::optional<double> designScale, double displayScale) {
    if (!designScale) return displayScale;
    const double cap = kind == GlassKind::panel ? 1.5 : 1.3;
    // A scale near zero would make the quotient huge or infinite, so from 0.01 down the limit
    // stays at 100 times the cap.
    const double limit = *designScale <= 0.01 ? cap * 100 : cap / *designScale;
    return std::min(displayScale, limit);
}

// ---- Still frames -----------------------------------------------------------------------

std::optional<graphics::Image> FrozenFrames::frame(const std::string& key,
                                                   const std::function<std::optional<graphics::Image>()>& render) {
    auto& cache = frozenCache();
    for (const auto& [k, image] : cache)
        if (k == key) return image;
    auto made = render();
    // A failed render is not stored, so the next request for the key tries again.
    if (!made) return std::nullopt;
    cache.emplace_back(key, *made);
    while (cache.size() > frozenCacheSize) cache.erase(cache.begin());
    return made;
}

std::vector<std::string> FrozenFrames::keys() {
    std::vector<std::string> out;
    for (const auto& entry : frozenCache()) out.push_back(entry.first);
    return out;
}

void FrozenFrames::clear() { frozenCache().clear(); }

// ---- The frame loop ---------------------------------------------------------------------

std::shared_ptr<GlassLoop> GlassLoop::make(Render render, Offload offload, Meter meter) {
    // Callers may pass their own queue and clock; when empty, these defaults are the shared pool
    // and the processor time of the whole process, which includes the other threads at work
    // meanwhile.
    if (!offload) offload = [](std::function<void()> work) { dispatch::globalPool().async(std::move(work)); };
    if (!meter) {
        meter = [] {
            timespec now{};
            ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
            return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
        };
    }
    return std::shared_ptr<GlassLoop>(new GlassLoop(std::move(render), std::move(offload), std::move(meter)));
}

void GlassLoop::startAtLowestQuality() {
    quality_ = lowestGlassQuality;
    updateDrawableSize();
}

GlassLoop::~GlassLoop() {
    timer_.cancel();
    // Takes back this loop's count if it was still running; otherwise `release` would be blocked
    // for the rest of the process.
    if (counted_) runningGlassLoops.fetch_sub(1);
}

void GlassLoop::setBounds(Size points) {
    if (points == bounds_) return;
    bounds_ = points;
    updateDrawableSize();
}

void GlassLoop::setPixelsPerPoint(double p) {
    if (p == pixelsPerPoint_) return;
    pixelsPerPoint_ = p;
    updateDrawableSize();
}

void GlassLoop::setVisible(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    syncPause();
}

// Stopping outranks visibility: a later `setVisible(true)` does not start the timer again, as
// running needs both conditions.
void GlassLoop::stop() {
    stopped_ = true;
    syncPause();
}

void GlassLoop::syncPause() {
    const bool run = visible_ && !stopped_;
    // The count moves only when the state changes, so repeated calls cannot count one loop twice.
    if (run != counted_) {
        counted_ = run;
        runningGlassLoops.fetch_add(run ? 1 : -1);
    }
    if (!run) {
        timer_.cancel();
        return;
    }
    if (timer_.active()) return;
    // Every resume starts without a previous frame, so it adds no time.
    lastTimestamp_ = 0;
    // The timer holds the loop weakly; a strong hold would make a cycle, as the loop owns the
    // timer.
    std::weak_ptr<GlassLoop> weak = weak_from_this();
    timer_ = dispatch::RunLoop::main().every(1.0 / 30, 1.0 / 60, [weak] {
        if (auto self = weak.lock()) self->tick(double(dispatch::RunLoop::main().now()) / 1e9);
    });
}

void GlassLoop::tick(double timestamp) {
    // Zero marks the first tick after a resume, which adds nothing. A step is capped at 0.1 s, so
    // after a 2 s stall the animation moves on by 0.1 s instead of jumping.
    if (lastTimestamp_ > 0) elapsed_ += float(std::min(timestamp - lastTimestamp_, 0.1));
    lastTimestamp_ = timestamp;
    draw(timestamp);
}

void GlassLoop::draw(double timestamp) {
    std::optional<double> measured;
    {
        std::lock_guard lock(gpuLock_);
        measured = gpuLatest_;
        gpuLatest_.reset();
    }
    // Comes before the size is read, so a drop in quality already applies to this frame.
    if (measured) adapt(*measured);
    const auto [width, height] = drawable_;
    // One frame at a time: a frame still being drawn skips this tick.
    if (width <= 0 || height <= 0 || inFlight_ || timestamp < heldUntil_) return;
    // Prepares the frame on this thread and returns the slow part as a job. An empty job leaves
    // `inFlight_` false, so the next tick simply tries again.
    auto job = render_(width, height, elapsed_);
    if (!job) return;
    inFlight_ = true;
    std::weak_ptr<GlassLoop> weak = weak_from_this();
    // The job captures the loop weakly and copies what else it needs, so the loop may be destroyed
    // while a frame is being drawn.
    offload_([weak, job = std::move(job), meter = meter_, timestamp] {
        const auto began = std::chrono::steady_clock::now();
        const double processorBefore = meter();
        auto picture = job();
        const double spent = std::max(0.0, meter() - processorBefore);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
        if (auto self = weak.lock()) {
            std::lock_guard lock(self->gpuLock_);
            self->gpuLatest_ = ms;
        }
        // The loop's other state is changed back on the main run loop, which is why only the
        // measured time needs a lock.
        dispatch::RunLoop::main().post([weak, picture = std::move(picture), spent, timestamp]() mutable {
            auto self = weak.lock();
            if (!self) return;
            // Cleared before the picture is checked: a failed draw that left it set would stop the
            // loop from ever drawing again.
            self->inFlight_ = false;
            // Rests in proportion to the processor time used, counted from the tick that began the
            // frame. With a share of 0.25, 0.02 s spent would hold the next frame back for 0.08 s.
            self->heldUntil_ = timestamp + spent / processorShare;
            if (!picture) return;
            ++self->drawn_;
            self->frame_.set(std::move(picture));
        });
    });
}

void GlassLoop::adapt(double gpuMilliseconds) {
    // Zero means no average yet, so the first sample counts in full. After that a sample weighs a
    // tenth: an average of 10 ms and a frame of 20 ms give 11 ms.
    averageGPUMilliseconds_ =
        averageGPUMilliseconds_ == 0 ? gpuMilliseconds : 0.1 * gpuMilliseconds + 0.9 * averageGPUMilliseconds_;
    ++framesSinceAdjust_;
    // Needs at least 30 frames since the last change, so the new size is judged on its own frames.
    // Quality only goes down here: 1, 0.85, 0.72, 0.61, 0.52, then 0.5.
    if (framesSinceAdjust_ >= 30 && averageGPUMilliseconds_ > 10 && quality_ > lowestGlassQuality) {
        framesSinceAdjust_ = 0;
        averageGPUMilliseconds_ = 0;
        quality_ = std::max(quality_ * 0.85, lowestGlassQuality);
        updateDrawableSize();
    }
}

void GlassLoop::updateDrawableSize() {
    const double s = pixelsPerPoint_ * quality_;
    // At least one pixel each way, even for empty bounds. Bounds of 680 by 580 at 2 pixels per
    // point and quality 0.5 give 680 by 580 pixels.
    drawable_ = {std::max(1, int(std::lround(bounds_.width * s))), std::max(1, int(std::lround(bounds_.height * s)))};
    // The scene is told the density with quality included, so lengths it computes in pixels shrink
    // along with the picture.
    if (onDensity) onDensity(s);
}

// ---- Views ------------------------------------------------------------------------------

namespace {

View glassPicture(const graphics::Image& picture, double pixelsPerPoint) {
    return RasterImage(picture.withScale(pixelsPerPoint)).resizable().interpolation(true);
}

// Kept in the view's state, so the animation's time and quality survive each rebuild of the view.
struct LiveGlassParts {
    std::shared_ptr<GlassScene> scene;
    std::shared_ptr<GlassLoop> loop;
};

// The loop holds no renderer between frames: one let go at rest goes once
// no frame is being drawn, and a loop drawing again finds the next one (made
// away from the main thread; the last frame stays on screen meanwhile),
// whose textures it takes afresh.
std::shared_ptr<GlassLoop> makeGlassLoop(const std::shared_ptr<GlassScene>& scene) {
    // Shared by all calls of the closure to remember the last renderer; being weak, it does not
    // keep a released one alive.
    auto drewWith = std::make_shared<std::weak_ptr<GlassRenderer>>();
    auto loop = GlassLoop::make([scene, drewWith](int width, int height, float time) -> std::function<
                                                                                      std::optional<graphics::Image>()> {
        auto renderer = GlassRenderer::current();
        if (!renderer) {
            GlassRenderer::warmUp();
            return {};
        }
        // A texture belongs to the device that made it, so a kept one must not be bound through a
        // new renderer.
        if (drewWith->lock() != renderer) {
            if (auto bubble = std::dynamic_pointer_cast<BubbleScene>(scene)) bubble->text = nullptr;
            *drewWith = renderer;
        }
        auto draw = scene->encode(*renderer, width, height, time);
        if (!draw) return {};
        const bool opaque = scene->isOpaque();
        // The texture the draw binds stays alive with the scene's hold on it.
        GlassTexture keep = std::dynamic_pointer_cast<BubbleScene>(scene) ? std::static_pointer_cast<BubbleScene>(scene)->text
                                                                          : nullptr;
        // The job holds the renderer strongly, so its device stays alive until the draw is done,
        // even if it is released meanwhile.
        return [renderer, draw = *draw, opaque, keep]() -> std::optional<graphics::Image> {
            auto picture = renderer->device().draw(draw, opaque);
            if (!picture) return std::nullopt;
            return *picture;
        };
    });
    loop->onDensity = [scene](double s) { scene->pixelsPerPointChanged(s); };
    return loop;
}

struct LiveGlass final : ComponentOf<LiveGlass> {
    struct Input {
        GlassKind kind;
        std::optional<std::int64_t> minutes;
        double designScale;
        double pixelsPerPoint;
    };
    explicit LiveGlass(Input input) : input(input) {}
    Input input;
    View body() const override {
        if (!GlassRenderer::available()) return View();
        const auto parts = state<std::shared_ptr<LiveGlassParts>>(std::make_shared<LiveGlassParts>());
        auto& made = **parts;
        // Made on the first pass only. Later passes hand the new inputs to the existing scene and
        // loop below.
        if (!made.loop) {
            if (input.kind == GlassKind::panel) {
                made.scene = std::make_shared<PanelScene>(input.designScale, input.pixelsPerPoint, true);
            } else {
                made.scene = std::make_shared<BubbleScene>(input.minutes, true);
            }
            made.loop = makeGlassLoop(made.scene);
            if (GlassRenderer::software()) made.loop->startAtLowestQuality();
        }
        // Sets the minute the next frame asks for; the scene itself is kept.
        if (auto bubble = std::dynamic_pointer_cast<BubbleScene>(made.scene)) bubble->minutes = input.minutes;
        // The panel follows the display's current design scale, also after
        // a display change.
        if (auto panel = std::dynamic_pointer_cast<PanelScene>(made.scene)) panel->designScale = input.designScale;
        auto loop = made.loop;
        loop->setPixelsPerPoint(input.pixelsPerPoint);
        loop->setVisible(environment().windowVisible);
        const auto picture = loop->frame();
        // The picture has fewer pixels at reduced quality, so its scale must include the quality
        // to keep its size in points.
        const double density = input.pixelsPerPoint * loop->quality();
        return GeometryReader([loop, picture, density](const GeometryProxy& g) {
                   loop->setBounds(g.size);
                   return picture ? glassPicture(*picture, density) : View();
               })
            .onDisappear([loop] { loop->stop(); });
    }
};

struct FrozenGlass final : ComponentOf<FrozenGlass> {
    struct Input {
        std::shared_ptr<GlassScene> scene;
        double pixelsPerPoint;
        std::string key;
    };
    explicit FrozenGlass(Input input) : input(std::move(input)) {}
    Input input;
    View body() const override {
        const Input in = input;
        return GeometryReader([in](const GeometryProxy& g) {
            auto renderer = GlassRenderer::shared();
            if (!renderer) return View();
            const int w = int(std::lround(g.size.width * in.pixelsPerPoint));
            const int h = int(std::lround(g.size.height * in.pixelsPerPoint));
            // The pixel size is part of the key, so "bubble-25" at 680 by 580 becomes
            // "bubble-25-680x580" and is not reused at another size.
            const std::string key = in.key + "-" + std::to_string(w) + "x" + std::to_string(h);
            // Time is fixed at 0, so a given key gives the same moment of the animation. The scene
            // is drawn only if the key is not cached.
            auto picture = FrozenFrames::frame(key, [&] { return renderer->render(*in.scene, w, h, 0); });
            return picture ? glassPicture(*picture, in.pixelsPerPoint) : View();
        });
    }
};

}  // namespace

// Chooses between the moving and the still glass, fills the space offered, and stays out of the
// way of clicks and accessibility.
View GlassLayer::body() const {
    if (!GlassRenderer::available()) return View();
    const auto& env = environment();
    const double p = glassPixelsPerPoint(input.kind, input.designScale, env.displayScale);
    const double scale = input.designScale.value_or(1);
    // Any one of these is enough to freeze the glass: the environment's own key, its reduced
    // motion setting, or the display options.
    const bool still = env.get<FreezeGlassKey>() || env.reduceMotion || DisplayOptions::shared().reduceMotion();
    View glass;
    if (still) {
        std::shared_ptr<GlassScene> scene;
        if (input.kind == GlassKind::panel) {
            scene = std::make_shared<PanelScene>(scale, p, false);
        } else {
            scene = std::make_shared<BubbleScene>(input.minutes, false);
        }
        glass = FrozenGlass({.scene = scene, .pixelsPerPoint = p, .key = frozenKey(input.kind, input.minutes, scale)});
    } else {
        glass = LiveGlass({.kind = input.kind, .minutes = input.minutes, .designScale = scale, .pixelsPerPoint = p});
    }
    return glass.frame({.maxWidth = infinity, .maxHeight = infinity}).allowsHitTesting(false).accessibilityHidden();
}

}  // namespace tarnhollow::ui
