/*
 * Builds the card from the flow at each drawing and keeps no state of its own. `body` ends with an
 * empty view when the flow holds no summary; otherwise it stacks the texts, the folding list from
 * `summaryDetails`, an optional offer line and the buttons. Clicks go back as flow calls, and a
 * later drawing shows their result: the open flag that `summaryDetails` reads is the one its own
 * button toggles.
 */
#include "TarnhollowUI/Session/SummaryCard.h"

#include <numbers>

#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Components/Buttons.h"
#include "TarnhollowUI/Theme/Motion.h"
#include "TarnhollowUI/Theme/Surface.h"

namespace tarnhollow::ui {

using namespace platform::views;
namespace Copy = core::Copy;

namespace {

// `open` is read once here and steers the arrow, the presence of the list and both animations, so
// they turn and fold together.
View summaryDetails(const std::shared_ptr<core::AppFlow>& flow, const core::SessionSummary& summary, const Palette& p) {
    const bool open = flow->summaryDetailsOpen();
    auto model = flow;
    View row = HStack({.vertical = VerticalAlignment::center},
                      {Text(std::string(Copy::whatHandled)), Spacer(),
                       Text("▾").rotationEffect(open ? std::numbers::pi : 0).animation(Motion::move(0.35), open)})
                   .font(Font::system(13))
                   .padding(Edges::vertical, 9)
                   .padding(Edges::horizontal, 14);
    // The content shape makes the whole rounded rectangle clickable, including the empty stretch
    // the spacer leaves between label and arrow.
    row = hairline(row, p.hairline, 10).contentShape(Shape::roundedRectangle(10, CornerStyle::continuous));
    View toggle = Button([model] { model->toggleSummaryDetails(); }, row)
                      .buttonStyle(BareButton::make())
                      .accessibilityIdentifier("summary-details");
    ViewList lines;
    // The wording doubles as the row's identity, so two equal lines would share one id.
    for (const auto& line : Copy::handled(summary.stats, summary.appName)) {
        lines.append(Text(line).font(Font::system(13)).lineSpacing(2).id(line));
    }
    View list = VStack({.spacing = 6, .horizontal = HorizontalAlignment::leading}, lines)
                    .padding(EdgeInsets{8, 6, 4, 6})
                    .accessibilityElement(ChildrenMode::contain)
                    .accessibilityIdentifier("summary-handled")
                    .transition(Transition::opacity().combined(Transition::move(Edge::top)));
    return VStack({.spacing = 0, .horizontal = HorizontalAlignment::leading}, {toggle, when(open, list)})
        .animation(Motion::move(0.45), open);
}

View summaryButtons(const std::shared_ptr<core::AppFlow>& flow) {
    // The actions run long after this call has returned, so they capture their own shared pointer
    // instead of the reference parameter.
    auto model = flow;
    return HStack({.spacing = 8, .vertical = VerticalAlignment::center},
                  {OutlineButton({.label = Text(std::string(Copy::startAnother)).font(Font::system(14)),
                                  .action = [model] { model->openSheet(core::SheetSource::other); }})
                       .accessibilityIdentifier("start-another"),
                   PrimaryButton({.label = Text(std::string(Copy::done)).font(Font::system(14, FontWeight::medium)),
                                  .action = [model] { model->dismissSummary(); }})
                       .accessibilityIdentifier("summary-done")})
        .padding(Edges::top, 4);
}

}  // namespace

View SummaryCard::body() const {
    const auto& summary = flow->summary();
    if (!summary) return EmptyView();
    const auto& p = environment().get<PaletteKey>();
    const auto updates = flow->updates();
    // A flow without an updates object counts as having no offer. The line below also needs a
    // callable `offerLine`, as calling an empty `std::function` throws.
    const auto offer = updates ? updates->summaryOffer() : std::nullopt;
    View offerView =
        offer && offerLine
            ? offerLine(flow, *offer).transition(Transition::opacity().combined(Transition::move(Edge::bottom)))
            : EmptyView();
    View card = VStack({.spacing = 12, .horizontal = HorizontalAlignment::leading},
                       {Text(summary->title()).font(Font::system(13)).foreground(p.sub),
                        Text(summary->big())
                            .tracking(-1.32)
                            .font(Font::system(44, FontWeight::semibold))
                            .accessibilityIdentifier("summary-big"),
                        Text(summary->target).font(Font::system(14)).lineSpacing(1), summaryDetails(flow, *summary, p),
                        offerView, summaryButtons(flow)});
    // The padding lies inside the fixed width: 340 less 22 on either side leaves 296 for the
    // content.
    card = card.padding(22).frame({.width = 340, .alignment = Alignment::leading()});
    // The animation is keyed on whether there is an offer, so it covers one coming or going, not
    // one offer replacing another.
    return surface(card, SurfaceStyle::glass, 20)
        .animation(Motion::move(0.35), offer.has_value())
        .accessibilityElement(ChildrenMode::contain)
        .accessibilityIdentifier("summary");
}

}  // namespace tarnhollow::ui
