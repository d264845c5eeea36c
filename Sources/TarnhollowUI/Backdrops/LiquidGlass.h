// The liquid glass: the renderer (the process-wide glass device with its
// two programs and the minutes textures), the two scenes that fill the
// programs' uniforms (the bubble and the panel), still pictures of a scene,
// a warm-up the backdrop host starts before the first frame is needed, and
// the views that put the glass on screen: `GlassLayer` chooses between the
// live glass (a frame loop of 20 to 30 frames a second, paused while its
// window cannot be seen, lowering its own resolution when frames are slow)
// and a still frame cached by key (previews, `FreezeGlassKey`, Reduce
// Motion). Without a glass device nothing is drawn and the covers paint
// their own still glass.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Foundation/Observation.h"
#include "Platform/Glass/GlassDevice.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/SessionScreen.h"
#include "TarnhollowUI/Backdrops/GlassPlan.h"
#include "TarnhollowUI/Theme/FreezeGlass.h"

namespace tarnhollow::ui {

// The cache key of a still frame: "panel-1.0", "bubble-25", "bubble-plain".
std::string frozenKey(GlassKind kind, std::optional<std::int64_t> minutes, double designScale);

class GlassRenderer;

// A texture owned by the glass device, deleted with its last holder.
using GlassTexture = std::shared_ptr<const platform::glass::GlassDevice::Handle>;

// The uniforms of the two programs for a target of w × h pixels.
struct BubbleFrame {
    float width = 0, height = 0, T = 0, scale = 0, yaw = 0, lodBase = 0;
    static BubbleFrame make(int width, int height, float time);
};
struct PanelFrame {
    float width = 0, height = 0, cx = 0, cy = 0, sx = 0, sy = 0, T = 0, dpr = 1, drift = 0;
    static PanelFrame make(int width, int height, float time, double designScale, double pixelsPerPoint,
                           bool drifting);
};

class GlassScene {
public:
    virtual ~GlassScene() = default;
    // One draw for a target of the size at the time, or none when the
    // scene cannot draw now (no program, no texture yet).
    virtual std::optional<platform::glass::GlassDevice::Draw> encode(GlassRenderer& renderer, int width, int height,
                                                                     float time) = 0;
    virtual bool isOpaque() const = 0;
    virtual void pixelsPerPointChanged(double pixelsPerPoint) { (void)pixelsPerPoint; }
};

class BubbleScene final : public GlassScene {
public:
    BubbleScene(std::optional<std::int64_t> minutes, bool buildsTextInBackground)
        : minutes(minutes), buildsTextInBackground(buildsTextInBackground) {}
    std::optional<platform::glass::GlassDevice::Draw> encode(GlassRenderer& renderer, int width, int height,
                                                             float time) override;
    bool isOpaque() const override { return false; }

    std::optional<std::int64_t> minutes;
    bool buildsTextInBackground;
    GlassTexture text;  // the last minutes texture obtained, kept until a newer one is ready
};

class PanelScene final : public GlassScene {
public:
    PanelScene(double designScale, double pixelsPerPoint, bool drifting)
        : designScale(designScale), pixelsPerPoint(pixelsPerPoint), drifting(drifting) {}
    std::optional<platform::glass::GlassDevice::Draw> encode(GlassRenderer& renderer, int width, int height,
                                                             float time) override;
    bool isOpaque() const override { return true; }
    void pixelsPerPointChanged(double p) override { pixelsPerPoint = p; }

    double designScale;
    double pixelsPerPoint;
    bool drifting;
};

class GlassRenderer : public std::enable_shared_from_this<GlassRenderer> {
public:
    // The shared renderer, made on first use from any thread; none without a
    // usable glass device or when the programs do not compile.
    static std::shared_ptr<GlassRenderer> shared();
    // Whether the shared renderer can be had; asks for it only the first
    // time (a released one is not made again to answer).
    static bool available();
    // Lets go of the shared renderer: its device (context, driver threads,
    // textures) goes once no glass view or job holds it any more, and the
    // next use makes a new one. One given by `setShared` stays.
    static void release();
    // The shared renderer if one is alive, never made here.
    static std::shared_ptr<GlassRenderer> current();
    // Makes the shared renderer on the shared pool unless there is one.
    static void warmUp();
    // Whether the shared renderer runs (or last ran) on a software rasteriser.
    static bool software();
    // A renderer on the given device (none when it cannot be set up).
    static std::shared_ptr<GlassRenderer> make(std::unique_ptr<platform::glass::GlassDevice> device);
    // Replaces the shared renderer (tests; none forces the painted covers).
    static void setShared(std::shared_ptr<GlassRenderer> renderer);

    platform::glass::GlassDevice& device() { return *device_; }
    std::optional<platform::glass::GlassDevice::Handle> pipeline(GlassKind kind);
    const GlassTexture& noText() const { return noText_; }
    // The minutes texture, built now when missing; queues the minute before.
    GlassTexture text(std::int64_t minutes);
    // The texture when ready; otherwise starts its build (once) and gives none.
    GlassTexture textInBackground(std::int64_t minutes);
    // The minutes cached, oldest first (at most two).
    std::vector<std::int64_t> cachedMinutes() const;
    // A still picture of the scene; blocks until the device is done.
    std::optional<platform::graphics::Image> render(GlassScene& scene, int width, int height, float time);

    static void prewarm(const core::BackdropProps& props);
    static void prewarm(GlassKind kind, std::optional<std::int64_t> minutes);
    // The 1024 × 1024 picture of the minutes and their label.
    static platform::graphics::Image textPixels(std::int64_t minutes);

private:
    explicit GlassRenderer(std::unique_ptr<platform::glass::GlassDevice> device);
    GlassTexture build(std::int64_t minutes);
    void publish(std::int64_t minutes, GlassTexture texture);
    GlassTexture cached(std::int64_t minutes) const;

    std::shared_ptr<platform::glass::GlassDevice> device_;
    GlassTexture noText_;
    std::mutex pipelineLock_;
    std::optional<platform::glass::GlassDevice::Handle> bubble_, panel_;
    mutable std::mutex textLock_;
    std::vector<std::pair<std::int64_t, GlassTexture>> texts_;
    std::set<std::int64_t> building_;
};

// The density the glass renders at: the display's, capped at 1.3 (bubble)
// or 1.5 (panel) pixels per design point.
double glassPixelsPerPoint(GlassKind kind, std::optional<double> designScale, double displayScale);

// Still frames by key and pixel size, four at most, oldest out first.
struct FrozenFrames {
    static std::optional<platform::graphics::Image> frame(const std::string& key,
                                                          const std::function<std::optional<platform::graphics::Image>()>& render);
    static std::vector<std::string> keys();
    static void clear();
};

// The live glass's frame loop: ticks at up to 30 frames a second on the
// main loop while visible, advances its animation clock by at most 0.1 s a
// frame, renders one frame at a time away from the main thread, and lowers
// its quality by 15 % after each 30 frames averaging over 10 ms (down to
// half, never up again). A frame is also held back until the processor
// time the last one took is at most `processorShare` of the time since it
// began: on a fast GPU that changes nothing, on a software rasteriser (a
// whole display's frame can take a core for a fifth of a second) the glass
// moves at fewer frames a second instead of taking several cores.
class GlassLoop : public std::enable_shared_from_this<GlassLoop> {
public:
    // Prepares one frame on the main thread; the job it gives draws it
    // away from the main thread. No job: nothing to draw now.
    using Job = std::function<std::optional<platform::graphics::Image>()>;
    using Render = std::function<Job(int width, int height, float time)>;
    using Offload = std::function<void(std::function<void()>)>;
    // The processor time the process has used, in seconds (any thread).
    using Meter = std::function<double()>;

    static constexpr double processorShare = 0.08;

    static std::shared_ptr<GlassLoop> make(Render render, Offload offload = {}, Meter meter = {});
    ~GlassLoop();

    void setBounds(platform::views::Size points);
    void setPixelsPerPoint(double p);
    void setVisible(bool visible);
    void stop();
    // Starts at the lowest quality, as a software rasteriser needs: every
    // pixel it is spared counts, and slow frames would take minutes to step
    // it down.
    void startAtLowestQuality();

    // Called by the loop's timer: the main loop's time in seconds.
    void tick(double timestamp);
    void adapt(double gpuMilliseconds);

    // The last frame rendered (observed).
    std::optional<platform::graphics::Image> frame() const { return frame_.get(); }
    double quality() const { return quality_; }
    float elapsed() const { return elapsed_; }
    std::pair<int, int> drawableSize() const { return drawable_; }
    std::uint64_t framesDrawn() const { return drawn_; }
    bool running() const { return timer_.active(); }
    // Called by the per-frame pixels-per-point change (the panel scene).
    std::function<void(double)> onDensity;

private:
    GlassLoop(Render render, Offload offload, Meter meter)
        : render_(std::move(render)), offload_(std::move(offload)), meter_(std::move(meter)) {}
    void syncPause();
    void updateDrawableSize();
    void draw(double timestamp);

    Render render_;
    Offload offload_;
    Meter meter_;
    double heldUntil_ = 0;  // the main loop's time before which no frame begins
    platform::dispatch::SourceHandle timer_;
    platform::views::Size bounds_;
    double pixelsPerPoint_ = 1;
    double quality_ = 1;
    bool visible_ = false;
    bool stopped_ = false;
    float elapsed_ = 0;
    double lastTimestamp_ = 0;
    std::pair<int, int> drawable_{1, 1};
    double averageGPUMilliseconds_ = 0;
    int framesSinceAdjust_ = 0;
    bool inFlight_ = false;
    bool counted_ = false;  // counted among the running loops (a release waits for them)
    std::uint64_t drawn_ = 0;
    std::mutex gpuLock_;
    std::optional<double> gpuLatest_;
    platform::foundation::ObservedValue<std::optional<platform::graphics::Image>> frame_;
};

struct GlassLayer final : platform::views::ComponentOf<GlassLayer> {
    struct Input {
        GlassKind kind = GlassKind::bubble;
        std::optional<std::int64_t> minutes;
        std::optional<double> designScale;
    };
    explicit GlassLayer(Input input) : input(input) {}
    Input input;
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
