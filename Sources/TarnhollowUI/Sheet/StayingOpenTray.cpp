#include "TarnhollowUI/Sheet/StayingOpenTray.h"

#include <algorithm>

#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Components/AppIcon.h"
#include "TarnhollowUI/Components/Buttons.h"
#include "TarnhollowUI/Components/LetterTile.h"
#include "TarnhollowUI/Theme/Motion.h"

namespace tarnhollow::ui {

using namespace platform::views;
namespace Copy = core::Copy;
using PickCard = core::StartSheetModel::PickCard;

namespace {

// Chips left to right at their ideal sizes, wrapping onto new lines; each
// centred in its line.
class TrayChipFlow final : public Layout {
public:
    explicit TrayChipFlow(double spacing) : spacing_(spacing) {}

    Size sizeThatFits(ProposedSize proposal, const std::vector<LayoutSubview>& subviews) const override {
        const double width = proposal.width.value_or(infinity);
        const auto lines = arrange(width, subviews);
        double height = 0, widest = 0;
        for (const auto& line : lines) {
            height += line.height;
            widest = std::max(widest, line.width);
        }
        if (!lines.empty()) height += spacing_ * static_cast<double>(lines.size() - 1);
        return {std::isfinite(width) ? std::max(widest, 0.0) : widest, height};
    }

    void placeSubviews(const Rect& bounds, ProposedSize, const std::vector<LayoutSubview>& subviews) const override {
        double y = bounds.y;
        for (const auto& line : arrange(bounds.width, subviews)) {
            double x = bounds.x;
            for (std::size_t i = line.first; i < line.last; ++i) {
                const auto size = subviews[i].sizeThatFits({});
                subviews[i].place({x, y + (line.height - size.height) / 2}, UnitPoint::topLeading(),
                                  ProposedSize::of(size));
                x += size.width + spacing_;
            }
            y += line.height + spacing_;
        }
    }

private:
    struct Line {
        std::size_t first = 0, last = 0;
        double width = 0, height = 0;
    };
    std::vector<Line> arrange(double width, const std::vector<LayoutSubview>& subviews) const {
        std::vector<Line> lines;
        for (std::size_t i = 0; i < subviews.size(); ++i) {
            const auto size = subviews[i].sizeThatFits({});
            if (lines.empty() || (lines.back().last > lines.back().first &&
                                  lines.back().width + spacing_ + size.width > width)) {
                lines.push_back({i, i, 0, 0});
            }
            auto& line = lines.back();
            line.width += (line.last > line.first ? spacing_ : 0) + size.width;
            line.height = std::max(line.height, size.height);
            line.last = i + 1;
        }
        return lines;
    }
    double spacing_;
};

// The link that clears every pick, underlined under the pointer.
View trayClearLink(const Palette& p, bool hover, const State<bool>& hoverState, std::function<void()> action) {
    return Text(std::string(Copy::clearPicks))
        .font(Font::system(12, FontWeight::semibold))
        .foreground(p.accent)
        .underline(hover)
        .contentShape(Shape::rectangle())
        .onHover([hoverState](bool inside) { hoverState.set(inside); })
        .onTapGesture(action)
        .accessibilityAction(action)
        .accessibilityAddTraits(traitButton)
        .accessibilityIdentifier("clear-picks");
}

View trayAppIconTile(const Palette& p, const std::string& bundleID) {
    const Shape tile = Shape::roundedRectangle(6, CornerStyle::continuous);
    return View(AppIcon({.bundleID = bundleID, .size = 24.8}))
        .frame({.width = 20, .height = 20})
        .clipShape(tile)
        .overlay(tile.strokeBorder(p.ink.opacity(p.dark ? 0.16 : 0.14), 0.5).allowsHitTesting(false))
        .accessibilityHidden();
}

}  // namespace

View TrayRemoveButton::body() const {
    auto hover = state<bool>(false);
    const double corner = radius.value_or(size / 2);
    const Shape shape = Shape::roundedRectangle(corner, CornerStyle::continuous);
    const auto& p = environment().get<PaletteKey>();
    const Color fill = *hover ? hoverFill.value_or(standardGray().opacity(hoverOpacity)) : Color::clear();
    View face = Text(glyph)
                    .font(Font::system(glyphSize))
                    .foreground(p.sub)
                    .frame({.width = size, .height = size})
                    .background(shape.fill(fill))
                    .animation(Motion::fade(0.2), *hover)
                    .contentShape(shape);
    return Button(action, face)
        .buttonStyle(BareButton::make())
        .onHover([hover](bool inside) { hover.set(inside); })
        .help(tooltip)
        .accessibilityLabel(tooltip)
        .accessibilityIdentifier(identifier);
}

View TabChip::body() const {
    const auto& p = environment().get<PaletteKey>();
    const auto host = core::URLText::host(tab.url);
    const auto title = tab.displayTitle();
    return HStack({.spacing = 6, .vertical = VerticalAlignment::center},
                  {View(LetterTile({.letter = LetterTile::letterFor(tab.title, host),
                                    .color = tintFor(host),
                                    .size = 14,
                                    .radius = 4,
                                    .fontSize = 8})),
                   Text(title)
                       .font(Font::system(12))
                       .lineLimit(1)
                       .truncationMode(Truncation::tail)
                       .frame({.maxWidth = 130, .alignment = Alignment::leading()})
                       .fixedSize(true, false),
                   View(TrayRemoveButton({.tooltip = "Remove " + title,
                                          .glyph = "\u2715",
                                          .glyphSize = 9,
                                          .size = 18,
                                          .hoverOpacity = 0.16,
                                          .radius = 5,
                                          .hoverFill = p.ink.opacity(p.dark ? 0.14 : 0.10),
                                          .identifier = "remove-tab-" + tab.id,
                                          .action = remove}))})
        .padding(EdgeInsets{0, 6, 0, 4})
        .frame({.height = 26})
        .background(Shape::roundedRectangle(8, CornerStyle::continuous).fill(p.ink.opacity(p.dark ? 0.08 : 0.05)))
        .accessibilityElement(ChildrenMode::contain);
}

std::string PickCardView::removeHelp(const PickCard& card) {
    return "Remove " + card.name + (card.windowLabel.empty() ? "" : " " + card.windowLabel);
}

View PickCardView::body() const {
    const auto& p = environment().get<PaletteKey>();
    const bool reduce = environment().reduceMotion;
    auto model = flow;
    const auto rowID = card.rowID;
    Text name = Text(card.name).font(Font::system(13, FontWeight::medium));
    if (!card.windowLabel.empty()) {
        name = name + Text("  " + card.windowLabel).font(Font::system(13)).foreground(p.sub);
    }
    View head = HStack(
        {.spacing = 9, .vertical = VerticalAlignment::center},
        {trayAppIconTile(p, card.bundleID),
         View(name).lineLimit(1).truncationMode(Truncation::tail).frame(
             {.maxWidth = infinity, .alignment = Alignment::leading()}),
         Text(card.detail)
             .font(Font::system(12))
             .foreground(p.sub)
             .lineLimit(1)
             .fixedSize()
             .contentTransition(ContentTransition::opacity),
         View(TrayRemoveButton({.tooltip = removeHelp(card),
                                .glyph = "\u2715",
                                .glyphSize = 10,
                                .size = 20,
                                .hoverOpacity = 0.16,
                                .radius = 6,
                                .hoverFill = p.ink.opacity(p.dark ? 0.12 : 0.08),
                                .identifier = "remove-" + rowID,
                                .action = [model, rowID] { model->sheet().removePick(rowID); }}))});
    ViewList column{head};
    if (!card.tabs.empty()) {
        ViewList chips;
        for (const auto& tab : card.tabs) {
            const auto tabID = tab.id;
            chips.append(View(TabChip({.tab = tab,
                                       .remove = [model, tabID, rowID] { model->sheet().removeTab(tabID, rowID); }}))
                             .transition(reduce ? Transition::opacity()
                                                : Transition::scale(0.9, UnitPoint::leading())
                                                      .combined(Transition::opacity()))
                             .id(tab.id));
        }
        column.append(CustomLayout(std::make_shared<TrayChipFlow>(5), chips)
                          .padding(Edges::leading, 29)
                          .transition(reduce ? Transition::opacity()
                                             : Transition::scale(0.9, UnitPoint::topLeading())
                                                   .combined(Transition::opacity())));
    }
    const Shape shape = Shape::roundedRectangle(11, CornerStyle::continuous);
    return VStack({.spacing = 7, .horizontal = HorizontalAlignment::leading}, column)
        .padding(EdgeInsets{8, 9, 8, 8})
        .background(shape.fill(p.cardTop).shadow(p.dark ? Color::black(0.3) : p.ink.opacity(0.05), 1, 0, 1))
        .overlay(shape.strokeBorder(p.dark ? Color::white(1, 0.10) : p.ink.opacity(0.12), 0.5).allowsHitTesting(false))
        .accessibilityElement(ChildrenMode::contain)
        .accessibilityIdentifier("pick-" + rowID);
}

View StayingOpenTray::body() const {
    auto cardsHeight = state<double>(0);
    auto clearHover = state<bool>(false);
    const auto& p = environment().get<PaletteKey>();
    const bool reduce = environment().reduceMotion;
    auto& sheet = flow->sheet();
    auto model = flow;
    const auto cards = sheet.pickCards();

    View header = HStack({.spacing = 8, .vertical = VerticalAlignment::center},
                         {Text(std::string(Copy::stayingOpen)).font(Font::system(13, FontWeight::semibold)),
                          Text(sheet.traySummary())
                              .font(Font::system(12))
                              .foreground(p.sub)
                              .lineLimit(1)
                              .contentTransition(ContentTransition::opacity),
                          Spacer(0),
                          when(sheet.hasPicks(), trayClearLink(p, *clearHover, clearHover,
                                                               [model] { model->sheet().clearPicks(); })
                                                     .transition(Transition::opacity()))});
    View content = EmptyView();
    if (cards.empty()) {
        content = Text(std::string(Copy::pickSomethingAbove))
                      .font(Font::system(12.5))
                      .foreground(p.sub)
                      .transition(Transition::opacity());
    } else {
        ViewList items;
        for (const auto& card : cards) {
            items.append(View(PickCardView({.card = card, .flow = flow}))
                             .transition(reduce ? Transition::opacity()
                                                : Transition::scale(0.9, UnitPoint::top())
                                                      .combined(Transition::opacity()))
                             .id(card.rowID));
        }
        View list = VStack({.spacing = 6}, items).background(GeometryReader([cardsHeight](const GeometryProxy& proxy) {
            const double height = proxy.size.height;
            return Shape::rectangle()
                .fill(Color::clear())
                .onAppear([cardsHeight, height] { cardsHeight.set(height); })
                .onChange(height, std::function<void(const double&, const double&)>(
                                      [cardsHeight](const double&, const double& now) { cardsHeight.set(now); }));
        }));
        if (scrolls(*cardsHeight)) {
            content = ScrollView(list, Axis::vertical, ScrollIndicators::visible).frame({.height = scrollHeight});
        } else {
            content = list;
        }
    }
    const Shape shape = Shape::roundedRectangle(14, CornerStyle::continuous);
    return VStack({.spacing = 10, .horizontal = HorizontalAlignment::leading}, {header, content})
        .animation(Motion::reduce() ? Animation::easeInOut(0.15) : Animation::spring(0.25, 0.85), cards)
        .padding(12)
        .frame({.maxWidth = infinity, .alignment = Alignment::leading()})
        .background(shape.fill(p.accent.opacity(p.dark ? 0.10 : 0.07)))
        .overlay(shape.strokeBorder(p.accent.opacity(p.dark ? 0.28 : 0.22), 0.5).allowsHitTesting(false))
        .accessibilityElement(ChildrenMode::contain)
        .accessibilityLabel(std::string(Copy::stayingOpen))
        .accessibilityIdentifier("staying-open");
}

}  // namespace tarnhollow::ui
