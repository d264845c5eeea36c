/*
 * Turns the model's week into placed, styled blocks. The layer reads the selection, the drag, the
 * past ids and the prepared texts from the model, derives a few flags for each block and passes
 * them to the block view, which settles colours, ring and labels from them. Each block sits in a
 * button whose action goes back to the model through `select`. The block view's inputs also let a
 * caller override the clash flag or ask for a larger, lifted shadow, which this layer leaves
 * alone.
 */
#include "TarnhollowUI/Schedule/ReservationBlocks.h"

#include <algorithm>

#include "Platform/Views/Views.h"
#include "TarnhollowUI/Components/AppIcon.h"
#include "TarnhollowUI/Components/Buttons.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

using namespace platform::views;
using core::ScheduleBlock;

namespace {

using BlockState = ScheduleBlock::State;

// Shows at most `iconCount` icons, falling back to the block's single app when its list is empty.
// The row keeps its natural width, so one that is too wide counts as not fitting in `ViewThatFits`
// instead of being truncated.
View blockDetail(const Palette& p, const ScheduleBlock& block, const std::string& label, bool highlighted,
                 bool repeating, std::size_t iconCount) {
    const std::vector<core::ReservedApp> apps = block.apps.empty() ? std::vector{block.app} : block.apps;
    ViewList icons;
    for (std::size_t i = 0; i < std::min(iconCount, apps.size()); ++i) {
        icons.append(AppIcon({.bundleID = apps[i].bundleID, .size = 12})
                         .background(Shape::circle().fill(p.cardTop))
                         .overlay(Shape::circle().strokeBorder(highlighted ? Palette::blue() : p.cardTop, 1))
                         .id(apps[i].bundleID));
    }
    return HStack(VerticalAlignment::center, 4.0,
                  {HStack(VerticalAlignment::center, -4.0, std::move(icons)),
                   Text(label).font(Font::system(11).monospacedDigit()), when(repeating, Symbol("repeat"))})
        .font(Font::system(11))
        .lineLimit(1)
        .fixedSize(true, false);
}

}  // namespace

View BlockView::body() const {
    const auto& p = environment().get<PaletteKey>();
    const bool reduce = environment().reduceMotion;
    const double h = 0.75 * static_cast<double>(block.length);
    // A selected block in the past is not highlighted: it keeps its state's colours and shows the
    // selection by its ring and full opacity.
    const bool highlighted = selected && !past;
    const bool clash = clashes.value_or(block.clashes);
    const bool missed = block.state == BlockState::missed;

    // Below 33 points, that is under 44 minutes, the detail row is dropped, so a missed block
    // carries the word in its title instead. At 40 minutes the block is 30 points high and the
    // title says it; at 60 minutes, 45 points, the detail row does.
    const std::string title = (h < 33 && missed && !highlighted ? "Missed · " : "") + block.title;
    const std::string detailLabel = missed && !highlighted ? "Missed" : text ? text->start : std::string();
    // Candidates run from widest to narrowest, and the first that fits is used. The last, the
    // label alone, has no fixed width and so may be truncated in a very narrow lane.
    ViewList details;
    if (block.repeats) details.append(blockDetail(p, block, detailLabel, highlighted, true, 2));
    details.append(blockDetail(p, block, detailLabel, highlighted, false, 2));
    details.append(blockDetail(p, block, detailLabel, highlighted, false, 1));
    details.append(Text(detailLabel).font(Font::system(11).monospacedDigit()).lineLimit(1));

    const Color ink = highlighted ? Color::white() : missed ? p.missedText() : p.ink;
    const Color bar = highlighted                         ? Color::white().opacity(0.45)
                      : block.state == BlockState::kept   ? p.ink.opacity(0.3)
                      : block.state == BlockState::missed ? Palette::missed()
                                                          : Palette::blue();
    const Shape shape = Shape::roundedRectangle(6, CornerStyle::continuous);
    View fill = highlighted ? shape.fill(Palette::primaryFill())
                            : shape.fill(p.cardTop).overlay(shape.fill(missed ? Palette::missed().opacity(0.1)
                                                                              : Color::clear()));
    // A clash outranks the selection and the selection outranks the series, so a selected block
    // that clashes still shows the clash ring.
    const Color ringColor = clash      ? p.overlapRing()
                            : selected ? p.ink.opacity(0.5)
                            : sameSeries ? p.accent
                                         : p.hairline;
    const double ringWidth = clash || selected || sameSeries ? 1.5 : 0.5;
    const Color shadow = highlighted ? Palette::blue().opacity(0.28) : p.ink.opacity(0.06);
    const double shadowRadius = lifted ? 16 : highlighted ? 8 : 1;

    // The clip comes after the bar, so that the bar's square corners follow the rounded shape, and
    // before the shadow, which it would otherwise cut away.
    return VStack(HorizontalAlignment::leading, 4.0,
                  {Text(title)
                       .font(Font::subheadline().weighted(FontWeight::semibold))
                       .lineLimit(h >= 64 ? 2 : 1),
                   when(h >= 33, ViewThatFits(Axis::horizontal, std::move(details)))})
        .foreground(ink)
        .padding(EdgeInsets{3, 8, 3, 5})
        .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading()})
        .background(fill)
        .overlay(Shape::rectangle().fill(bar).frame({.width = 3}), Alignment::leading())
        .clipShape(shape)
        .overlay(shape.strokeBorder(ringColor, ringWidth))
        // Cast by the block's shape, which its fill covers opaquely: a
        // shadow cast from pixels would make every repaint that touches a
        // block repaint it whole, and its neighbours, through the week.
        .shadow(shadow, shadowRadius, 0, highlighted ? 6 : 1, shape)
        .opacity(selected ? 1.0 : block.state == BlockState::kept ? 0.62 : 1.0)
        .animation(reduce ? Animation::easeOut(0.15) : Animation::easeOut(0.25), selected);
}

View BlocksLayer::body() const {
    const bool reduce = environment().reduceMotion;
    const auto& week = model->week();
    const auto& dragged = model->draggedBlock();
    const auto selectedID = model->selected();
    const auto& selectedBlock = model->selectedBlock();
    const auto& texts = model->texts();
    const auto& pastIDs = model->past();
    // An infinite, NaN or negative column width becomes 0, so no such value reaches the block
    // frames.
    const double w = std::isfinite(metrics.columnWidth) ? std::max(0.0, metrics.columnWidth) : 0.0;
    ViewList blocks;
    for (const auto& block : week.blocks) {
        if (dragged && *dragged == block.id) continue;
        const bool series = selectedID && block.reservation && *selectedID == *block.reservation;
        // When the model names one selected block, only that block counts as selected and the
        // others of its reservation get the series ring. When it names just the reservation, all
        // blocks of that reservation count as selected and none gets the series ring.
        const bool selected = selectedBlock ? selectedBlock->id == block.id : series;
        const bool past = pastIDs.contains(block.id);
        const auto found = texts.find(block.id);
        const std::optional<core::ScheduleModel::BlockText> text =
            found == texts.end() ? std::nullopt : std::optional(found->second);
        const auto frame = GridMetrics{.columnWidth = w}.blockFrame(block);
        // The action captures the shared pointer and a copy of the block, since it can run after
        // this body has returned and the loop's reference is gone.
        auto owner = model;
        View button = Button([owner, block] { owner->select(block); },
                             BlockView({.block = block,
                                        .text = text,
                                        .selected = selected,
                                        .past = past,
                                        .sameSeries = series && !selected}))
                          .buttonStyle(BareButton::make())
                          .accessibilityLabel(text ? text->spoken : block.title)
                          .accessibilityIdentifier("schedule-block-" + block.id);
        if (selected) button = button.accessibilityAddTraits(traitSelected);
        blocks.append(button.frame({.width = frame.width, .height = frame.height})
                          .offset(frame.x, frame.y)
                          .transition(reduce ? Transition::opacity()
                                             : Transition::opacity().combined(Transition::scale(0.92)))
                          .id(block.id));
    }
    return ZStack(Alignment::topLeading(), std::move(blocks))
        .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading()})
        .animation(reduce ? Animation::easeOut(0.15) : Animation::spring(0.4, 0.85), week)
        .allowsHitTesting(false);
}

}  // namespace tarnhollow::ui
