#include "TarnhollowUI/Sheet/TargetList.h"

#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Components/AppIcon.h"
#include "TarnhollowUI/Components/Switch.h"
#include "TarnhollowUI/Theme/Motion.h"

namespace tarnhollow::ui {

using namespace platform::views;
namespace Copy = core::Copy;
using Look = TargetListLook;

Look::Joins Look::joins(const std::vector<bool>& picked, std::size_t index) {
    if (index >= picked.size() || !picked[index]) return {};
    return {.above = index > 0 && picked[index - 1], .below = index + 1 < picked.size() && picked[index + 1]};
}

Look::Separator Look::separator(const std::vector<RowFacts>& rows, std::size_t index,
                                const std::optional<std::string>& hovered) {
    if (index + 1 >= rows.size()) return {};
    const auto& here = rows[index];
    const auto& next = rows[index + 1];
    if (here.picked) return {.exists = true, .shown = next.picked, .tinted = true};
    const bool quiet = next.picked || hovered == here.id || hovered == next.id || here.panelRow || next.panelRow;
    return {.exists = true, .shown = !quiet, .tinted = false};
}

Color Look::fill(const Palette& p, bool picked, bool lit) {
    if (picked) return p.accent.opacity(lit ? (p.dark ? 0.22 : 0.16) : (p.dark ? 0.16 : 0.12));
    if (lit) return p.ink.opacity(p.dark ? 0.06 : 0.04);
    return Color::clear();
}

std::string Look::wholePickLabel(const core::TargetRow& row, bool picked) {
    if (picked) return std::string(Copy::letGo);
    return std::string(row.window() ? Copy::keepWholeWindow : Copy::keepWholeApp);
}

namespace {

View targetListNote(const Palette& p, std::string_view text, double minHeight) {
    return Text(std::string(text))
        .font(Font::system(13))
        .foreground(p.sub)
        .multilineTextAlignment(TextAlignment::center)
        .frame({.maxWidth = infinity, .minHeight = minHeight});
}

View pickedRowBackground(const Palette& p, bool picked, bool lit, Look::Joins joins) {
    const double top = joins.above ? 0 : 10, bottom = joins.below ? 0 : 10;
    const auto fade = Motion::fade(0.15);
    return Shape::roundedRectangle({top, top, bottom, bottom}, CornerStyle::continuous)
        .fill(Look::fill(p, picked, lit))
        .animation(fade, picked)
        .animation(fade, lit)
        .animation(fade, joins.above)
        .animation(fade, joins.below);
}

View targetListSeparator(const Palette& p, Look::Separator line) {
    if (!line.exists) return EmptyView();
    const Color color = line.tinted ? p.accent.opacity(p.dark ? 0.26 : 0.2) : p.divider;
    return Shape::rectangle()
        .fill(color)
        .frame({.height = 0.5})
        .padding(Edges::leading, Look::hairlineInset)
        .opacity(line.shown ? 1 : 0)
        .animation(Motion::fade(0.15), line.shown)
        .allowsHitTesting(false);
}

// Writes the row's top (in the sheet's space) when it shows and when it moves.
View rowTopProbe(std::shared_ptr<SheetGeometry> geometry, std::string id) {
    return GeometryReader([geometry, id](const GeometryProxy& proxy) -> View {
        const double top = proxy.frame(sheetSpace).y;
        auto write = [geometry, id](double value) {
            auto tops = geometry->rowTops();
            tops[id] = value;
            geometry->setRowTops(std::move(tops));
        };
        return Shape::rectangle()
            .fill(Color::clear())
            .onAppear([write, top] { write(top); })
            .onChange(top, std::function<void(const double&, const double&)>(
                               [write](const double&, const double& now) { write(now); }));
    });
}

}  // namespace

View PickCheck::body() const {
    const auto& p = environment().get<PaletteKey>();
    const bool ringShown = !on && (offered || pressing);
    View ring = ZStack({Shape::circle().fill(pressing ? p.accent.opacity(0.1) : Color::clear()),
                        Shape::circle().strokeBorder(pressing ? p.accent.opacity(0.8) : p.sub.opacity(0.45), 1.5)})
                    .opacity(ringShown ? 1 : 0)
                    .animation(Motion::fade(0.15), ringShown)
                    .animation(Motion::fade(0.15), pressing);
    View check = Shape::circle()
                     .fill(p.accent)
                     .overlay(Symbol("checkmark").font(Font::system(11, FontWeight::bold)).foreground(p.accentInk))
                     .scaleEffect(on ? 1 : 0.5)
                     .animation(Motion::move(0.25), on)
                     .opacity(on ? 1 : 0)
                     .animation(Motion::fade(0.2), on);
    return ZStack({ring, check}).frame({.width = 20, .height = 20}).accessibilityHidden();
}

View TargetRowView::tick(bool tickHover, const std::function<void(bool)>& hoverTick) const {
    if (!row.isBrowser()) {
        return View(PickCheck({.on = picked, .offered = offered, .pressing = false})).padding(Edges::horizontal, 4);
    }
    auto model = flow;
    auto id = row.id();
    return View(PickCheck({.on = picked, .offered = offered, .pressing = tickHover}))
        .padding(Edges::horizontal, 4)
        .frame({.width = 30, .height = 40})
        .contentShape(Shape::rectangle())
        .onHover(hoverTick)
        .onTapGesture([model, id] {
            if (model) model->clickRow(id);
        })
        .help(Look::wholePickLabel(row, picked))
        .accessibilityHidden()
        .padding(Edges::horizontal, -1);
}

View TargetRowView::chevron() const {
    if (!row.isBrowser()) return Shape::rectangle().fill(Color::clear()).frame({.width = 14, .height = 40});
    const auto& p = environment().get<PaletteKey>();
    return View(ChevronLeftGlyph())
        .rotationEffect(std::numbers::pi)
        .foreground(panelOpen ? p.accent : p.sub.opacity(0.75))
        .offset(panelOpen ? 3 : 0, 0)
        .animation(Motion::move(0.35), panelOpen)
        .frame({.width = 14, .height = 40})
        .accessibilityHidden();
}

View TargetRowView::body() const {
    auto tickHover = state<bool>(false);
    const auto& p = environment().get<PaletteKey>();
    const Text title = Text(row.name()).font(Font::system(14, FontWeight::medium)) +
                       Text(row.meta()).font(Font::system(13)).foreground(p.sub);
    View column = VStack({.spacing = 1, .horizontal = HorizontalAlignment::leading},
                         {View(title).lineLimit(1),
                          Text(subtitle)
                              .font(Font::system(12.5))
                              .foreground(p.sub)
                              .lineLimit(1)
                              .contentTransition(ContentTransition::opacity)})
                      .frame({.maxWidth = infinity, .alignment = Alignment::leading()});
    return HStack({.spacing = 9, .vertical = VerticalAlignment::center},
                  {View(AppIcon({.bundleID = row.bundleID(), .size = 40})), column,
                   tick(*tickHover, [tickHover](bool inside) { tickHover.set(inside); }), chevron()})
        .padding(EdgeInsets{0, 4, 0, 10});
}

View TargetList::body() const {
    auto hovered = state<std::optional<std::string>>(std::nullopt);
    const auto& p = environment().get<PaletteKey>();
    auto& sheet = flow->sheet();
    if (sheet.rows().empty()) {
        return targetListNote(p, sheet.loaded() ? Copy::noTargets : Copy::lookingAtWhatsOpen, 120);
    }
    const auto rows = sheet.visibleRows();
    if (rows.empty()) return targetListNote(p, Copy::noAppMatches, 50);

    std::vector<bool> picked;
    std::vector<Look::RowFacts> facts;
    for (const auto& row : rows) {
        const auto id = row.id();
        picked.push_back(sheet.isPicked(id));
        facts.push_back({id, picked.back(), sheet.isPanelRow(id)});
    }
    auto model = flow;
    ViewList items;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        const auto& id = facts[i].id;
        const bool lit = sheet.isLit(id, *hovered);
        const bool offered = lit || facts[i].panelRow;
        View face = TargetRowView({.row = row,
                                   .subtitle = sheet.subtitle(row),
                                   .picked = picked[i],
                                   .offered = offered,
                                   .panelOpen = facts[i].panelRow,
                                   .flow = model});
        View shown = face.frame({.height = Look::rowHeight})
                         .background(pickedRowBackground(p, picked[i], offered, Look::joins(picked, i)))
                         .overlay(targetListSeparator(p, Look::separator(facts, i, *hovered)), Alignment::bottom())
                         .contentShape(Shape::rectangle())
                         .onTapGesture([model, id] { model->openRow(id); })
                         .onHover([hovered, model, id](bool inside) {
                             if (!inside) return;
                             hovered.set(id);
                             model->sheet().hoverEntered(id);
                         })
                         .background(rowTopProbe(geometry, id))
                         .accessibilityElement(ChildrenMode::combine)
                         .accessibilityIdentifier("target-" + id)
                         .accessibilityAddTraits(picked[i] ? traitButton | traitSelected : traitButton)
                         .accessibilityHint(row.isBrowser() ? std::string(Copy::showTabs) : std::string())
                         .accessibilityAction([model, id] { model->openRow(id); });
        if (row.isBrowser()) {
            shown = shown.accessibilityAction(Look::wholePickLabel(row, picked[i]),
                                              [model, id] { model->clickRow(id); });
        }
        items.append(shown.id(id));
    }
    const double height = Look::maxHeight(rows.size(), geometry->listMaxHeight());
    return ScrollView(VStack({.spacing = 0}, items).padding(Edges::horizontal, 2), Axis::vertical,
                      ScrollIndicators::automatic)
        .padding(Edges::horizontal, -2)
        .frame({.maxHeight = height})
        .onHover([hovered, model](bool inside) {
            if (inside) return;
            hovered.set(std::nullopt);
            model->sheet().hoverLeft();
        });
}

}  // namespace tarnhollow::ui
