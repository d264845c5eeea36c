/*
 * Builds the task views from the session's props, starting from a single row. TaskRows turns the
 * props into lines and stacks one taskRow for each; PlainList and GlassList put a heading above it
 * and choose its padding and hairline opacity, while CompactTaskCard shows just the current title
 * and a count. The two glass views frame their content first and put PaintedGlass behind it as a
 * background, so the pane takes the size of the framed content.
 */
#include "TarnhollowUI/Backdrops/TaskLists.h"

#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Backdrops/CoverStyles.h"
#include "TarnhollowUI/Backdrops/FocusHeader.h"
#include "TarnhollowUI/Backdrops/PaintedGlass.h"

namespace tarnhollow::ui {

using namespace platform::views;

namespace {

View taskRow(const TaskLine& line, double padding, double rule) {
    // Done is tested before current, so a line that is both gets 0.36, not 1.0.
    const double titleAlpha = line.done ? 0.36 : line.current ? 1.0 : 0.62;
    View number = Text(line.number)
                      .font(Font::system(15, FontWeight::medium).monospacedDigit())
                      .tracking(0.9)
                      .foreground(line.numberColor());
    // The title takes the width the number leaves, and fixedSize(false, true) lets a long one wrap
    // to its full height instead of being cut.
    View title = Text(line.title)
                     .font(Font::system(22))
                     .strikethrough(line.done)
                     .foreground(labelInk(titleAlpha))
                     .lineSpacing(2)
                     .fixedSize(false, true)
                     .frame({.maxWidth = infinity, .alignment = Alignment::leading()});
    // The hairline is an overlay on the row's top edge, so it adds no height: a padding of 20
    // gives 21.3 above and below the text. The first row has a line too, and nothing closes the
    // last.
    return HStack(VerticalAlignment::firstTextBaseline, 20.0, {number, title})
        .padding(Edges::vertical, padding + 1.3)
        .overlay(Shape::rectangle().fill(labelInk(rule)).frame({.height = 1}), Alignment::top());
}

}  // namespace

View TaskRows::body() const {
    const auto lines = taskLines(input.props);
    std::vector<View> rows;
    // The position is the row's identity, so two tasks with the same title stay separate rows.
    for (std::size_t i = 0; i < lines.size(); ++i)
        rows.push_back(taskRow(lines[i], input.padding, input.rule).id(static_cast<int>(i)));
    return VStack({.spacing = 0, .horizontal = HorizontalAlignment::leading}, ViewList(std::move(rows)));
}

View PlainList::body() const {
    return VStack({.spacing = 0, .horizontal = HorizontalAlignment::leading},
                  {smallCaps(core::Copy::thisSession, {.size = 15, .spacing = 3.6, .alpha = 0.45})
                       .padding(Edges::bottom, 18),
                   TaskRows({.props = props, .padding = 20, .rule = 0.1})})
        .frame({.width = 380});
}

View GlassList::body() const {
    const auto& props = input.props;
    const auto total = static_cast<std::int64_t>(props.tasks.size());
    View header = HStack(VerticalAlignment::firstTextBaseline, std::nullopt,
                         {smallCaps(core::Copy::thisSession, {.size = 15, .spacing = 3.6, .alpha = 0.62}), Spacer(),
                          Text(core::Copy::taskProgress(props.tasksDone(), total))
                              .font(Font::system(17).monospacedDigit())
                              .foreground(labelInk(0.62))});
    View footer = HStack(VerticalAlignment::center, std::nullopt,
                         {Text(std::string(core::Copy::focusSession)), Spacer(),
                          Text(std::to_string(props.minutesLeft()) + " " + std::string(core::Copy::minLeft))
                              .font(Font::system(17).monospacedDigit())})
                      .font(Font::system(17))
                      .foreground(labelInk(0.55));
    // The padding sits inside the 440 by 520 frame and leaves 352 by 436 for the content; the
    // Spacer takes up the free height and holds the footer at the bottom. The shadow is applied
    // before the background, so it belongs to the text and hairlines, not to the pane.
    View list = VStack({.spacing = 0, .horizontal = HorizontalAlignment::leading},
                       {header.padding(Edges::bottom, 22), TaskRows({.props = props, .padding = 22, .rule = 0.12}),
                        Spacer(), footer})
                    .shadow(Color::black(0.35), 6, 0, 1)
                    .padding(EdgeInsets{.top = 44, .leading = 44, .bottom = 40, .trailing = 44})
                    .frame({.width = 440, .height = 520});
    if (!input.painted) return list;
    return list.background(
        PaintedGlass({.radius = 44, .insetShadowBlur = 40, .edge = 1, .top = 1, .bottomShadow = 18}));
}

View CompactTaskCard::body() const {
    const auto& props = input.props;
    const auto total = static_cast<std::int64_t>(props.tasks.size());
    View card = VStack(HorizontalAlignment::center, 24.0,
                       {FocusHeader({.title = currentTaskTitle(props), .compact = true, .labelAlpha = 0.55, .gap = 24}),
                        Text(core::Copy::tasksCompleted(props.tasksDone(), total))
                            .font(Font::system(44).monospacedDigit())
                            .foreground(labelInk(0.55))});
    // Without glass the content has the full 900; with it the side padding of 60 comes off inside
    // the frame and leaves 780.
    if (!input.glass) return card.frame({.width = 900});
    return card.padding(EdgeInsets{.top = 56, .leading = 60, .bottom = 56, .trailing = 60})
        .frame({.width = 900})
        .background(PaintedGlass({.radius = 80, .insetShadowBlur = 80, .edge = 2, .top = 3, .bottomShadow = 40}));
}

}  // namespace tarnhollow::ui
