/*
 * Draws the start sheet model's tasks as rows above a text field and sends clicks and edits back
 * to that model. The section's body copies each task into a row and gives it two callbacks that
 * hold the shared model and the row's position. Nothing is kept here but hover flags, so a changed
 * list shows once the body is built again. Row identity, callbacks and accessibility identifiers
 * all rest on the same index and have to change together.
 */
#include "TarnhollowUI/Settings/SessionTasksView.h"

#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Components/Buttons.h"
#include "TarnhollowUI/Settings/SettingsControls.h"
#include "TarnhollowUI/Theme/Motion.h"

namespace tarnhollow::ui {

using namespace platform::views;
namespace Copy = core::Copy;

namespace {

// Shared by the row and the remove button, so both hover fills fade at the same pace. Reduced
// motion shortens the fade to 0.15 s but does not drop it.
Animation taskHoverFade() { return Animation::easeOut(Motion::reduce() ? 0.15 : 0.2); }

struct TaskRow final : ComponentOf<TaskRow> {
    std::size_t index = 0;
    core::SessionTask task;
    std::function<void()> toggle;
    std::function<void()> remove;

    View body() const override {
        const auto& p = environment().get<PaletteKey>();
        auto hover = state<bool>(false);
        const Shape shape = Shape::roundedRectangle(10);
        // The index counts from zero, hence the + 1. A done task keeps its place in the count:
        // with the second of three done, the markers read 1, a check mark, 3.
        View marker = Text(task.done ? "\u2713" : std::to_string(index + 1))
                          .font(Font::system(12, FontWeight::semibold))
                          .foreground(p.accent)
                          .frame({.width = 18});
        View title = Text(task.title)
                         .font(Font::system(14))
                         .strikethrough(task.done)
                         .foreground(task.done ? p.sub : p.ink)
                         .lineLimit(1)
                         .frame({.maxWidth = infinity, .alignment = Alignment::leading()});
        // No radius means half the size, here 24 / 2 = 12, so the hover fill is a circle; no fill
        // colour means the system gray at 0.14.
        View removeButton = RemoveButton({.tooltip = "Remove " + task.title,
                                          .glyph = "\u00D7",
                                          .glyphSize = 15,
                                          .size = 24,
                                          .hoverOpacity = 0.14,
                                          .radius = std::nullopt,
                                          .hoverFill = std::nullopt,
                                          .action = remove,
                                          .identifier = "task-remove-" + std::to_string(index)});
        // The content shape comes after the padding and the frame, so the gaps between number,
        // title and button also count as the row for hover and clicks.
        View row = HStack(VerticalAlignment::center, 10.0, {marker, title, removeButton})
                       .padding(EdgeInsets{0, 10, 0, 6})
                       .frame({.height = 32})
                       .background(shape.fill(*hover ? standardGray().opacity(0.08) : Color::clear()))
                       .animation(taskHoverFade(), *hover)
                       .contentShape(shape)
                       .onHover([hover](bool inside) { hover.set(inside); });
        // `contain` keeps the remove button reachable as an element of its own inside the row;
        // combining them would merge it into the task.
        return tappable(row, toggle)
            .accessibilityElement(ChildrenMode::contain)
            .accessibilityLabel(task.title)
            .accessibilityValue(task.done ? "Done" : "Not done")
            .accessibilityAddTraits(traitButton)
            .accessibilityIdentifier("task-" + std::to_string(index));
    }
};

}  // namespace

View RemoveButton::body() const {
    const auto& p = environment().get<PaletteKey>();
    auto hover = state<bool>(false);
    const Shape shape = Shape::roundedRectangle(cornerRadius());
    // A given `hoverFill` wins and `hoverOpacity` then has no effect.
    const Color fill = hoverFill.value_or(standardGray().opacity(hoverOpacity));
    View face = Text(glyph)
                    .font(Font::system(glyphSize))
                    .foreground(p.sub)
                    .frame({.width = size, .height = size})
                    .background(shape.fill(*hover ? fill : Color::clear()))
                    .animation(taskHoverFade(), *hover)
                    .contentShape(shape);
    View button = Button(action, face)
                      .buttonStyle(BareButton::make())
                      .onHover([hover](bool inside) { hover.set(inside); })
                      .help(tooltip)
                      .accessibilityLabel(tooltip);
    // An empty identifier counts as none, so buttons placed without one do not all get the same
    // blank identifier.
    if (!identifier.empty()) button = button.accessibilityIdentifier(identifier);
    return button;
}

View SessionTasksSection::body() const {
    const auto& p = environment().get<PaletteKey>();
    const auto& items = sheet->tasks().items();
    // The callbacks capture this copy of the shared pointer and not `this`, so they stay valid
    // after the component value that built them is gone.
    auto model = sheet;
    std::vector<View> rows;
    for (std::size_t i = 0; i < items.size(); ++i) {
        TaskRow row;
        row.index = i;
        row.task = items[i];
        // Captured by value, so each row's callbacks keep their own position while the loop goes
        // on: in a list of three, the middle row toggles and removes 1.
        const auto at = static_cast<std::ptrdiff_t>(i);
        row.toggle = [model, at] { model->toggleTask(at); };
        row.remove = [model, at] { model->removeTask(at); };
        // Identity is the position. Removing the first of three tasks leaves the ids 0 and 1, so
        // it is id 2 that goes away and fades while the rows above it take new contents.
        rows.push_back(View(row).id(static_cast<std::int64_t>(i)).transition(Transition::opacity()));
    }
    const Animation motion = Motion::move(0.4);
    // The draft is read from and written to the model at each edit, so it is already there when
    // Return calls addTask(), which takes no text.
    View field = View(CapsuleField({.placeholder = std::string(Copy::addTaskPlaceholder),
                                    .text = Binding<std::string>([model] { return model->taskDraft(); },
                                                                 [model](std::string text) {
                                                                     model->setTaskDraft(text);
                                                                 }),
                                    .submit = [model] { model->addTask(); },
                                    .identifier = "task-draft"}))
                     .padding(Edges::top, 4);
    std::vector<View> children;
    children.push_back(Text(std::string(Copy::tasksLabel))
                           .font(Font::system(12, FontWeight::semibold))
                           .foreground(p.sub)
                           .frame({.maxWidth = infinity, .alignment = Alignment::leading()})
                           .padding(EdgeInsets{2, 6, 4, 6}));
    children.push_back(Group(ViewList(std::move(rows))));
    children.push_back(field);
    // The animation is tied to the number of tasks: adding or removing one moves the rows over 0.4
    // s, while ticking one leaves the count alone and does not start it.
    return VStack(HorizontalAlignment::center, 4.0, ViewList(std::move(children)))
        .padding(2)
        .animation(motion, items.size())
        .accessibilityElement(ChildrenMode::contain)
        .accessibilityLabel(std::string(Copy::tasksLabel))
        .accessibilityIdentifier("session-tasks");
}

}  // namespace tarnhollow::ui
