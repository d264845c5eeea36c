// The compositor's frame of each display and the course of a composition:
// the pixels owners give their windows and the parts they report redrawn,
// the picture, wallpaper and menu-bar pixels each display keeps between
// compositions with the parts its recent compositions repainted, what a
// composition reads of the model (each window's look), and `compose` as its
// steps, whose damage and visibility are in CompositorDamage.cpp, painting
// in CompositorBands.cpp, windows in CompositorWindows.cpp, materials in
// CompositorMaterials.cpp and the desktop's menus and dialogs in
// CompositorMenus.cpp. One window alone is pictured here too.
#include "DesktopSim/Compositor.h"
#include "DesktopSim/CompositorParts.h"

#include "DesktopSim/BrowserPicture.h"
#include "DesktopSim/DisplayPicture.h"

#include <cmath>

#include <cairo.h>

#include "Platform/Desktop/WindowLevels.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/PictureDecoder.h"
#include "Platform/Graphics/PixelRegion.h"

namespace tarnhollow::desktopsim {

using namespace compositorparts;

namespace {

using graphics::Canvas;
using graphics::Color;

// trimCaches() empties the shadow cache once it holds this many.
constexpr std::size_t shadowCacheSize = 64;

// The gradient runs diagonally, from the area's origin to its opposite corner, so its colours
// stretch with the display's shape.
void drawWallpaper(Canvas& canvas, const graphics::Rect& area) {
    canvas.fill(area, graphics::LinearGradient{graphics::Gradient::evenly(
                                                   {Color::hex(0x2B4C7E), Color::hex(0x567EBB), Color::hex(0xC7A7D8)}),
                                               area.origin(),
                                               {area.maxX(), area.maxY()}});
}

// A display's desktop picture over the plain wallpaper, filling the display
// while keeping its proportions (what overflows is cut), decoded at the size
// it is shown at. A picture that cannot be read leaves the plain wallpaper;
// the file is checked again as it is read (it was checked when the scenario
// was, but the name may stand for something else by now, a pipe that would
// block the desktop for one).
void drawDisplayPicture(Canvas& canvas, const std::filesystem::path& file, const graphics::Rect& area, double scale) {
    auto bytes = graphics::PictureDecoder::readFile(file, DisplayPicture::maximumBytes);
    if (!bytes) return;
    auto header = graphics::PictureDecoder::readHeader(*bytes);
    if (!header) return;
    // The larger of the two ratios covers both sides. A 2880×1920 picture on a 1440×900 display
    // gives 0.5 and 0.46875, so 0.5 is taken: the picture is shown at 1440×960 and 30 points are
    // cut at the top and at the bottom.
    const double fill = std::max(area.width / double(header->width), area.height / double(header->height));
    // The longer side in pixels as shown: 2880 × 0.5 at scale 2 is 2880. Decoding is capped at the
    // compositor's largest side, however far the picture overflows the display.
    const double longest = std::ceil(double(std::max(header->width, header->height)) * fill * scale);
    auto picture = graphics::PictureDecoder::decode(*bytes, int(std::min(longest, double(Compositor::maximumSide))));
    if (!picture) return;
    const double width = double(header->width) * fill, height = double(header->height) * fill;
    canvas.save();
    canvas.clip(area);
    canvas.drawImage(*picture, graphics::Rect::make(area.minX() + (area.width - width) / 2,
                                                    area.minY() + (area.height - height) / 2, width, height));
    canvas.restore();
}

}  // namespace

// Takes an owner's pixels for a window if they match its present size at a whole scale from 1 to
// 4. A refusal leaves the content given before in place.
std::expected<void, desktop::DesktopError> Compositor::setContent(desktop::WindowNumber number,
                                                                  graphics::Image content) {
    std::vector<desktop::WindowInfo> all = model_.windows({false, false});
    auto found = std::ranges::find(all, number, &desktop::WindowInfo::number);
    if (found == all.end()) return std::unexpected(desktop::DesktopError{"no window " + std::to_string(number)});
    if (content.isEmpty()) return std::unexpected(desktop::DesktopError{"empty window content"});
    // A fractional frame's pixels are its size at the scale, rounded to the
    // nearest pixel or up (as the app's own pictures round).
    const auto fits = [](int pixels, double points) {
        // A side of 100.3 points may come as 100 or 101 pixels at scale 1, and as 201 at scale 2.
        // The small subtraction keeps a product a hair above a whole number from being rounded up
        // to the next.
        return pixels == int(std::lround(points)) || pixels == int(std::ceil(points - 1e-9));
    };
    // The smallest scale that fits is taken, and both sides must fit at the same one.
    for (int scale = 1; scale <= 4; ++scale) {
        if (fits(content.pixelWidth(), found->bounds.width * scale) &&
            fits(content.pixelHeight(), found->bounds.height * scale)) {
            // lookOf() copies the generation into the window's look, so new pixels of the same
            // size still make a different look. There 0 means that the window has no content, so
            // real content must not carry it.
            contents_[number] = Content{content.withScale(scale), nextGeneration_++};
            ownShadows_.erase(number);
            return {};
        }
    }
    return std::unexpected(desktop::DesktopError{
        "content of " + std::to_string(content.pixelWidth()) + "×" + std::to_string(content.pixelHeight()) +
        " pixels does not fit window " + std::to_string(number) + " at any scale"});
}

bool Compositor::hasContent(desktop::WindowNumber number) const { return contents_.contains(number); }

// Parts come in the window's own coordinates and are kept in the desktop's, for each display that
// has a frame, whether or not the window reaches it. Without a frame there is no earlier picture
// to bring up to date, and an unknown window is ignored.
void Compositor::damage(desktop::WindowNumber number, const std::vector<desktop::Rect>& parts) {
    if (parts.empty() || frames_.empty()) return;
    std::vector<desktop::WindowInfo> all = model_.windows({false, false});
    auto found = std::ranges::find(all, number, &desktop::WindowInfo::number);
    if (found == all.end()) return;
    const graphics::Rect frame = found->bounds;
    for (auto& [id, kept] : frames_) {
        for (const desktop::Rect& part : parts) {
            // A part at (10, 20) of 50×50 in a 40×100 window at (100, 200) becomes (110, 220) of
            // 30×50: what lies outside the window is cut off, and a part wholly outside is
            // dropped.
            graphics::Rect r = part.offsetBy(frame.minX(), frame.minY()).intersection(frame);
            if (!r.isEmpty()) kept.damage.emplace_back(number, desktop::Rect{r.minX(), r.minY(), r.width, r.height});
        }
        // Many small parts are kept as the one rectangle around each
        // window's.
        if (kept.damage.size() > 64) {
            // From the 65th part on, the list shrinks to one entry per window. That may repaint
            // more than was reported, but never less.
            std::map<desktop::WindowNumber, desktop::Rect> around;
            for (const auto& [owner, r] : kept.damage) {
                auto [at, first] = around.emplace(owner, r);
                if (!first) at->second = at->second.unionWith(r);
            }
            kept.damage.assign(around.begin(), around.end());
        }
    }
}

// Called before a picture is begun. A cache that has reached its limit is emptied whole, with no
// record of which entries were used last; the edge lines go together with the frame templates.
void Compositor::trimCaches() {
    if (shadows_.size() >= shadowCacheSize) shadows_.clear();
    if (frameTemplates_.size() >= 64) {
        frameTemplates_.clear();
        edgeLines_.clear();
    }
    if (titles_.size() >= 1024) titles_.clear();
    if (captions_.size() >= 512) captions_.clear();
}

// Drops what is kept for windows that no longer exist. The contents go first, because the other
// two are checked against them and not against the model.
void Compositor::prune() {
    std::erase_if(contents_, [&](const auto& entry) { return !model_.windowExists(entry.first); });
    std::erase_if(ownShadows_, [&](const auto& entry) { return !contents_.contains(entry.first); });
    std::erase_if(behind_, [&](const auto& entry) { return !contents_.contains(entry.first.second); });
}

// Collects from the model what a window's picture depends on, so that two looks can be compared to
// tell whether it must be drawn again. It returns as soon as the kind of window is settled, which
// leaves the remaining fields at their defaults. `apps` is shared over one pass, so that the
// windows of one process look up its app once.
Compositor::Look Compositor::lookOf(const desktop::WindowInfo& window, std::map<desktop::Pid, AppFacts>& apps) const {
    Look look{.number = window.number,
              .pid = window.pid,
              .level = window.level,
              .bounds = window.bounds,
              .alpha = window.alpha,
              .title = window.title,
              .style = model_.style(window.number).value_or(desktop::WindowStyle{})};
    auto content = contents_.find(window.number);
    if (content != contents_.end()) {
        look.content = content->second.generation;
        look.materials = model_.materials(window.number);
    }
    if (look.style.kind == desktop::WindowKind::menu) {
        // A window of the menu kind gets the model's open menu only if that menu is its own;
        // otherwise the field stays empty.
        if (auto menu = model_.openMenu(); menu && menu->window == window.number) look.menu = std::move(menu);
        return look;
    }
    if (window.pid == model_.systemPid()) {
        look.dialog = model_.dialog(window.number);
        if (look.dialog) {
            // Puts the icons' generation into the dialog's look, so the look differs once that
            // number moves.
            look.icons = model_.iconGeneration();
            return look;
        }
    }
    // What follows is only for windows the desktop itself has to fill: no status item, no pixels
    // from an owner and no material.
    if (look.style.kind == desktop::WindowKind::statusItem || look.content != 0 ||
        look.style.material != desktop::Material::none) {
        return look;
    }
    auto facts = apps.find(window.pid);
    if (facts == apps.end()) {
        // A process without an app or a bundle id keeps these defaults, and they are stored as
        // well, so it is not asked about again in this pass.
        AppFacts found;
        if (std::optional<desktop::RunningApp> app = model_.app(window.pid); app && app->bundleID) {
            // An app counts as simulated when the model has its bundle id installed.
            found.simulated = model_.installed(*app->bundleID).has_value();
            found.bundleID = *app->bundleID;
            found.name = app->name.value_or(*app->bundleID);
        }
        facts = apps.emplace(window.pid, std::move(found)).first;
    }
    look.simulated = facts->second.simulated;
    if (!look.simulated) return look;
    look.appName = facts->second.name;
    look.bundleID = facts->second.bundleID;
    look.browser = browserWindowPicture(model_, window.number);
    return look;
}

std::vector<Compositor::Look> Compositor::looksReaching(const graphics::Rect& area) const {
    std::map<desktop::Pid, AppFacts> apps;
    std::vector<Look> looks;
    for (const desktop::WindowInfo& window : model_.windows({true, false})) {
        // The window is widened by the shadow's margin, since one that lies just outside the area
        // can still cast its shadow into it. The model's order of windows is kept.
        if (window.bounds.insetBy(-shadowMargin, -shadowMargin).intersects(area)) {
            looks.push_back(lookOf(window, apps));
        }
    }
    return looks;
}

// What the picture shows besides its windows. compose() compares it with the scene of the last
// picture, and any difference there repaints the whole display. The front app goes by its name,
// else its bundle id, else an empty string.
Compositor::Scene Compositor::sceneNow() const {
    Scene scene{model_.settings(), std::nullopt};
    if (auto front = model_.frontmost()) scene.front = front->name.value_or(front->bundleID.value_or(""));
    for (const auto& title : model_.menuBarTitles()) scene.menus.push_back(title.title);
    scene.openTitle = model_.openMenuBarTitle();
    return scene;
}

// Numbers rise by one with each recorded composition, and only the oldest records are dropped, so
// the kept ones have no gaps. repaintedSince() relies on that.
void Compositor::noteRepaint(Frame& kept, std::vector<graphics::PixelRect> parts) {
    kept.repaints.emplace_back(++kept.composition, std::move(parts));
    while (kept.repaints.size() > keptRepaints) kept.repaints.pop_front();
}

// Tells a caller who holds the picture numbered `since` which pixels have been repainted after it.
// The parts of several compositions are put one after another, so they may overlap. A display
// without a frame gives the default answer.
Compositor::Repainted Compositor::repaintedSince(desktop::DisplayID display, std::uint64_t since) const {
    auto found = frames_.find(display);
    if (found == frames_.end()) return {};
    const Frame& kept = found->second;
    Repainted repainted{.composition = kept.composition, .whole = false, .parts = {}};
    if (since == kept.composition) return repainted;
    // Known only when every composition after `since` is still kept.
    if (since > kept.composition || kept.repaints.empty() || kept.repaints.front().first > since + 1) {
        // With compositions 5 to 8 kept, `since` 4 gets the parts of all four, while `since` 3
        // would need number 5's predecessor and gets the whole picture. So does a number higher
        // than the latest, which this frame never gave out.
        repainted.whole = true;
        return repainted;
    }
    for (const auto& [composition, parts] : kept.repaints) {
        if (composition > since) repainted.parts.insert(repainted.parts.end(), parts.begin(), parts.end());
    }
    return repainted;
}

// Paints all of the display again, even when nothing changed since its last picture.
std::expected<graphics::Image, desktop::DesktopError> Compositor::composeDisplay(desktop::DisplayID id, double scale) {
    return compose(id, scale, false);
}

// Paints only what changed. When nothing did, the kept picture comes back and no new composition
// is recorded.
std::expected<graphics::Image, desktop::DesktopError> Compositor::updateDisplay(desktop::DisplayID id, double scale) {
    return compose(id, scale, true);
}

// Copies the bar's pixels out of a finished picture, together with the looks that lay under it, by
// which keepsBar() later judges whether they still hold. A bar that has no pixels in the picture
// gives an empty KeptBar, which keepsBar() takes as nothing kept.
Compositor::KeptBar Compositor::keepBar(graphics::Image& picture, const graphics::Rect& bar, const graphics::Rect& area,
                                        double scale, std::vector<Look> under) {
    graphics::PixelRect at = pixelsTouched(bar, area, scale);
    at.x = std::max(at.x, 0);
    at.y = std::max(at.y, 0);
    at.width = std::min(at.width, picture.pixelWidth() - at.x);
    at.height = std::min(at.height, picture.pixelHeight() - at.y);
    if (at.width <= 0 || at.height <= 0) return {};
    graphics::Image pixels = graphics::Image::create(at.width, at.height, scale);
    copyPixels(picture, at, pixels, 0, 0);
    // Found once here and kept: compose() passes it on to visibility() so that windows need not be
    // painted beneath an opaque bar.
    const bool opaque = isOpaque(pixels);
    return KeptBar{.scale = scale, .under = std::move(under), .pixels = std::move(pixels), .at = at, .opaque = opaque};
}

// Checks the request and works out the fixed facts of a composition. compose() calls it before it
// touches any cache or frame, so a refused request changes nothing.
std::expected<Compositor::Composition, desktop::DesktopError> Compositor::compositionOf(desktop::DisplayID id,
                                                                                        double scale) const {
    std::vector<desktop::Display> displays = model_.displays();
    auto display = std::ranges::find(displays, id, &desktop::Display::id);
    if (display == displays.end()) return std::unexpected(desktop::DesktopError{"no display " + std::to_string(id)});
    // Written as a negation so that a scale that is not a number is refused too, as each
    // comparison with it is false.
    if (!(scale >= 1 && scale <= 4)) return std::unexpected(desktop::DesktopError{"scale must be 1 to 4"});
    graphics::Rect area = display->bounds;
    if (area.width * scale > maximumSide || area.height * scale > maximumSide || area.isEmpty()) {
        return std::unexpected(desktop::DesktopError{"display " + std::to_string(id) + " is too large to picture"});
    }
    // The model's first display is the primary one. `bar` is filled in for the others as well, but
    // the steps here use it only when `primary` is set.
    return Composition{
        .id = id,
        .bounds = display->bounds,
        .area = area,
        .scale = scale,
        .primary = display == displays.begin(),
        .menuBarLevel = desktop::levelForKey(desktop::LevelKey::mainMenu),
        .bar = graphics::Rect::make(area.minX(), area.minY(), area.width, DesktopModel::menuBarHeight),
        .looks = {},
        .behinds = {},
    };
}

// Each display keeps its picture and its wallpaper between compositions: a
// fresh picture of this size costs more in page faults than composing it,
// and the wallpaper is copied in rather than painted again.
Compositor::Frame& Compositor::keptFrame(const Composition& c) {
    // A display seen for the first time gets an empty frame here, whose empty target leads into
    // the rebuilding below.
    Frame& kept = frames_[c.id];
    const graphics::Rect& area = c.area;
    const double scale = c.scale;
    const std::optional<std::filesystem::path> picture = model_.displayPicture(c.id);
    // The desktop picture is compared by its path, so its file is read and decoded only when the
    // path, the area or the scale changes.
    if (kept.target.isEmpty() || kept.target.scale() != scale || kept.area != area || kept.picture != picture) {
        kept.target = graphics::Image::create({area.width, area.height}, scale);
        kept.wallpaper = graphics::render({area.width, area.height}, scale, [&](Canvas& canvas) {
            // Lets the wallpaper be drawn in desktop coordinates: for a display that starts at x =
            // 1440, that x falls on the first column of pixels.
            canvas.translate(-area.minX(), -area.minY());
            drawWallpaper(canvas, area);
            if (picture) drawDisplayPicture(canvas, *picture, area, scale);
        });
        kept.area = area;
        kept.picture = picture;
        // The new target holds no picture yet, so compose() must paint all of it and compare with
        // nothing from before.
        kept.composed = false;
    }
    return kept;
}

// The windows below the menu bar's level whose reach touches the bar, in the order of the looks.
// Displays other than the primary one get an empty list.
std::vector<Compositor::Look> Compositor::looksUnderBar(const Composition& c) {
    std::vector<Look> underBar;
    if (!c.primary) return underBar;
    for (const Look& look : c.looks) {
        if (look.level < c.menuBarLevel && reachOf(look).intersects(c.bar)) underBar.push_back(look);
    }
    return underBar;
}

// The menu bar's pixels are kept from the last picture while nothing under
// it changed: they are copied in, and an opaque bar hides what lies under
// it.
bool Compositor::keepsBar(const Composition& c, Frame& kept, bool barChanged, const std::vector<Look>& underBar) {
    const bool barKept = c.primary && !barChanged && !kept.bar.pixels.isEmpty() && kept.bar.scale == c.scale &&
                         kept.bar.under == underBar;
    // Pixels that no longer hold are dropped at once, so a later composition cannot take them for
    // current ones.
    if (!barKept) kept.bar = {};
    return barKept;
}

// Settles which pixels are painted and records them for repaintedSince(). It also overwrites the
// frame's scene and its `composed` mark, so compose() must have compared both before it calls
// this.
graphics::PixelRegion Compositor::pixelsToPaint(Frame& kept, const Scene& scene, const DamageGrid& damaged,
                                                bool whole) {
    kept.damage.clear();
    kept.scene = scene;
    kept.composed = true;
    std::vector<graphics::PixelRect> repainted =
        whole ? std::vector{graphics::PixelRect{0, 0, kept.target.pixelWidth(), kept.target.pixelHeight()}}
              : damaged.pixels(kept.target.scale(), kept.target.pixelWidth(), kept.target.pixelHeight());
    // Built before the list is moved into the record on the next line, which leaves the list
    // unusable.
    graphics::PixelRegion toPaint(repainted);
    noteRepaint(kept, std::move(repainted));
    return toPaint;
}

// The course of one composition: check the request, trim the caches, get the frame, read the
// model, mark what changed, then paint. The order matters, since each step uses what the ones
// before left in `composition`, `kept` and `damaged`. With `onlyChanges` the painting is limited
// to the marked parts, unless nothing of the earlier picture can be relied on.
std::expected<graphics::Image, desktop::DesktopError> Compositor::compose(desktop::DisplayID id, double scale,
                                                                          bool onlyChanges) {
    auto begun = compositionOf(id, scale);
    if (!begun) return std::unexpected(begun.error());
    Composition& composition = *begun;
    prune();
    trimCaches();
    Frame& kept = keptFrame(composition);
    graphics::Image image = kept.target;
    composition.looks = looksReaching(composition.area);
    const Scene scene = sceneNow();

    // What changed since the display's last picture is marked even when all
    // of it is painted: the blurs kept from it hold where nothing behind them
    // changed. Nothing is known of a picture not made before.
    DamageGrid damaged(composition.area);
    // The earlier picture is no base for comparison if there is none, if the scene differs, or if
    // the skipping of hidden parts is turned off. Each of these paints the whole display, even for
    // updateDisplay().
    const bool remade = !kept.composed || kept.scene != scene || !skipsHidden_;
    const bool whole = !onlyChanges || remade;
    if (remade) {
        damaged.markAll();
    } else {
        markChanges(kept, composition.looks, damaged);
        if (onlyChanges && !damaged.any()) {
            // The looks are stored and the reported damage is cleared even though nothing is
            // painted, so the next update starts from this state.
            kept.seen = std::move(composition.looks);
            kept.damage.clear();
            return image;  // nothing changed
        }
    }
    // Comes before the bar is judged, because keepsBar() needs to know whether the bar changed.
    const bool barChanged = spreadBehindMaterials(composition, kept, remade, damaged);
    std::vector<Look> underBar = looksUnderBar(composition);
    const bool barKept = keepsBar(composition, kept, barChanged, underBar);
    const graphics::PixelRegion toPaint = pixelsToPaint(kept, scene, damaged, whole);

    // Which part of each window is painted, and where the wallpaper shows.
    const Visibility visible = visibility(composition.looks, composition.behinds, toPaint, composition.area,
                                          composition.scale, composition.primary ? &composition.bar : nullptr,
                                          barKept && kept.bar.opaque, composition.menuBarLevel);
    paintBands(composition, kept, visible, toPaint, barKept, underBar);
    forgetBlursNotSeen(id);
    // Moved only after the painting, since visibility() and paintBands() still read the looks from
    // `composition`. The next composition compares its own looks with these.
    kept.seen = std::move(composition.looks);
    return image;
}

// Pictures one window by itself, without wallpaper or other windows, cut to its frame. It leaves
// the displays' frames alone, so it does not count as a composition and no damage is used up.
std::expected<graphics::Image, desktop::DesktopError> Compositor::captureWindow(desktop::WindowNumber number,
                                                                                double scale) {
    std::vector<desktop::WindowInfo> all = model_.windows({false, false});
    auto window = std::ranges::find(all, number, &desktop::WindowInfo::number);
    if (window == all.end()) return std::unexpected(desktop::DesktopError{"no window " + std::to_string(number)});
    if (!(scale >= 1 && scale <= 4)) return std::unexpected(desktop::DesktopError{"scale must be 1 to 4"});
    graphics::Rect frame = window->bounds;
    if (frame.isEmpty() || frame.width * scale > maximumSide || frame.height * scale > maximumSide) {
        return std::unexpected(desktop::DesktopError{"window " + std::to_string(number) + " cannot be pictured"});
    }
    prune();
    trimCaches();
    graphics::Image image = graphics::Image::create({frame.width, frame.height}, scale);
    Canvas canvas(image);
    canvas.translate(-frame.minX(), -frame.minY());
    std::map<desktop::Pid, AppFacts> apps;
    Look alone = lookOf(*window, apps);
    // The window is drawn at full strength, however transparent the model has it at the moment.
    alone.alpha = 1;
    drawWindow(canvas, alone, prepare(alone, scale));
    return image;
}

// Fits the window's picture into the given size without changing its proportions, and never above
// the default scale.
std::expected<std::vector<std::uint8_t>, desktop::DesktopError> Compositor::windowPNG(desktop::WindowNumber number,
                                                                                      int maxWidth, int maxHeight) {
    if (maxWidth <= 0 || maxHeight <= 0 || maxWidth > maximumSide || maxHeight > maximumSide) {
        return std::unexpected(desktop::DesktopError{"a picture must be 1 to 16384 pixels on each side"});
    }
    std::vector<desktop::WindowInfo> all = model_.windows({false, false});
    auto window = std::ranges::find(all, number, &desktop::WindowInfo::number);
    if (window == all.end()) return std::unexpected(desktop::DesktopError{"no window " + std::to_string(number)});
    // Refused before the divisions below, which need a width and a height above zero.
    if (window->bounds.isEmpty())
        return std::unexpected(desktop::DesktopError{"window " + std::to_string(number) + " is empty"});
    // The tightest limit wins: an 800×600 window in 400×400 gives 0.5 and about 0.67, so with a
    // default scale above that it is pictured at 0.5, as 400×300 pixels.
    double scale = std::min({defaultScale, maxWidth / window->bounds.width, maxHeight / window->bounds.height});
    // Drawn at the default scale and then shrunk, because captureWindow() refuses scales below 1,
    // which a small picture often needs.
    auto full = captureWindow(number, defaultScale);
    if (!full) return std::unexpected(full.error());
    graphics::Image fitted =
        graphics::render({window->bounds.width, window->bounds.height}, scale, [&](Canvas& canvas) {
            canvas.drawImage(*full, graphics::Rect::make(0, 0, window->bounds.width, window->bounds.height),
                             graphics::Interpolation::high);
        });
    auto bytes = fitted.encodePNG();
    if (!bytes) return std::unexpected(desktop::DesktopError{"can't encode the picture"});
    return std::move(*bytes);
}

}  // namespace tarnhollow::desktopsim
