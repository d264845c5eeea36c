/*
 * Builds the gallery as a two-column grid of still miniatures, followed by the input controls that
 * suit the chosen kind. Clicks and edits go to the shared flow, whose preferences decide which
 * tile is marked and which controls follow. View state holds what the flow doesn't know: the hover
 * highlight, the name shared by the pills and the measured column width. That width travels from a
 * clear background behind the grid through a preference into state, and from there sizes the
 * miniatures in a later pass.
 */
#include "TarnhollowUI/Settings/GalleryPage.h"

#include <algorithm>
#include <cmath>

#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Backdrops/BackdropView.h"
#include "TarnhollowUI/Backdrops/Wallpaper.h"
#include "TarnhollowUI/Components/Buttons.h"
#include "TarnhollowUI/Components/PillSegmented.h"
#include "TarnhollowUI/Components/ImageOpenPanel.h"
#include "TarnhollowUI/Settings/SessionTasksView.h"
#include "TarnhollowUI/Settings/SettingsControls.h"
#include "TarnhollowUI/Theme/Motion.h"

namespace tarnhollow::ui {

using namespace platform::views;
namespace Copy = core::Copy;
using core::BackdropKind;

core::BackdropProps GalleryPage::sample(BackdropKind kind, const core::AppFlow& flow) {
    core::BackdropProps props = core::BackdropProps::sample(kind, flow.preferences());
    const auto& tasks = flow.sheet().tasks().items();
    if (!tasks.empty()) props.tasks = tasks;
    return props;
}

namespace {

// The width of the page's column, measured once laid out.
struct GalleryWidthKey {
    using Value = double;
    static Value defaultValue() { return 0; }
    // Zero stands for "not measured", so a zero can't wipe out a real width, while a later
    // positive value replaces an earlier one. For example, 432 followed by 0 stays 432, and 432
    // followed by 440 becomes 440.
    static void reduce(Value& value, Value next) {
        if (next > 0) value = next;
    }
};

// The chip stays in the tree while hidden and is merely faded and moved down by 4 points, so that
// both its coming and its going can animate. It has a tap action of its own, separate from that of
// the tile around it.
View previewChip(std::function<void()> preview, const std::string& raw, bool shown) {
    const Shape capsule = Shape::capsule();
    View chip = Text(std::string(Copy::preview))
                    .font(Font::system(11, FontWeight::medium))
                    .fixedSize()
                    .foreground(Color::white())
                    .padding(EdgeInsets{4, 10, 4, 10})
                    .background(capsule.fill(Color::rgb8(20, 22, 30, 0.55)))
                    .overlay(capsule.strokeBorder(Color::white(1, 0.25), 0.5).allowsHitTesting(false))
                    .contentShape(capsule);
    return tappable(chip, std::move(preview))
        .opacity(shown ? 1 : 0)
        .offset(0, shown ? 0 : 4)
        .animation(Motion::move(0.25), shown)
        .accessibilityAddTraits(traitButton)
        .accessibilityIdentifier("preview-" + raw);
}

}  // namespace

View GalleryPage::body() const {
    const auto& p = environment().get<PaletteKey>();
    // Held in state so the name made in the first pass is reused by later ones. The selection and
    // hover pills of the tiles build their names from it, and a new name in each pass would break
    // the link between a pill's old and new place.
    auto ns = state<std::string>(newPillNamespace());
    auto highlight = state<HighlightState>(HighlightState{});
    // The column as the sheet lays it out (its usual width until measured):
    // a miniature fills its grid column at 1.6 to 1.
    auto columnWidth = state<double>(432.0);
    const auto askForImage = environment().get<ImageOpenPanelKey>();
    // Takes the 8-point gap off the column, halves the rest and removes the tile's padding of 6 on
    // both sides. At 432 that is (432 - 8) / 2 - 12 = 200 wide, and 200 / 1.6 = 125 high. The
    // floor of 10 keeps the frame positive when the column is very narrow: 20 would otherwise give
    // -6.
    const double pictureWidth = std::max(10.0, (*columnWidth - 8) / 2 - 12);
    const core::Preferences snapshot = flow->preferences();
    auto model = flow;
    const auto wallpaper = mainWallpaper();

    std::vector<View> tiles;
    for (BackdropKind kind : core::allBackdropKinds) {
        const std::string raw(core::rawValue(kind));
        const bool hovered = highlight->hovered == raw;
        const bool selected = snapshot.backdrop == kind;
        const Shape frameShape = Shape::roundedRectangle(9);
        View picture = View(BackdropView({.props = sample(kind, *flow),
                                          .layout = BackdropLayout::full(),
                                          .wallpaper = wallpaper,
                                          .still = true}))
                           .frame({.width = pictureWidth, .height = pictureWidth / 1.6})
                           .clipShape(frameShape)
                           .overlay(frameShape.strokeBorder(Color::black(0.25), 0.5).allowsHitTesting(false))
                           .overlay(previewChip([model, kind] { model->preview(kind); }, raw, hovered).padding(6),
                                    Alignment::bottomTrailing());
        View caption =
            VStack(HorizontalAlignment::leading, 1.0,
                   {Text(std::string(core::label(kind)))
                        .font(Font::system(13, selected ? FontWeight::semibold : FontWeight::medium))
                        .foreground(selected ? p.accent : p.ink),
                    Text(std::string(core::detail(kind))).font(Font::system(11)).foreground(p.sub).lineLimit(1)})
                .padding(EdgeInsets{0, 4, 2, 4});
        View tile = VStack(HorizontalAlignment::leading, 7.0, {picture, caption}).padding(6);
        // The tiles pass the same two pill names, one for selection and one for hover, so each
        // pill is a single thing moving between tiles and not a separate mark per tile.
        tile = selectionPill(tile, selected, *ns + "-selection", p.selection, 14, p.accent);
        tile = hoverPill(tile, hovered, *ns + "-hover", p.hover, 14);
        // The rectangular content shape lets the gap between picture and caption take clicks too.
        // This action chooses the kind, whereas the chip inside the picture only previews it.
        tile = tappable(tile.contentShape(Shape::rectangle()), [model, kind] { model->setBackdrop(kind); })
                   .onHover([highlight, raw](bool inside) {
                       // Leaving a tile is ignored because the pointer may be on its way to the
                       // next one; clearing the highlight here would interrupt the slide. The
                       // grid's own hover handler below clears it once the pointer leaves the
                       // whole grid.
                       if (!inside) return;
                       // The state is changed on a copy and stored back with `set`, so the change
                       // goes through the state handle.
                       auto copy = *highlight;
                       copy.enter(raw);
                       highlight.set(copy);
                   })
                   .accessibilityElement(ChildrenMode::contain)
                   .accessibilityAddTraits(selected ? traitButton | traitSelected : traitButton)
                   .accessibilityIdentifier("backdrop-" + raw);
        tiles.push_back(tile.id(raw));
    }
    View grid =
        LazyVGrid({GridItem{.minimum = 10, .spacing = 8}, GridItem{.minimum = 10}}, 8.0, ViewList(std::move(tiles)))
            .onHover([highlight](bool inside) {
                if (!inside) highlight.set(highlight->left());
            })
            .animation(highlight->slides ? Motion::move(0.4) : Animation::none(), highlight->hovered)
            .animation(Motion::move(0.4), snapshot.backdrop)
            .background(GeometryReader([](const GeometryProxy& proxy) -> View {
                // A clear shape in the background takes the grid's size without adding to it, so
                // measuring doesn't disturb the layout.
                return Shape::rectangle().fill(Color::clear()).preference<GalleryWidthKey>(proxy.size.width);
            }))
            .onPreferenceChange<GalleryWidthKey>([columnWidth](const double& width) {
                // A new width resizes the miniatures and so causes another layout, which reports
                // again. Ignoring changes of half a point or less stops that from going round on
                // rounding differences: from 432, a report of 432.3 is dropped, while 440 is
                // stored and gives pictures 204 wide.
                if (width > 0 && std::abs(width - *columnWidth) > 0.5) columnWidth.set(width);
            });

    std::vector<View> items;
    items.push_back(NavBar({.title = std::string(Copy::backdrop), .back = [model] { model->closeGallery(); }}));
    items.push_back(grid);
    if (snapshot.backdrop == BackdropKind::own) {
        std::vector<View> own;
        own.push_back(
            OutlineButton({.label = Text(std::string(snapshot.ownImagePath ? Copy::changeImage : Copy::chooseImage))
                                        .font(Font::system(14))
                                        .foreground(p.accent),
                           .enabled = true,
                           .expand = true,
                           .action =
                               [askForImage, model] {
                                   // The environment may supply no open panel, and calling an
                                   // empty function would throw, so the click then does nothing.
                                   if (!askForImage) return;
                                   askForImage([model](const std::filesystem::path& file) {
                                       model->chooseOwnImage(file);
                                   });
                               }})
                .accessibilityIdentifier("gallery-own-image"));
        // The binding reads and writes the flow's preferences directly, so the field keeps no
        // draft here that could drift from the stored words.
        own.push_back(
            CapsuleField({.placeholder = std::string(Copy::yourWords),
                          .text = Binding<std::string>([model] { return model->preferences().ownText; },
                                                       [model](std::string text) { model->setOwnText(text); }),
                          .identifier = "gallery-own-words"}));
        items.push_back(VStack(HorizontalAlignment::center, 8.0, ViewList(std::move(own)))
                            .transition(Transition::opacity())
                            .id("own"));
    } else if (snapshot.backdrop == BackdropKind::intent) {
        items.push_back(
            View(CapsuleField({.placeholder = std::string(Copy::intentPlaceholder),
                               .text = Binding<std::string>([model] { return model->preferences().intent; },
                                                            [model](std::string text) { model->setIntent(text); }),
                               .identifier = "gallery-intent"}))
                .transition(Transition::opacity())
                .id("intent"));
    }
    // Tested apart from the branches above, so whether the task list shows rests on `listsTasks`
    // alone.
    if (core::listsTasks(snapshot.backdrop)) {
        // The aliasing constructor yields a pointer to the sheet that shares ownership of the
        // flow. The sheet is reached by reference through the flow, so it must not get an owner of
        // its own; this way the section keeps the whole flow alive as long as it needs the sheet.
        items.push_back(View(SessionTasksSection(std::shared_ptr<core::StartSheetModel>(flow, &flow->sheet())))
                            .transition(Transition::opacity())
                            .id("tasks"));
    }
    // Tied to the chosen backdrop, so the control sections fade in and out and the stack resizes
    // smoothly when the kind changes.
    View stack = VStack(HorizontalAlignment::center, 14.0, ViewList(std::move(items)))
                     .padding(EdgeInsets{20, 14, 14, 14})
                     .animation(Motion::move(0.4), snapshot.backdrop);
    return ScrollView(stack, Axis::vertical, ScrollIndicators::visible).accessibilityIdentifier("gallery");
}

}  // namespace tarnhollow::ui
