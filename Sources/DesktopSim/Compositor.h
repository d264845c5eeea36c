#pragma once
// Pictures of the simulated desktop: each display composed bottom-up by level
// and order at its scale. Apps the desktop simulates get windows drawn by the
// desktop itself (a title bar with the app's name and title, content in a
// colour of the app's own); a process's own windows show the pixels it gave
// (`setContent`), or plain black until it gives some (its backdrops and
// covers are borderless black windows).
//
// The wallpaper is the display's desktop picture when the model names one
// (filling the display, its proportions kept), else a plain gradient.
//
// Each window is painted only where it can be seen: what opaque windows in
// front of it hide is left out (its shadow's too), down to the pixel. The
// windows that draw alone are painted a strip of rows at a time, all of
// them in one strip before the next, so that the rows stay in the
// processor's cache while window after window paints over them; an own
// window whose materials' blurs are kept is painted with them, its shadow,
// blurs and pixels copied from their pictures.
//
// Under an own window's materials (`setMaterials`) the compositor blurs what
// lies behind the window, inside each region's rounded shape, and the
// window's pixels (which draw the material's tint) go over that. The blur is
// kept per window and display and made again only when what lies behind a
// region changes (a window below moves, changes or redraws there; the
// region or the window's frame changes), not when the window's own pixels
// do: a window that animates over a material redraws only its own pixels.
// It is kept when a picture is composed whole too, and a kept blur that is
// opaque hides what lies under its shape: nothing there is painted. The
// menu bar's pixels are kept alike while nothing under it changes, copied
// in rather than blurred and drawn again, and hide what lies under them.
//
// The compositor keeps the window contents; it reads everything else from the
// model at the moment it composes, so it never holds stale geometry. It also
// remembers how each window looked in a display's last picture, so that
// `updateDisplay` repaints only what changed since, and which parts of the
// picture its recent compositions repainted, so that a copy of it kept
// elsewhere (a viewer's) is brought up to date by copying only those.

#include <array>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "DesktopSim/BrowserPicture.h"
#include "DesktopSim/DesktopModel.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Effects.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/PixelPainter.h"
#include "Platform/Graphics/PixelRegion.h"
#include "Platform/Graphics/Text.h"

namespace tarnhollow::desktopsim {

namespace graphics = platform::graphics;

class Compositor {
public:
    // The scale displays are composed at unless a request says otherwise.
    static constexpr double defaultScale = 2;
    // The largest picture side, in pixels, the compositor will make.
    static constexpr int maximumSide = 16384;

    explicit Compositor(const DesktopModel& model) : model_(model) {}

    // Whether composition leaves out what opaque windows hide, pixel by
    // pixel, and shades drop shadows through their coverage (the default);
    // without, every window is painted whole and its shadow composited from
    // its picture, which draws the same picture more slowly.
    void setSkipsHidden(bool skips) { skipsHidden_ = skips; }
    // Whether composition paints bands of a display on the shared pool's
    // threads at once (the default); without, one thread paints it all,
    // which draws the same picture more slowly.
    void setConcurrent(bool concurrent) { concurrent_ = concurrent; }

    // A window's pixels, as its owner drew them: its frame's size at a whole
    // scale (1 to 4). Refused for an unknown window or any other size.
    std::expected<void, desktop::DesktopError> setContent(desktop::WindowNumber number, graphics::Image content);
    bool hasContent(desktop::WindowNumber number) const;
    // The owner redrew these parts of a window's pixels (points from its
    // top-left corner). Composition reads the pixels anew each time; this
    // tells `updateDisplay` where they may differ from its last picture.
    void damage(desktop::WindowNumber number, const std::vector<desktop::Rect>& parts);
    // Forgets the content of windows the model no longer has.
    void prune();

    // The picture is the display's own, drawn over at its next composition:
    // copy it to keep it longer. `composeDisplay` paints all of it;
    // `updateDisplay` gives the same picture but repaints only the parts that
    // changed since the display's last one: windows whose frame, level,
    // order, alpha, style, title, pixels, menu or app changed, and what
    // owners reported with `damage`.
    std::expected<graphics::Image, desktop::DesktopError> composeDisplay(desktop::DisplayID display,
                                                                         double scale = defaultScale);
    std::expected<graphics::Image, desktop::DesktopError> updateDisplay(desktop::DisplayID display,
                                                                        double scale = defaultScale);
    // The parts of a display's picture (in its pixels) that compositions
    // repainted after the one numbered `since`, up to the latest (numbered
    // `composition`; 0 before the first). Every composition that changes a
    // pixel counts, whoever asked for it. `whole` when they are no longer
    // known (too long ago, or a display never composed): all of the picture
    // is to be read again.
    struct Repainted {
        std::uint64_t composition = 0;
        bool whole = true;
        std::vector<graphics::PixelRect> parts;
    };
    Repainted repaintedSince(desktop::DisplayID display, std::uint64_t since) const;

    // How many blurs of what lies behind an own window's material regions
    // compositions have made: a blur kept from an earlier one is not counted.
    std::uint64_t backdropsBlurred() const { return backdropsBlurred_; }

    // One window alone, as it looks on screen (without what lies under it).
    std::expected<graphics::Image, desktop::DesktopError> captureWindow(desktop::WindowNumber number,
                                                                        double scale = defaultScale);

    // A window's picture scaled to fit within the given pixels (never
    // enlarged past the default scale), as PNG bytes.
    std::expected<std::vector<std::uint8_t>, desktop::DesktopError> windowPNG(desktop::WindowNumber number,
                                                                              int maxWidth, int maxHeight);

private:
    // Everything a window's picture is drawn from, read from the model once
    // per composition; equal looks draw equal pixels.
    struct Look {
        desktop::WindowNumber number = 0;
        desktop::Pid pid = 0;
        desktop::Level level = 0;
        desktop::Rect bounds;
        double alpha = 1;
        std::string title;
        desktop::WindowStyle style;
        std::uint64_t content = 0;  // the generation of the pixels it was given; 0 for none
        std::optional<desktop::OpenMenu> menu;
        std::optional<BrowserWindowPicture> browser;
        std::optional<Dialog> dialog;  // a prompt or settings window of the desktop's own
        std::uint64_t icons = 0;       // a dialog's: the apps' icons as they were (iconGeneration)
        std::vector<desktop::MaterialRegion> materials;  // an own window's, in its points
        bool simulated = false;  // an installed app's window the desktop draws
        std::string appName, bundleID;
        bool operator==(const Look&) const = default;
    };
    // What every picture of a display depends on beyond its windows.
    struct Scene {
        desktop::DesktopSettings settings;
        std::optional<std::string> front;  // the name in the menu bar
        std::vector<std::string> menus;    // the titles after it
        std::optional<std::size_t> openTitle;
        bool operator==(const Scene&) const = default;
    };
    struct AppFacts {
        bool simulated = false;
        std::string name, bundleID;
    };
    Look lookOf(const desktop::WindowInfo& window, std::map<desktop::Pid, AppFacts>& apps) const;
    // How every window reaching `area` (its shadow included) looks now,
    // front to back.
    std::vector<Look> looksReaching(const graphics::Rect& area) const;
    Scene sceneNow() const;
    std::expected<graphics::Image, desktop::DesktopError> compose(desktop::DisplayID display, double scale,
                                                                  bool onlyChanges);
    // The whole reach of a window's drawing on a picture, its shadow included.
    static graphics::Rect reachOf(const Look& look);
    // Whether it blurs all that lies under its frame each time it is drawn
    // (the desktop's own materials): the menu bar, menus and windows of no
    // pixels of their own with a material (under reduce transparency only
    // tinted, alike here). An own window's materials keep their blur
    // (`Behind`).
    static bool hasMaterial(const Look& look);
    // A material of the desktop's own drawing (the menu bar, menus,
    // dialogs): what lies below the frame, blurred and tinted, inside `shape`.
    void drawMaterial(graphics::Canvas& canvas, const graphics::Rect& frame, const graphics::Path& shape,
                      desktop::Material material, double alpha);
    // What the canvas holds under `frame`, blurred, at a quarter of its
    // scale (the blur removes the detail the reduction loses); empty when
    // the frame lies off the canvas.
    static graphics::Image blurBelow(graphics::Canvas& canvas, const graphics::Rect& frame);
    // An own window's material regions in desktop points, within its frame,
    // each with its shape; a window that names one whole-window material in
    // its style has one region of all its frame.
    struct Region {
        graphics::Rect frame;
        graphics::Path shape;
        double opacity = 1;
        // How far from each corner, along both edges, the shape leaves the
        // frame's rectangle.
        double cornerReach = 0;
    };
    static std::vector<Region> regionsOf(const Look& window);
    // The blur kept for an own window's materials on one display, and what
    // it was made from: the window's frame and regions, the scale, and how
    // every window behind them looked.
    struct Behind {
        double scale = 0;
        desktop::Rect bounds;
        std::vector<desktop::MaterialRegion> regions;
        std::vector<Look> below;
        std::vector<graphics::Image> patches;  // one per region of `regionsOf`
        std::vector<bool> opaque;              // whether each patch is opaque all over
        // Each patch as drawn over its region's frame, at the picture's
        // scale, to be copied rather than scaled each time it is drawn (none
        // where the frame lies between pixels).
        std::vector<graphics::Image> scaled;
        bool stale = true;  // made again from the canvas when next drawn
        bool seen = false;  // the window reached the display's last composition
    };
    void blurBehind(graphics::Canvas& canvas, const Look& window, Behind& behind);
    // A blurred patch drawn over `frame` at the canvas's scale, for the same
    // pixels a drawing of the patch there makes; empty where the frame does
    // not lie on whole pixels of the canvas or the patch is not a quarter
    // of its pixels along each side.
    static graphics::Image scaledUp(graphics::Canvas& canvas, const graphics::Image& patch, const graphics::Rect& frame);
    void drawBehind(graphics::Canvas& canvas, const Look& window, const Behind& behind, double alpha);

    // What a composition paints of a window: its pixels (of the picture) to
    // paint, or none for all its reach holds.
    struct Painted {
        const Look* look = nullptr;
        std::optional<graphics::PixelRegion> clip;
    };
    struct Visibility {
        std::vector<Painted> painted;  // front to back
        graphics::PixelRegion wallpaper;
        bool barPainted = false;  // the menu bar (`bar`) reaches pixels to paint
    };
    // Of the looks (front to back) reaching a picture of `area`, the part of
    // each that shows in the pixels to paint, once what opaque windows in
    // front of it hide is left out, and the part of the wallpaper that shows;
    // `behinds` holds each look's kept blur (none for most), `bar` the
    // primary display's menu bar, drawn at `menuBarLevel` (hiding all under
    // it when `barHides`: its kept pixels are opaque).
    Visibility visibility(const std::vector<Look>& looks, std::span<Behind* const> behinds,
                          const graphics::PixelRegion& toPaint, const graphics::Rect& area, double scale,
                          const graphics::Rect* bar, bool barHides, desktop::Level menuBarLevel) const;

    void drawMenuBar(graphics::Canvas& canvas, const desktop::Rect& display);
    // The desktop's own floating windows (menus, dialogs): shadow, menu
    // material and outline.
    void drawFloatingChrome(graphics::Canvas& canvas, const graphics::Rect& frame, double cornerRadius);
    void drawMenu(graphics::Canvas& canvas, const Look& window, const desktop::OpenMenu& menu);
    // The desktop's own prompt and settings window, in the look of its menus.
    void drawDialog(graphics::Canvas& canvas, const Look& window, const Dialog& dialog);
    void drawDialogElement(graphics::Canvas& canvas, const graphics::Rect& frame, const DialogElement& element);
    void drawStatusItem(graphics::Canvas& canvas, const Look& window);
    const graphics::TextLayout& text(const std::string& caption, const graphics::TextStyle& style, double room);
    // The drop shadow of a simulated app's window of a size, made once: a
    // picture of the shadow alone (the window's own area cut out), larger
    // than the window by `shadowMargin` on every side, and the part of it
    // that is not clear (in points of the picture).
    struct CastShadow {
        graphics::Image image;
        graphics::Rect inked;
        // Its alpha alone, to copy the shadow with when it is all black.
        std::optional<graphics::AlphaMask> mask;
    };
    // An own window's drop shadow as made for its size, scale and
    // materials: its picture, its alpha alone when it is all black, and
    // the parts of it (its pixels) that are not clear, without the
    // window's own area when the shadow is clear all over it.
    struct OwnShadow {
        double width = 0, height = 0, scale = 0;
        std::vector<desktop::MaterialRegion> materials;
        graphics::Image image;
        std::optional<graphics::AlphaMask> mask;
        std::vector<graphics::PixelRect> inked;
    };
    // The kept pictures a window's drawing reads, looked up (and made when
    // missing) before it is drawn, so that drawing changes nothing of the
    // compositor and bands of a display can be drawn on several threads.
    // The pointers hold until the caches are next trimmed.
    struct Prepared {
        const graphics::Image* content = nullptr;
        const OwnShadow* ownShadow = nullptr;
        const CastShadow* shadow = nullptr;
        bool shadowFromMask = false;  // copied through its mask (when it has one)
        const graphics::Image* frame = nullptr;
        const graphics::Image* title = nullptr;
        const graphics::Image* buttons = nullptr;
        // An own window's kept blur behind its materials; none when the
        // window is drawn alone (`captureWindow`), without what lies behind.
        Behind* behind = nullptr;
    };
    Prepared prepare(const Look& window, double scale);
    // Whether a window's drawing reads nothing but its own prepared pictures
    // and what lies under its own pixels (no material, which blurs its
    // surroundings, no layer of its own, no menu or status item), and its
    // frame lies on whole pixels at the scale: such windows are drawn in
    // bands, each band the same as if drawn whole.
    static bool drawsAlone(const Look& window, double scale);
    void drawWindow(graphics::Canvas& canvas, const Look& window, const Prepared& prepared);
    // Whether a simulated window that draws alone is drawn from its
    // prepared pictures, each on whole pixels: opaque, and large enough for
    // its frame to be sliced.
    static bool copiesWhole(const Look& window, double scale);
    // One step of copying such a window: a part of a kept picture
    // composited over pixels of the picture, a shadow shaded through its
    // mask, or a solid fill.
    struct CopyStep {
        enum class Kind : std::uint8_t { draw, shade, fill, fillPixel };
        Kind kind = Kind::draw;
        const graphics::Image* image = nullptr;
        const graphics::AlphaMask* mask = nullptr;
        graphics::PixelRect from, to;
        graphics::Color color;
        std::uint32_t pixel = 0;
    };
    // The steps copying such a window (appended to `steps`), in pixels of a
    // picture whose top-left pixel shows the desktop point `origin`: painted
    // in order, the same pixels as `drawWindow`. Worked out once per
    // composition and painted strip by strip.
    // The colours of the lines of a frame template's edge pieces, by
    // template, piece (its pixels) and direction, worked out when a window
    // is first copied from it and kept with the template (none for a piece
    // whose lines are not alike all along): every window of a colour and
    // scale is sliced from the same pieces.
    using EdgeLines = std::map<std::tuple<const graphics::Image*, int, int, int, int, bool>,
                               std::optional<std::vector<std::uint32_t>>>;
    static void planCopy(const Look& window, const Prepared& prepared, double scale, graphics::Point origin,
                         EdgeLines& edges, std::vector<CopyStep>& steps);
    // Whether an own window with pixels is copied alike from its prepared
    // pictures, without a canvas: at full alpha, on whole pixels, its
    // pixels and shadow the size they are drawn at, and each material's
    // blur kept from an earlier composition (none to make from what lies
    // below), drawn unscaled, at its region's full opacity, in a
    // rectangle. Such a window reads nothing of the picture but the pixels
    // under it, as those that draw alone, and is painted strip by strip
    // with them: its shadow, its blurs, then its pixels.
    static bool copiesOwn(const Look& window, const Prepared& prepared, double scale, bool reduceTransparency);
    static void planOwnCopy(const Look& window, const Prepared& prepared, double scale, graphics::Point origin,
                            bool reduceTransparency, std::vector<CopyStep>& steps);
    // The steps' pixels in rows `y0` to `y1` of the picture (the painter's
    // clip keeps to them) through a painter whose first row is the
    // picture's row `top`.
    static void paintCopy(graphics::PixelPainter& painter, std::span<const CopyStep> steps, int y0, int y1, int top);
    // Empties caches grown past their size; only between compositions, as
    // prepared pictures point into them.
    void trimCaches();
    const CastShadow& shadowFor(graphics::Size size, double scale);
    static void drawFrameOf(graphics::Canvas& canvas, const graphics::Rect& frame, const graphics::Color& body,
                            const graphics::Image& frameTemplate);
    // The drop shadow of an own window that asks for one, cast by its pixels
    // (and its materials' shapes), made when first needed and kept until the
    // window gets another buffer, size or materials, as the platform keeps a
    // window's shadow until it is told to compute it again.
    const OwnShadow& ownShadowFor(const Look& window, const graphics::Image& content, double scale);
    const graphics::Image& frameTemplate(const graphics::Color& body, double scale);
    // A simulated window's title, drawn once per text, room and scale into a
    // picture of its own with a clear margin around the text, to be
    // copied onto whole pixels: copying costs a fraction of laying glyphs,
    // and a picture may be drawn from several threads at once.
    const graphics::Image& caption(const std::string& text, double room, double scale);
    // The title bar's three buttons, drawn once per scale, to be copied to a
    // window's top-left corner.
    const graphics::Image& buttons(double scale);

    // The primary display's menu bar as last drawn: its pixels (at `at` in
    // the picture), whether they are all opaque, the scale, and how every
    // window under it looked.
    struct KeptBar {
        double scale = 0;
        std::vector<Look> under;
        graphics::Image pixels;
        graphics::PixelRect at;
        bool opaque = false;
    };
    static KeptBar keepBar(graphics::Image& picture, const graphics::Rect& bar, const graphics::Rect& area,
                           double scale, std::vector<Look> under);
    struct Frame {
        graphics::Image target;
        graphics::Image wallpaper;
        graphics::Rect area;
        std::optional<std::filesystem::path> picture;  // the desktop picture the wallpaper shows
        // What the picture shows: the windows reaching it, front to back.
        bool composed = false;
        Scene scene;
        std::vector<Look> seen;
        KeptBar bar;
        // Parts owners reported redrawn since, in desktop points, by window.
        std::vector<std::pair<desktop::WindowNumber, desktop::Rect>> damage;
        // The latest compositions that changed the picture, by number, with
        // the pixels each repainted (a fresh picture's whole area).
        std::uint64_t composition = 0;
        std::deque<std::pair<std::uint64_t, std::vector<graphics::PixelRect>>> repaints;
    };
    // How many compositions' repainted parts a display keeps.
    static constexpr std::size_t keptRepaints = 32;
    static void noteRepaint(Frame& kept, std::vector<graphics::PixelRect> parts);

    // One composition of a display: what its steps read and hand on.
    struct Composition {
        desktop::DisplayID id = 0;
        desktop::Rect bounds;  // the display's
        graphics::Rect area;   // the same, in the canvas's terms
        double scale = 0;
        bool primary = false;  // it shows the menu bar (`bar`), at `menuBarLevel`
        desktop::Level menuBarLevel = 0;
        graphics::Rect bar;
        std::vector<Look> looks;       // front to back
        std::vector<Behind*> behinds;  // each look's kept blur (none for most)
    };
    // The display as a grid of 8-point cells (whole pixels at whole scales,
    // so bands along them cut no pixel in two), marked where it is to be
    // painted again.
    struct DamageGrid {
        static constexpr double cell = 8;
        explicit DamageGrid(const graphics::Rect& area);
        graphics::Rect area;
        int columns = 0, rows = 0;
        std::vector<std::uint8_t> marked;  // row by row
        // The cells touching `r`: first and past the last column, then row.
        std::array<int, 4> cellsTouching(const graphics::Rect& r) const;
        void mark(const graphics::Rect& r);
        void markAll();
        bool any() const;
        bool anyTouching(const graphics::Rect& r) const;
        // The marked cells as the rectangles of pixels they cover in a
        // picture of the given size: runs along each row, rows of the same
        // run merged.
        std::vector<graphics::PixelRect> pixels(double scale, int pixelWidth, int pixelHeight) const;
    };

    // The steps of a composition, in their order.
    // The display named, at a scale it can be pictured at.
    std::expected<Composition, desktop::DesktopError> compositionOf(desktop::DisplayID display, double scale) const;
    // The display's kept frame, its picture and wallpaper made afresh when
    // the display's size, scale or desktop picture changed.
    Frame& keptFrame(const Composition& composition);
    // Marks where windows came, went, changed or changed places among the
    // others since the kept frame's picture, and what owners reported
    // redrawn.
    static void markChanges(const Frame& kept, const std::vector<Look>& looks, DamageGrid& damaged);
    // Spreads the damage under materials (a blur shows all it covers) and
    // keeps, or makes stale, the blurs behind own windows' materials (the
    // composition's `behinds`); true when what lies under the menu bar
    // changed.
    bool spreadBehindMaterials(Composition& composition, const Frame& kept, bool remade, DamageGrid& damaged);
    // The blur kept behind look `k`'s material `regions`, made stale (all of
    // its regions to be painted again, and what lies in front told) when
    // what it was made from changed.
    Behind& keptBlurBehind(const Composition& composition, std::size_t k, const std::vector<Region>& regions,
                           bool remade, std::vector<graphics::Rect>& changedBehind, DamageGrid& damaged);
    // The windows under the primary display's menu bar, whose looks its kept
    // pixels hold.
    static std::vector<Look> looksUnderBar(const Composition& composition);
    // Whether the menu bar's pixels are kept from the last picture (nothing
    // under it changed); if not, they are let go.
    static bool keepsBar(const Composition& composition, Frame& kept, bool barChanged,
                         const std::vector<Look>& underBar);
    // The pixels this composition paints (all of the picture when `whole`),
    // noted as its repaint in the kept frame, which now shows `scene`.
    static graphics::PixelRegion pixelsToPaint(Frame& kept, const Scene& scene, const DamageGrid& damaged, bool whole);
    // Paints what is visible into the kept frame's picture (CompositorBands.cpp).
    struct Bands;
    struct StripRun;
    void paintBands(const Composition& composition, Frame& kept, const Visibility& visible,
                    const graphics::PixelRegion& toPaint, bool barKept, std::vector<Look>& underBar);
    Bands bandsFor(const Composition& composition, Frame& kept, const graphics::PixelRegion& toPaint) const;
    static std::vector<const Painted*> paintingOrder(const Visibility& visible, desktop::Level menuBarLevel);
    Prepared preparedFor(const Composition& composition, const Look& look);
    std::vector<std::uint8_t> ownWindowsCopied(const Composition& composition, std::span<const Painted* const> order,
                                               bool pixelAligned);
    void paintOverAll(graphics::Canvas& canvas, const Composition& composition, Frame& kept, const Painted* step,
                      bool barKept, std::vector<Look>& underBar);
    void planStrips(const Composition& composition, std::span<const Painted* const> steps,
                    std::span<const std::uint8_t> copiedOwn, StripRun& run);
    void paintStrips(const Composition& composition, const Frame& kept, const StripRun& run, const Bands& bands,
                     const std::vector<graphics::PixelRect>* wallpaper);
    void paintBandInStrips(const Composition& composition, const Frame& kept, const StripRun& run, const Bands& bands,
                           std::size_t band, int count, int stripCells,
                           const std::vector<graphics::PixelRect>* wallpaper);
    // Lets go of the blurs kept for windows that no longer reach the display.
    void forgetBlursNotSeen(desktop::DisplayID display);
    struct Content {
        graphics::Image image;
        std::uint64_t generation = 0;
    };

    const DesktopModel& model_;
    bool skipsHidden_ = true;
    bool concurrent_ = true;
    std::map<desktop::DisplayID, Frame> frames_;
    std::map<desktop::WindowNumber, Content> contents_;
    std::uint64_t nextGeneration_ = 1;
    std::map<std::tuple<double, double, double>, CastShadow> shadows_;
    std::map<std::tuple<double, double, double, double>, graphics::Image> frameTemplates_;
    EdgeLines edgeLines_;  // emptied with the templates
    std::map<desktop::WindowNumber, OwnShadow> ownShadows_;
    // Laid-out captions by text, room, size, weight, colour, alignment and line limit.
    std::map<std::tuple<std::string, double, double, int, double, double, double, double, int, int>,
             graphics::TextLayout>
        titles_;
    std::map<std::tuple<std::string, double, double>, graphics::Image> captions_;
    std::map<double, graphics::Image> buttons_;
    IconPainter icons_;  // the apps' icons in the desktop's dialogs
    std::map<std::pair<desktop::DisplayID, desktop::WindowNumber>, Behind> behind_;
    std::uint64_t backdropsBlurred_ = 0;
};

}  // namespace tarnhollow::desktopsim
