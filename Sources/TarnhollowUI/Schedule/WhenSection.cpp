/*
 * Edits the day, the repeat rule and the times of the reservation held by the shared editor model.
 * The views store none of the edited values: each body reads the model afresh, and each control
 * sends a step, an option or a date back to it, leaving the limits to the model. The section
 * stacks the day stepper, the repeat menu and the two times, and adds a notice when the
 * reservation clashes. The menu owns the only local state, whether its popover is open; that
 * popover holds the custom rule panel, which uses the small stepper for its week interval.
 */
#include "TarnhollowUI/Schedule/WhenSection.h"

#include <cctype>

#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/ReservationText.h"
#include "TarnhollowUI/Components/Buttons.h"
#include "TarnhollowUI/Components/PillSegmented.h"
#include "TarnhollowUI/Components/WindowPanelHeader.h"
#include "TarnhollowUI/Schedule/EditorTitle.h"
#include "TarnhollowUI/Theme/Motion.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

using namespace platform::views;
using Editor = core::ReservationEditorModel;
using Field = Editor::Field;

namespace {

std::string lowered(std::string text) {
    // The cast to unsigned char is needed because `std::tolower` is undefined for negative values,
    // which a plain char may hold. Only single bytes are changed, so this suits the plain English
    // labels passed here.
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Builds one labelled time with a minus and a plus button. `step` receives -1 or 1, a direction
// rather than a number of minutes; the size of a step is up to the model. `enabled` greys out the
// whole capsule at once.
View whenTime(const Palette& p, const std::string& label, const std::string& value, bool enabled,
              std::function<void(std::int64_t)> step) {
    // This helper captures by reference, which is fine because it runs only within this call. The
    // button's own closure outlives the call and so takes copies of `step` and `by`. The spoken
    // label joins both words: "Earlier" and "Start" become "Earlier start".
    auto button = [&](const std::string& symbol, std::int64_t by, const std::string& spoken) {
        return View(Button([step, by] { step(by); }, Symbol(symbol).frame({.width = 28, .height = 28}))
                        .buttonStyle(BareButton::make()))
            .accessibilityLabel(spoken + " " + lowered(label));
    };
    return VStack(HorizontalAlignment::leading, 4.0,
                  {Text(label).font(Font::callout()).foreground(p.sub),
                   HStack(VerticalAlignment::center, 0.0,
                          {button("minus", -1, "Earlier"),
                           Text(value)
                               .font(Font::title3().weighted(FontWeight::semibold).monospacedDigit())
                               .lineLimit(1)
                               .frame({.maxWidth = infinity}),
                           button("plus", 1, "Later")})
                       .padding(4)
                       .background(Shape::capsule(CornerStyle::continuous).fill(p.cardTop))
                       .disabled(!enabled)});
}

}  // namespace

View WhenSection::body() const {
    const auto& p = environment().get<PaletteKey>();
    // Closures hold this shared pointer, not the component or `current`, so a later press acts on
    // the living model and not on values read during this build.
    const auto editor = model;
    const auto& current = model->current();
    // One answer covers both directions: the two chevrons are enabled or disabled together.
    const bool canStep = model->canStepDay();
    View dayStepper =
        HStack(VerticalAlignment::center, 8.0,
               {View(Button([editor] { editor->stepDay(-1); }, Symbol("chevron.left").frame({.width = 28, .height = 28}))
                         .buttonStyle(BareButton::make()))
                    .disabled(!canStep)
                    .accessibilityLabel("Previous day"),
                Text(model->dayStepperTitle()).font(Font::body().weighted(FontWeight::medium)).frame({.maxWidth = infinity}),
                View(Button([editor] { editor->stepDay(1); }, Symbol("chevron.right").frame({.width = 28, .height = 28}))
                         .buttonStyle(BareButton::make()))
                    .disabled(!canStep)
                    .accessibilityLabel("Next day")})
            .padding(4)
            .background(Shape::capsule(CornerStyle::continuous).fill(p.cardTop))
            .accessibilityElement(ChildrenMode::contain)
            .accessibilityIdentifier("editor-day");
    // The end is not a value of its own but start plus length: start 540 and length 90 show 540
    // and 630. Start and end ask the model separately whether they may be edited, so one can be
    // locked while the other still steps.
    View times = HStack(VerticalAlignment::center, 12.0,
                        {whenTime(p, "Start", model->timeButton(current.start), model->canEdit(Field::start),
                                  [editor](std::int64_t by) { editor->stepStart(by); }),
                         whenTime(p, "End", model->timeButton(current.start + current.length),
                                  model->canEdit(Field::end), [editor](std::int64_t by) { editor->stepEnd(by); })});
    View length = Text("Length " + core::ReservationText::spoken(current.length) + " \u00b7 15-minute steps")
                      .font(Font::callout().monospacedDigit())
                      .foreground(p.sub)
                      .accessibilityIdentifier("editor-length");
    // Stays a default view when there is no clash, so the stack below can list it either way.
    // During a clash the model's own notice text is preferred, with the fixed sentence as
    // fallback, and the action lets the model find the new time.
    View overlap;
    if (model->clash()) {
        overlap = NoticeRow(model->noticeText().value_or("Overlaps another reservation."),
                            NoticeAction{"Move it", [editor] { editor->moveToNextFreeSlot(); }});
    }
    return VStack(HorizontalAlignment::leading, 8.0,
                  {WindowSectionLabel("When"), dayStepper, RepeatMenu(model), times, length, overlap});
}

View RepeatMenu::body() const {
    const auto& p = environment().get<PaletteKey>();
    // Kept as view state and captured by the option closures, so that picking the custom option
    // can open the popover.
    auto customOpen = state<bool>(false);
    const auto editor = model;
    const bool canEdit = model->canEdit(Field::repeats);
    ViewList options;
    for (const auto& option : model->repeatOptions()) {
        View label = option.selected ? HStack(VerticalAlignment::center, 6.0, {Text(option.label), Symbol("checkmark")})
                                     : View(Text(option.label));
        options.append(View(Button(
                                [editor, option, customOpen] {
                                    // Selection must come first, because the test below reads the
                                    // model's result. The popover opens only if the option is the
                                    // custom one and the model now really holds a custom repeat; a
                                    // choice the model didn't take up leaves it closed.
                                    editor->select(option);
                                    if (option.kind == Editor::RepeatOption::Kind::custom &&
                                        editor->current().repeats.kind() == core::ReservationRepeat::Kind::custom) {
                                        customOpen.set(true);
                                    }
                                },
                                label))
                           .accessibilityIdentifier("editor-repeat-" + std::to_string(static_cast<int>(option.kind)))
                           .id(option.label));
    }
    const Shape field = Shape::roundedRectangle(10, CornerStyle::continuous);
    View repeatField = HStack(VerticalAlignment::center, 10.0,
                              {Symbol("repeat").font(Font::system(13, FontWeight::medium)).foreground(p.sub),
                               Text(model->repeatSummary()).font(Font::system(14, FontWeight::medium)).lineLimit(1),
                               Spacer(0),
                               Symbol("chevron.down").font(Font::system(9, FontWeight::semibold)).foreground(p.sub)})
                           .padding(Edges::horizontal, 12)
                           .frame({.maxWidth = infinity, .minHeight = 38})
                           .background(field.fill(p.cardTop.opacity(p.dark ? 0.55 : 0.75)))
                           .overlay(field.strokeBorder(p.hairline, 0.5));
    // The popover is attached to the menu field and gets a binding, not just a value, so that
    // dismissing it can clear the flag. Its content is built from the shared model, so the panel
    // and the field's summary describe the same rule.
    return Menu(repeatField, std::move(options))
        .disabled(!canEdit)
        .opacity(canEdit ? 1.0 : 0.55)
        .popover(customOpen.binding(),
                 [editor] { return View(CustomRepeatPanel(editor)).padding(16).frame({.width = 320}); })
        .accessibilityIdentifier("editor-repeat");
}

core::CustomRepeat CustomRepeatPanel::shownRule(const core::ReservationRepeat& repeats) {
    if (auto rule = repeats.customRule()) return *rule;
    return core::CustomRepeat::make({2}, 1);
}

// Shows a number between two buttons and passes on -1 or 1. It neither changes `value` nor checks
// a range; a new number appears only when the owner builds the stepper again with one.
View EditorStepper::body() const {
    const auto& p = environment().get<PaletteKey>();
    auto button = [this](const std::string& symbol, std::int64_t by) {
        // Copied out of the component first, so that the button's closure owns the callback and
        // doesn't hold `this`. An unset callback turns the press into nothing.
        auto act = step;
        return View(Button(
                        [act, by] {
                            if (act) act(by);
                        },
                        Text(symbol)
                            .font(Font::system(14))
                            .frame({.width = 28, .height = 30})
                            .contentShape(Shape::rectangle()))
                        .buttonStyle(BareButton::make()))
            .disabled(!enabled)
            .accessibilityLabel(by < 0 ? "Fewer" : "More");
    };
    const Shape shape = Shape::roundedRectangle(9, CornerStyle::continuous);
    return HStack(VerticalAlignment::center, 0.0,
                  {button("\u2212", -1),
                   Text(std::to_string(value))
                       .font(Font::system(14, FontWeight::semibold).monospacedDigit())
                       .frame({.minWidth = 22}),
                   button("+", 1)})
        .background(shape.fill(p.cardTop))
        .overlay(shape.strokeBorder(p.hairline, 0.5))
        .opacity(enabled ? 1.0 : 0.5);
}

View CustomRepeatPanel::body() const {
    const auto& p = environment().get<PaletteKey>();
    const auto editor = model;
    const bool canEdit = model->canEdit(Field::repeats);
    const auto rule = shownRule(model->current().repeats);

    // The interval comes from the rule, while a press goes to the model. The noun follows the
    // number: 1 gives "week", 2 gives "weeks".
    View interval = HStack(VerticalAlignment::center, 10.0,
                           {Text("Every"),
                            EditorStepper({.value = rule.everyWeeks,
                                           .enabled = canEdit,
                                           .step = [editor](std::int64_t by) { editor->stepEveryWeeks(by); }}),
                            Text(rule.everyWeeks == 1 ? "week" : "weeks")})
                        .font(Font::system(14));
    ViewList chips;
    for (const auto& day : model->customDays()) {
        // The number is copied out of `day`, which lasts only for this round of the loop, while
        // the closure lives on. It also serves as the chip's identity, so a chip stays the same
        // view when it is switched on or off.
        const int weekday = day.weekday;
        View chip = View(Button([editor, weekday] { editor->toggleWeekday(weekday); },
                                Text(day.letter)
                                    .font(Font::system(12, FontWeight::semibold))
                                    .foreground(day.on ? p.accentInk : p.ink)
                                    .frame({.maxWidth = infinity, .minHeight = 32})
                                    .background(Shape::roundedRectangle(8, CornerStyle::continuous)
                                                    .fill(day.on ? p.accent : p.track))
                                    .contentShape(Shape::roundedRectangle(8, CornerStyle::continuous)))
                             .buttonStyle(BareButton::make()))
                        .disabled(!canEdit)
                        .accessibilityLabel(day.name);
        // The fill colour alone would not reach a screen reader, so a chosen day also carries the
        // selected trait.
        if (day.on) chip = chip.accessibilityAddTraits(traitSelected);
        chips.append(chip.id(static_cast<std::int64_t>(weekday)));
    }
    // The animation is keyed on the chosen weekdays, so the chips fade when that set changes and
    // not when the interval or the end date does.
    std::vector<std::int64_t> weekdayKey(rule.weekdays.begin(), rule.weekdays.end());
    View weekdays = HStack(VerticalAlignment::center, 4.0, std::move(chips)).animation(Motion::fade(0.2), weekdayKey);
    // Taken by value for the closure below. Choosing "On date" sets the end to the reservation's
    // own day as a starting point, which the picker can then change; "Never" clears the end.
    const auto reservationDay = model->current().day;
    View ends = HStack(VerticalAlignment::center, 10.0,
                       {Text("Ends").font(Font::system(14)).frame({.width = 40, .alignment = Alignment::leading()}),
                        PillSegmented<bool>({.items = {false, true},
                                             .selected = rule.endOn.has_value(),
                                             .enabled = canEdit,
                                             .pillEdge = true,
                                             .idOf = [](const bool& on) {
                                                 return std::string(on ? "editor-ends-after" : "editor-ends-never");
                                             },
                                             .labelOf = [](const bool& on) { return std::string(on ? "On date" : "Never"); },
                                             .choose =
                                                 [editor, reservationDay](const bool& on) {
                                                     editor->setEndsOn(on ? std::optional(reservationDay)
                                                                          : std::nullopt);
                                                 }})});
    // Remains a default view for a rule without an end, so the date row exists only together with
    // an end date.
    View endDate;
    if (rule.endOn) {
        // The picker reads and writes through the model and keeps no date of its own, so a date
        // the model adjusts is the one shown. It uses the calendar of the model's source, to count
        // days the way the schedule does.
        endDate = View(DatePicker("End date",
                                  Binding<platform::foundation::Date>(
                                      [editor] { return editor->customEndDate(); },
                                      [editor](platform::foundation::Date date) { editor->setCustomEndDate(date); }),
                                  model->source().center->calendar()))
                      .disabled(!canEdit)
                      .accessibilityIdentifier("editor-end-date");
    }
    const Shape shape = Shape::roundedRectangle(14, CornerStyle::continuous);
    return VStack(HorizontalAlignment::leading, 12.0, {interval, weekdays, ends, endDate})
        .padding(14)
        .background(shape.fill(p.cardTop.opacity(p.dark ? 0.32 : 0.55)))
        .overlay(shape.strokeBorder(p.divider, 0.5))
        .accessibilityElement(ChildrenMode::contain)
        .accessibilityIdentifier("editor-custom");
}

}  // namespace tarnhollow::ui
