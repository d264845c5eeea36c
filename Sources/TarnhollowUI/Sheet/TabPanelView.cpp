#include "TarnhollowUI/Sheet/TabPanelView.h"

#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Components/AppIcon.h"
#include "TarnhollowUI/Components/Buttons.h"
#include "TarnhollowUI/Components/LetterTile.h"
#include "TarnhollowUI/Components/PillSegmented.h"
#include "TarnhollowUI/Components/SearchField.h"
#include "TarnhollowUI/Components/Switch.h"
#include "TarnhollowUI/Sheet/SheetPills.h"
#include "TarnhollowUI/Theme/Motion.h"
#include "TarnhollowUI/Theme/Surface.h"

namespace tarnhollow::ui {

using namespace platform::views;
namespace Copy = core::Copy;

namespace {

// Writes a row's top in the panel's space when it shows and when it moves.
View tabTopProbe(std::shared_ptr<SheetGeometry> geometry, std::string key) {
    return GeometryReader([geometry, key](const GeometryProxy& proxy) -> View {
        const double top = proxy.frame(tabPanelSpace).y;
        auto write = [geometry, key](double value) {
            auto tops = geometry->tabTops();
            tops[key] = value;
            geometry->setTabTops(std::move(tops));
        };
        return Shape::rectangle()
            .fill(Color::clear())
            .onAppear([write, top] { write(top); })
            .onChange(top, std::function<void(const double&, const double&)>(
                               [write](const double&, const double& now) { write(now); }));
    });
}

View tabPanelWholeChoice(const Palette& p, const std::string& title, const std::string& detail, bool on, bool hover,
                         const State<bool>& hoverState, std::function<void()> toggle,
                         std::function<void(bool)> hovered) {
    const Shape shape = Shape::roundedRectangle(12, CornerStyle::continuous);
    View glyph = Symbol("macwindow")
                     .font(Font::system(15, FontWeight::medium))
                     .foreground(on ? p.accentInk : p.accent)
                     .frame({.width = 32, .height = 32})
                     .background(Shape::roundedRectangle(8, CornerStyle::continuous).fill(on ? p.accent : p.note))
                     .accessibilityHidden();
    View texts = VStack({.spacing = 1, .horizontal = HorizontalAlignment::leading},
                        {Text(title).font(Font::system(14, FontWeight::semibold)),
                         Text(detail).font(Font::system(12)).foreground(p.tertiary()).lineLimit(1).minimumScaleFactor(
                             0.9)})
                     .frame({.maxWidth = infinity, .alignment = Alignment::leading()});
    View dot = View(CheckDot({.on = on, .size = 20})).scaleEffect(on ? 1 : 0.92).animation(Motion::move(0.25), on);
    return HStack({.spacing = 12, .vertical = VerticalAlignment::center}, {glyph, texts, dot})
        .padding(Edges::horizontal, 12)
        .frame({.height = 60})
        .background(ZStack({shape.fill(p.cardTop),
                            shape.fill(on ? p.selection : hover ? p.hover : Color::clear())}))
        .overlay(shape.strokeBorder(on ? p.accent.opacity(0.55) : p.hairline, on ? 1.5 : 0.5).allowsHitTesting(false))
        .animation(Motion::fade(0.18), on)
        .animation(Motion::fade(0.15), hover)
        .contentShape(shape)
        .onTapGesture(toggle)
        .onHover([hoverState, hovered](bool inside) {
            hoverState.set(inside);
            hovered(inside);
        })
        .accessibilityElement(ChildrenMode::combine)
        .accessibilityAddTraits(on ? traitButton | traitSelected : traitButton)
        .accessibilityAction(toggle)
        .accessibilityIdentifier("whole-app");
}

View tabPanelLocked(const Palette& p, const std::optional<core::BrowserRef>& browser, bool unreadable,
                    std::function<void()> allow) {
    const std::string name = browser ? browser->name : "the browser";
    ViewList items{Text(unreadable ? Copy::cantReadTabs(name) : Copy::seeTabs(name))
                       .font(Font::system(14, FontWeight::semibold)),
                   Text(std::string(unreadable ? Copy::cantReadTabsDetail : Copy::seeTabsDetail))
                       .font(Font::system(12))
                       .foreground(p.sub)
                       .fixedSize(false, true)};
    if (!unreadable) {
        items.append(View(PrimaryButton({.label = Text("Set up…").font(Font::system(14, FontWeight::medium)),
                                         .action = std::move(allow)}))
                         .accessibilityIdentifier("allow-tabs"));
    }
    return hairline(VStack({.spacing = 10, .horizontal = HorizontalAlignment::leading}, items)
                        .padding(14)
                        .frame({.maxWidth = infinity, .alignment = Alignment::leading()}),
                    p.hairline, 14);
}

View tabPanelDone(const Palette& p, bool hover, const State<bool>& hoverState, std::function<void()> action) {
    View face = Text(std::string(Copy::done))
                    .font(Font::system(13, FontWeight::semibold))
                    .foreground(p.accentInk)
                    .brightness(hover ? 0.03 : 0)
                    .padding(Edges::horizontal, 18)
                    .frame({.height = 30})
                    .background(Shape::capsule().fill(p.accent))
                    .contentShape(Shape::capsule());
    return Button(std::move(action), face)
        .buttonStyle(PressScale::make(0.985))
        .onHover([hoverState](bool inside) { hoverState.set(inside); })
        .accessibilityIdentifier("tabs-done");
}

}  // namespace

std::string TabPanelView::wholeTitle(const std::optional<core::TargetRow>& row) {
    return std::string(row && row->window() ? Copy::wholeWindow : Copy::wholeApp);
}

std::string TabPanelView::wholeDetail(const std::optional<core::TargetRow>& row) {
    if (row) {
        if (const auto window = row->window()) return Copy::wholeWindowDetail(static_cast<std::int64_t>(window->tabs.size()));
    }
    return Copy::wholeAppDetail(row ? row->name() : std::string());
}

bool TabPanelView::showsFilter(const std::optional<core::TargetRow>& row, const std::string& filter) {
    if (!filter.empty()) return true;
    const auto window = row ? row->window() : std::nullopt;
    return window && window->tabs.size() > 6;
}

View CheckBox::body() const {
    const auto& p = environment().get<PaletteKey>();
    const Shape shape = Shape::roundedRectangle(5, CornerStyle::continuous);
    return ZStack({shape.fill(on ? p.accent.opacity(soft ? 0.38 : 1) : p.cardTop),
                   shape.strokeBorder(on ? Color::clear() : p.edge, 1),
                   Symbol("checkmark")
                       .font(Font::system(11, FontWeight::bold))
                       .foreground(p.accentInk)
                       .scaleEffect(on ? 1 : 0.4)
                       .opacity(on ? 1 : 0)})
        .frame({.width = 20, .height = 20})
        .animation(Motion::move(0.25), on)
        .animation(Motion::fade(0.2), soft)
        .accessibilityHidden();
}

std::optional<std::string> TabList::browserNote(const std::optional<core::BrowserRef>& browser) {
    if (!browser) return std::nullopt;
    if (browser->bundleID.starts_with("org.mozilla.")) return Copy::frontAddressOnly(browser->name);
    if (browser->bundleID == "com.google.Chrome" || browser->bundleID == "com.apple.Safari") return std::nullopt;
    return Copy::separateApp(browser->name);
}

bool TabList::isWebPage(const core::TabItem& tab) {
    if (tab.addressHidden) return true;
    std::string lower;
    for (char c : tab.url) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return lower.starts_with("https://") || lower.starts_with("http://");
}

View TabList::body() const {
    auto ns = state<std::string>(newPillNamespace());
    auto highlight = state<HighlightState>(HighlightState{});
    const auto& p = environment().get<PaletteKey>();
    auto& sheet = flow->sheet();
    const auto tabs = sheet.filteredTabs();
    const auto row = sheet.cursorRow();
    const auto chosenCount = sheet.chosenTabs().size();
    auto model = flow;

    ViewList items;
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        const auto& tab = tabs[i];
        const bool on = sheet.isChosen(tab.id);
        const bool web = isWebPage(tab);
        const bool kept = on || (whole && web);
        const auto host = core::URLText::host(tab.url);
        View content =
            HStack({.spacing = 12, .vertical = VerticalAlignment::center},
                   {View(LetterTile({.letter = LetterTile::letterFor(tab.title, host),
                                     .color = tintFor(host),
                                     .size = 32,
                                     .radius = 7,
                                     .fontSize = 15})),
                    VStack({.spacing = 1, .horizontal = HorizontalAlignment::leading},
                           {Text(tab.displayTitle()).font(Font::system(14, FontWeight::medium)).lineLimit(1),
                            Text(tab.addressHidden ? std::string(Copy::addressAtStart) : core::URLText::display(tab.url))
                                .font(Font::system(12.5))
                                .foreground(p.tertiary())
                                .lineLimit(1)})
                        .frame({.maxWidth = infinity, .alignment = Alignment::leading()}),
                    View(CheckBox({.on = kept, .soft = whole}))})
                .padding(Edges::horizontal, 12)
                .opacity(web ? 1 : 0.45)
                .frame({.height = rowHeight});
        const bool hovered = highlight->hovered == tab.id;
        const bool nextChosen = i + 1 < tabs.size() && sheet.isChosen(tabs[i + 1].id);
        const bool nextHovered = i + 1 < tabs.size() && highlight->hovered == tabs[i + 1].id;
        View shown = hoverPill(content, hovered, *ns, p.hover, 10)
                         .background(Shape::roundedRectangle(10, CornerStyle::continuous)
                                         .fill(on ? p.selection : Color::clear()));
        shown = RowHairline{.shown = i + 1 < tabs.size(),
                            .quiet = on || nextChosen || nextHovered || hovered,
                            .inset = 56,
                            .gap = 2}
                    .apply(shown);
        const auto id = tab.id;
        items.append(shown.contentShape(Shape::rectangle())
                         .onTapGesture([model, id] { model->toggleTab(id); })
                         .onHover([highlight, model, id](bool inside) {
                             if (!inside) return;
                             auto next = highlight.get();
                             next.enter(id);
                             highlight.set(next);
                             model->sheet().panelHoverEntered(id);
                         })
                         .background(tabTopProbe(geometry, id))
                         .accessibilityElement(ChildrenMode::combine)
                         .accessibilityAddTraits(on ? traitButton | traitSelected : traitButton)
                         .accessibilityAction([model, id] { model->toggleTab(id); })
                         .accessibilityIdentifier("tab-" + id)
                         .id(id));
    }
    if (tabs.empty()) {
        items.append(Text(std::string(Copy::noTabMatches))
                         .font(Font::system(13))
                         .foreground(p.sub)
                         .padding(Edges::vertical, 8)
                         .padding(Edges::horizontal, 10)
                         .frame({.maxWidth = infinity, .alignment = Alignment::leading()}));
    }
    const bool reduce = Motion::reduce();
    const Animation slide = !highlight->slides ? Animation::none()
                                               : (reduce ? Animation::easeInOut(0.15) : Animation::spring(0.4, 0.85));
    View list = ScrollView(VStack({.spacing = 2}, items)
                               .animation(slide, highlight->hovered)
                               .animation(Motion::fade(0.18), chosenCount))
                    .frame({.maxHeight = maxHeight(tabs.size())})
                    .onHover([highlight, model](bool inside) {
                        if (inside) return;
                        highlight.set(highlight->left());
                        model->sheet().hoverLeft();
                    });
    ViewList parts;
    if (const auto note = browserNote(row ? row->browser() : std::nullopt)) {
        parts.append(Text(*note)
                         .font(Font::system(11))
                         .lineSpacing(2)
                         .fixedSize(false, true)
                         .padding(Edges::vertical, 6)
                         .padding(Edges::horizontal, 12)
                         .frame({.maxWidth = infinity, .alignment = Alignment::leading()})
                         .background(Shape::roundedRectangle(8, CornerStyle::continuous).fill(p.note)));
    }
    parts.append(list);
    // A stack of its own: a component's body is one child of the panel's
    // stack, and a group there would lay the note over the rows.
    return VStack({.spacing = 8, .horizontal = HorizontalAlignment::leading}, parts);
}

View TabPanelView::body() const {
    auto wholeHover = state<bool>(false);
    auto doneHover = state<bool>(false);
    auto shared = geometry ? geometry : environment().get<SheetGeometryKey>();
    const auto& p = environment().get<PaletteKey>();
    auto& sheet = flow->sheet();
    auto model = flow;
    const auto row = sheet.cursorRow();
    const bool whole = sheet.cursorWhole();
    const auto window = row ? row->window() : std::nullopt;

    ViewList header;
    if (row && row->isBrowser()) header.append(AppIcon({.bundleID = row->bundleID(), .size = 34}));
    header.append(View(Text(row ? row->name() : std::string()).font(Font::system(17, FontWeight::semibold)) +
                       Text(row ? row->meta() : std::string()).font(Font::system(13)).foreground(p.tertiary()))
                      .lineLimit(1));
    header.append(Spacer(6));
    if (window) {
        header.append(Text(Copy::tabs(static_cast<std::int64_t>(window->tabs.size())))
                          .font(Typeface::numerals(12, FontWeight::medium))
                          .foreground(p.sub)
                          .padding(Edges::horizontal, 9)
                          .frame({.height = 22})
                          .background(Shape::capsule().fill(p.note)));
    }
    header.append(CircleButton({.size = 28,
                                .filled = true,
                                .cornerRadius = 9,
                                .tooltip = std::string(Copy::close),
                                .action = [model] { model->sheet().closePanel(); },
                                .label = Symbol("xmark").font(Font::system(11, FontWeight::semibold))}));

    View choice = tabPanelWholeChoice(
                      p, wholeTitle(row), wholeDetail(row), whole, *wholeHover, wholeHover,
                      [model] { model->toggleWhole(); },
                      [model](bool inside) {
                          if (inside) {
                              model->sheet().panelHoverEntered(std::nullopt);
                          } else {
                              model->sheet().hoverLeft();
                          }
                      })
                      .background(tabTopProbe(shared, SheetGeometry::wholeKey));

    View middle = EmptyView();
    if (row && row->caseIndex() == 1) {
        const auto& listing = std::get<core::TargetRow::Browser>(row->value()).listing;
        middle = tabPanelLocked(p, listing.browser, listing.access == core::BrowserAccess::granted && listing.unreadable,
                                [model] { model->allowTabs(); });
    } else {
        const auto count = static_cast<std::int64_t>(sheet.chosenTabs().size());
        View section =
            HStack({.spacing = 6, .vertical = VerticalAlignment::center},
                   {Text(std::string(Copy::orPickTabs))
                        .uppercased()
                        .tracking(0.6)
                        .font(Font::system(11, FontWeight::semibold))
                        .foreground(p.sub),
                    Spacer(6),
                    Text(whole ? std::string(Copy::allIncluded) : Copy::selectedCount(count))
                        .font(Typeface::numerals(12, FontWeight::regular))
                        .foreground(p.tertiary())
                        .contentTransition(ContentTransition::numericText)
                        .animation(Motion::fade(0.2), count)
                        .animation(Motion::fade(0.2), whole)})
                .padding(Edges::horizontal, 2);
        ViewList parts{section};
        if (showsFilter(row, sheet.tabFilter())) {
            parts.append(SearchField({.placeholder = std::string(Copy::searchTabs),
                                      .text = Binding<std::string>([model] { return model->sheet().tabFilter(); },
                                                                   [model](std::string text) {
                                                                       model->sheet().setTabFilter(std::move(text));
                                                                   }),
                                      .identifier = "tab-filter",
                                      .height = 32}));
        }
        parts.append(TabList({.flow = flow, .geometry = shared, .whole = whole}));
        middle = VStack({.spacing = 8, .horizontal = HorizontalAlignment::leading}, parts);
    }

    View footer = VStack({.spacing = 12},
                         {View(Rule()),
                          HStack({.spacing = 10, .vertical = VerticalAlignment::center},
                                 {Text(sheet.panelSummary())
                                      .font(Font::system(12.5))
                                      .foreground(p.sub)
                                      .lineLimit(1)
                                      .contentTransition(ContentTransition::opacity)
                                      .animation(Motion::fade(0.2), sheet.panelSummary()),
                                  Spacer(8),
                                  tabPanelDone(p, *doneHover, doneHover, [model] { model->sheet().closePanel(); })})});

    View panel = VStack({.spacing = 14, .horizontal = HorizontalAlignment::leading},
                        {HStack({.spacing = 10, .vertical = VerticalAlignment::center}, header), choice, middle, footer})
                     .padding(18)
                     .frame({.width = width})
                     .coordinateSpace(tabPanelSpace);
    return surface(panel, SurfaceStyle::pearl, 18)
        .accessibilityElement(ChildrenMode::contain)
        .accessibilityIdentifier("tab-panel");
}

}  // namespace tarnhollow::ui
