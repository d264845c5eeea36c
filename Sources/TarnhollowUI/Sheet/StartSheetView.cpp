/*
 * Assembles the start sheet: a main page with a header, tabs and the chosen tab's content, and the
 * settings, gallery and preview pages laid over it. What is shown is read from the shared AppFlow,
 * and button actions and search text go back to it. Layout measurements take a second path:
 * invisible probes behind views write frames and the tray's height into the shared SheetGeometry.
 * Those frames are relative to the coordinate space that StartSheetView sets on the main page, so
 * anything passed to tourAnchor has to sit inside that page.
 */
#include "TarnhollowUI/Sheet/StartSheetView.h"

#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Components/BrandImages.h"
#include "TarnhollowUI/Components/Buttons.h"
#include "TarnhollowUI/Components/SearchField.h"
#include "TarnhollowUI/Components/Switch.h"
#include "TarnhollowUI/Sheet/ScheduledTabView.h"
#include "TarnhollowUI/Sheet/SheetMenus.h"
#include "TarnhollowUI/Sheet/SheetPills.h"
#include "TarnhollowUI/Sheet/StartButton.h"
#include "TarnhollowUI/Sheet/StayingOpenTray.h"
#include "TarnhollowUI/Sheet/TargetList.h"
#include "TarnhollowUI/Theme/Motion.h"
#include "TarnhollowUI/Theme/Surface.h"

namespace tarnhollow::ui {

using namespace platform::views;
namespace Copy = core::Copy;
using Page = core::AppFlow::Page;
using Tab = core::StartSheetModel::Tab;
using Menu = core::StartSheetModel::Menu;

// The spacer takes up the slack and pushes the control to the trailing edge. The 2 pt leading
// inset matches the padding of the explanation under the difficulty row, so both texts start on
// one line.
View settingRow(const std::string& title, double vertical, View control) {
    return HStack({.vertical = VerticalAlignment::center},
                  {Text(title).font(Font::system(15, FontWeight::semibold)), Spacer(10), control})
        .padding(Edges::leading, 2)
        .padding(Edges::vertical, vertical);
}

namespace {

// Writes a measured value when the probe first shows and on every change.
template <class T>
View sheetProbe(T value, std::function<void(const T&)> write) {
    // The clear rectangle draws nothing but gives the callbacks a view to hang on. Both callbacks
    // are needed: onChange reports later changes only, so without onAppear a size that never
    // changes would never be written.
    return Shape::rectangle()
        .fill(Color::clear())
        .onAppear([write, value] { write(value); })
        .onChange(value, std::function<void(const T&, const T&)>([write](const T&, const T& now) { write(now); }));
}

View sheetHeaderButton(const std::string& symbol, Font font, bool rotates, std::string_view help,
                       const std::string& identifier, std::function<void()> action) {
    return View(CircleButton({.size = 32,
                              .filled = true,
                              .cornerRadius = 10,
                              .rotatesOnHover = rotates,
                              .tooltip = std::string(help),
                              .action = std::move(action),
                              .label = Symbol(symbol).font(font)}))
        .accessibilityIdentifier(identifier);
}

View sheetHeader(const std::shared_ptr<core::AppFlow>& flow, const Palette& p, double pixelScale) {
    auto model = flow;
    const bool scheduled = flow->sheet().tab() == Tab::scheduled;
    // The 32 pt buttons sit top-aligned in a 29 pt frame, so 3 pt hang below it and do not make
    // the title row taller.
    View buttons = HStack({.spacing = 8, .vertical = VerticalAlignment::center},
                          {sheetHeaderButton("macwindow", Font::system(14, FontWeight::medium), false,
                                             Copy::openMainWindow, "sheet-open-window",
                                             [model] { model->openWindowFromSheet(); }),
                           sheetHeaderButton("gearshape", Font::system(14, FontWeight::medium), true, Copy::settings,
                                             "sheet-settings", [model] { model->openSettings(); }),
                           sheetHeaderButton("xmark", Font::system(12, FontWeight::semibold), false, Copy::close,
                                             "sheet-close", [model] { model->closeSheet(); })})
                       .frame({.height = 29, .alignment = Alignment::top()});
    // A title too long for its line first shrinks, down to 0.9 of 22 pt or 19.8 pt, before it is
    // cut.
    View title = Text(std::string(scheduled ? Copy::scheduledTitle : Copy::sheetTitle))
                     .font(Font::system(22, FontWeight::bold))
                     .tracking(-0.44)
                     .lineLimit(1)
                     .minimumScaleFactor(0.9)
                     .contentTransition(ContentTransition::opacity);
    View subtitle = Text(std::string(scheduled ? Copy::scheduledSubtitle : Copy::sheetSubtitle))
                        .font(Font::system(13))
                        .foreground(p.tertiary())
                        .lineLimit(1)
                        .minimumScaleFactor(0.85)
                        .contentTransition(ContentTransition::opacity);
    View column = VStack({.spacing = 3, .horizontal = HorizontalAlignment::leading},
                         {HStack({.spacing = 10, .vertical = VerticalAlignment::top}, {title, Spacer(0), buttons}),
                          subtitle});
    ViewList header;
    // Without a mascot image the header holds the text column alone, so no empty 30 pt slot or gap
    // remains on the left.
    if (auto mascot = BrandImages::mascotAt(flow->preferences().appIcon, 30, pixelScale)) {
        header.append(View(RasterImage(*mascot).resizable().scaledToFit().interpolation(true))
                          .frame({.width = 30, .height = 30})
                          .padding(Edges::top, 1)
                          .accessibilityHidden());
    }
    header.append(column);
    return HStack({.spacing = 10, .vertical = VerticalAlignment::top}, header);
}

View sheetSettingsGroup(const std::shared_ptr<core::AppFlow>& flow, const std::shared_ptr<SheetGeometry>& geometry,
                        const Palette& p) {
    auto& sheet = flow->sheet();
    const auto ends = flow->endsAtText();
    View duration = settingRow(std::string(Copy::duration), 13,
                               DropdownButton({.menu = Menu::duration,
                                               .flow = flow,
                                               .value = DurationLabel({.minutes = sheet.minutes()})}))
                        .help(ends ? Copy::endsAt(*ends) : std::string());
    // Read once and used for the pill's label, the explanation and the animation key, so all three
    // change together.
    const auto mode = sheet.exitMode();
    View difficulty =
        VStack({.spacing = 2, .horizontal = HorizontalAlignment::leading},
               {settingRow(std::string(Copy::difficulty), 13,
                           DropdownButton({.menu = Menu::difficulty,
                                           .flow = flow,
                                           .value = DifficultyLabel({.mode = mode})})),
                Text(std::string(core::detail(mode)))
                    .font(Font::system(13))
                    .foreground(p.tertiary())
                    .lineLimit(1)
                    .minimumScaleFactor(0.9)
                    .padding(Edges::horizontal, 2)
                    .contentTransition(ContentTransition::opacity)})
            .animation(Motion::reduce() ? Animation::easeOut(0.15) : Animation::easeOut(0.25), mode);
    // The difficulty's tour frame covers the row and the explanation beneath it, while the rules
    // stay outside both frames.
    return VStack({.spacing = 0},
                  {View(Rule()), tourAnchor(duration, core::TourStep::duration, geometry), View(Rule()),
                   tourAnchor(difficulty, core::TourStep::strictness, geometry)});
}

void sheetNowContent(ViewList& items, const std::shared_ptr<core::AppFlow>& flow,
                     const std::shared_ptr<SheetGeometry>& geometry, const Palette& p) {
    auto model = flow;
    auto& sheet = flow->sheet();
    // The binding reads and writes the model on each use instead of holding a copy, so the filter
    // text outlives this field when the tab changes.
    items.append(SearchField({.placeholder = std::string(Copy::searchApps),
                              .text = Binding<std::string>([model] { return model->sheet().appFilter(); },
                                                           [model](std::string text) {
                                                               model->sheet().setAppFilter(std::move(text));
                                                           }),
                              .identifier = "app-search",
                              .height = 32}));
    items.append(tourAnchor(View(TargetList({.flow = flow, .geometry = geometry})).accessibilityIdentifier("sheet-list"),
                            core::TourStep::targets, geometry));
    // The reader sits in the tray's background, so it takes the tray's size without affecting the
    // layout.
    items.append(View(StayingOpenTray({.flow = flow})).background(GeometryReader([geometry](const GeometryProxy& proxy) {
        return sheetProbe<double>(proxy.size.height, [geometry](const double& height) { geometry->setTrayHeight(height); });
    })));
    items.append(sheetSettingsGroup(flow, geometry, p));
    // The message is appended only when there is one, so the stack adds no spacing for it
    // otherwise.
    if (const auto& error = sheet.error()) {
        items.append(Text(*error)
                         .font(Font::system(12))
                         .foreground(p.warn)
                         .multilineTextAlignment(TextAlignment::center)
                         .frame({.maxWidth = infinity})
                         .transition(Transition::opacity()));
    }
    // `done` and `dimmed` keep their false defaults, so canStart alone decides between full
    // opacity and 0.45. The 14 pt padding adds to the page's 12 pt spacing, leaving 26 pt above
    // the button.
    items.append(View(StartButton({.label = sheet.startLabel(),
                                   .subline = sheet.startSubline(),
                                   .enabled = flow->canStart(),
                                   .identifier = "start",
                                   .action = [model] { model->start(); }}))
                     .padding(Edges::top, 14));
}

}  // namespace

// Measures from the background, so wrapping a view for the tour does not move or resize it.
View tourAnchor(View view, core::TourStep step, std::shared_ptr<SheetGeometry> geometry) {
    return view.background(GeometryReader([geometry, step](const GeometryProxy& proxy) {
        return sheetProbe<platform::graphics::Rect>(proxy.frame(sheetSpace),
                                                    [geometry, step](const platform::graphics::Rect& frame) {
                                                        // Copies the map, replaces this step's frame and
                                                        // sets the whole map back, which keeps the frames
                                                        // the other steps have reported.
                                                        auto anchors = geometry->anchors();
                                                        anchors[step] = frame;
                                                        geometry->setAnchors(std::move(anchors));
                                                    });
    }));
}

View MainPage::body() const {
    const auto& p = environment().get<PaletteKey>();
    ViewList items{sheetHeader(flow, p, environment().displayScale), View(SheetTabs({.flow = flow}))};
    // Only the chosen tab's views are built; whatever must survive a switch of tabs belongs in the
    // flow or the geometry, not in view state.
    if (flow->sheet().tab() == Tab::now) {
        sheetNowContent(items, flow, geometry, p);
    } else {
        items.append(ScheduledContent({.flow = flow}));
    }
    auto model = flow;
    // The menu layer is attached after the padding, so it spans the whole page including its 18 pt
    // margins. It receives the pills' bounds merged into one map.
    return VStack({.spacing = 12}, items)
        .padding(18)
        .overlayPreferenceValue<DropdownAnchors>([model](const DropdownAnchors::Value& anchors) -> View {
            return SheetMenuLayer({.flow = model, .anchors = anchors});
        });
}

View StartSheetView::body() const {
    // A geometry passed in wins over the environment's. The same object goes to the main page, so
    // the probes write where the owner of that geometry reads.
    auto shared = geometry ? geometry : environment().get<SheetGeometryKey>();
    const auto page = flow->page();
    const bool onMain = page == Page::main;
    const bool onSettings = page == Page::settings;
    const Transition slide = Transition::opacity().combined(Transition::offset(24, 0));
    // A page without a maker shows as an empty view, since calling an empty std::function would
    // throw.
    auto pageView = [](const std::function<View()>& make) { return make ? make() : EmptyView(); };

    // The main page stays in the tree on every page, which keeps its view state and lets it go on
    // setting the sheet's height. While hidden it must refuse hits, or its invisible buttons would
    // take clicks. The coordinate space is set inside the offset, so the 24 pt shift does not
    // enter the measured frames.
    View main = View(MainPage(flow, shared))
                    .coordinateSpace(sheetSpace)
                    .opacity(onMain ? 1 : 0)
                    .offset(onMain ? 0 : -24, 0)
                    .allowsHitTesting(onMain);
    ViewList over;
    // Settings also stays in place beneath the gallery and the previews, invisible and shifted 24
    // pt left, so going back reveals the same view with its state. It leaves only when the main
    // page returns.
    if (!onMain) {
        over.append(pageView(pages.settings)
                        .opacity(onSettings ? 1 : 0)
                        .offset(onSettings ? 0 : -24, 0)
                        .allowsHitTesting(onSettings)
                        .transition(slide)
                        .id("settings"));
    }
    // Appended after settings, so it is drawn on top. It arrives from 24 pt to the right as
    // settings moves left.
    if (page == Page::gallery) over.append(pageView(pages.gallery).transition(slide).id("gallery"));
    if (page == Page::previews) over.append(pageView(pages.previews).transition(slide).id("previews"));
    // Keyed on the page and placed outside the overlay, so one animation drives the main page's
    // shift and the transitions of the pages above it.
    View stack = main.overlay(ZStack(over), Alignment::center())
                     .animation(Motion::reduce() ? Animation::easeInOut(0.15) : Animation::spring(0.45, 0.85), page)
                     .frame({.width = width});
    return surface(stack, SurfaceStyle::pearl, 18)
        .accessibilityElement(ChildrenMode::contain)
        .accessibilityIdentifier("start-sheet");
}

}  // namespace tarnhollow::ui
