/*
 * Turns the model's current drag into views and builds the invitation for an empty schedule.
 * DraftLayer::body reads the draft, looks up the dragged block, cuts the draft with parts() and
 * wraps each piece in FollowsPointer, which picks between the pointer and the snapped slot. With
 * no block to show, the pieces are DraftBlocks. The invitation tests the same draft the other way
 * round, so the two are not shown together.
 */
#include "TarnhollowUI/Schedule/DraftLayer.h"

#include <algorithm>
#include <cmath>

#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Schedule/ReservationBlocks.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

using namespace platform::views;

// Times are minutes from midnight. Day 2, start 1380, length 120 leaves 60 minutes until midnight
// and gives {2, 1380, 60, true} and {3, 0, 60, false}. On day 6 the same draft gives the first
// piece alone.
std::vector<DraftLayer::Part> DraftLayer::parts(const core::ScheduleModel::Draft& draft) {
    std::vector<Part> pieces;
    const std::int64_t untilMidnight = 1440 - draft.start;
    if (draft.day <= 6) pieces.push_back({draft.day, draft.start, std::min(untilMidnight, draft.length), true});
    if (draft.length > untilMidnight && draft.day + 1 <= 6) {
        pieces.push_back({draft.day + 1, 0, draft.length - untilMidnight, false});
    }
    return pieces;
}

View DraftLayer::body() const {
    const auto& draft = model->draft();
    if (!draft) return EmptyView();
    const auto& dragged = model->draggedBlock();
    const auto& blocks = model->week().blocks;
    // Stays empty when the dragged id is not among this week's blocks; the drag is then drawn as a
    // plain draft.
    std::optional<core::ScheduleBlock> block;
    if (dragged) {
        const auto found = std::find_if(blocks.begin(), blocks.end(), [&](const auto& b) { return b.id == *dragged; });
        if (found != blocks.end()) block = *found;
    }
    const auto& text = model->draftText();
    const bool moving = model->isMoving();
    const double column = std::isfinite(metrics.columnWidth) ? std::max(0.0, metrics.columnWidth) : 0.0;
    ViewList pieces;
    for (const auto& part : parts(*draft)) {
        View content = block ? View(BlockView({.block = *block,
                                               .text = text,
                                               .selected = true,
                                               .past = false,
                                               .clashes = draft->clashes,
                                               .lifted = true}))
                             : View(DraftBlock({.time = text.time, .clashes = draft->clashes}));
        // At 0.75 points a minute, an hour gives 45 - 2 = 43 points. Ten minutes would give 5.5
        // and are raised to 6, so a very short piece can still be seen.
        const double height = std::max(6.0, GridMetrics::scale * static_cast<double>(part.length) - 2);
        content = content.frame({.width = std::max(0.0, column - 6), .height = height});
        // Pieces stand 3 points inside their column on both sides: with columns of 100, day 2
        // starts at 203 and is 94 wide. The lowest top keeps the piece inside the day, 1080 - 43 =
        // 1037 for an hour. The pieces lie on different days, so the day is a distinct id.
        pieces.append(View(FollowsPointer({.pointer = pointer,
                                           .follows = moving && part.isFirst,
                                           .x = static_cast<double>(part.day) * column + 3,
                                           .resting = GridMetrics::scale * static_cast<double>(part.start),
                                           .lowest = GridMetrics::dayHeight - height,
                                           .content = content}))
                          .id(part.day));
    }
    // Presses must fall through to the canvas, which handles the drag drawn here.
    return ZStack(Alignment::topLeading(), std::move(pieces))
        .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading()})
        .allowsHitTesting(false)
        .accessibilityHidden();
}

std::string DraftBlock::broken(const std::string& time) {
    static const std::string dash = "\u2013";
    std::string out;
    for (std::size_t i = 0; i < time.size();) {
        // The dash takes several bytes in UTF-8, so it is matched as a whole; other characters are
        // copied byte by byte and come out intact. Near the end compare sees a shorter rest and
        // finds no match.
        if (time.compare(i, dash.size(), dash) == 0) {
            out += dash + "\n";
            i += dash.size();
        } else {
            out += time[i++];
        }
    }
    return out;
}

View DraftBlock::body() const {
    const auto& p = environment().get<PaletteKey>();
    const Shape shape = Shape::roundedRectangle(8, CornerStyle::continuous);
    const Font font = Font::system(11, FontWeight::semibold).monospacedDigit();
    // The one-line time is offered first; the version broken after the dash is for columns too
    // narrow for it.
    return ViewThatFits(Axis::horizontal,
                        {Text(time).font(font).lineLimit(1), Text(broken(time)).font(font).lineLimit(2)})
        .foreground(p.accent)
        .padding(EdgeInsets{5, 7, 5, 7})
        .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading()})
        .background(shape.fill(Palette::blue().opacity(0.14)))
        .overlay(shape.strokeBorder(clashes ? Palette::clash(p.dark) : Palette::blue(), 1.5))
        .shadow(Palette::blue().opacity(0.2), 10, 0, 8);
}

View FirstReservationInvite::body() const {
    const auto& p = environment().get<PaletteKey>();
    if (!model->isEmpty() || model->draft()) return EmptyView();
    const Shape dashed = Shape::roundedRectangle(8, CornerStyle::continuous);
    View illustration =
        ZStack(Alignment::bottomTrailing(),
               {dashed.fill(Palette::blue().opacity(0.1))
                    .overlay(dashed.strokeBorder(Palette::blue(), StrokeStyle{.lineWidth = 1.5, .dash = {4, 3}}))
                    .frame({.width = 46, .height = 50})
                    .padding(EdgeInsets{4, 8, 12, 10}),
                Symbol("cursorarrow").font(Font::system(18, FontWeight::semibold)).foreground(Palette::blue())})
            .frame({.width = 64, .height = 66});
    const Shape card = Shape::roundedRectangle(20, CornerStyle::continuous);
    View invite = VStack(HorizontalAlignment::center, 10.0,
                         {illustration,
                          Text(std::string(core::Copy::reserveFirstApp)).font(Font::system(16, FontWeight::semibold)),
                          Text(std::string(core::Copy::reserveFirstAppHint))
                              .font(Font::system(13))
                              .foreground(p.sub)
                              .multilineTextAlignment(TextAlignment::center)
                              .frame({.maxWidth = 240})})
                      .padding(EdgeInsets{24, 30, 24, 30})
                      .background(card.fill(p.cardTop.opacity(0.82)))
                      .overlay(card.strokeBorder(p.hairline, 0.5))
                      .shadow(Palette::shadowInk().opacity(0.12), 20, 0, 18)
                      .fixedSize()
                      .accessibilityElement(ChildrenMode::combine)
                      .accessibilityIdentifier("schedule-invite");
    // The card is placed at 44 percent of the height, 264 in an area 600 high, a little above the
    // middle.
    return GeometryReader([invite](const GeometryProxy& proxy) -> View {
               return invite.position(proxy.size.width * 0.5, proxy.size.height * 0.44);
           })
        .allowsHitTesting(false);
}

}  // namespace tarnhollow::ui
