/*
 * Draws the chip field and its suggestion list, and turns pointer, key and text events into calls
 * on the flow's picker. Chips, query, highlight and open state are read from the picker at each
 * drawing, so a change made there shows in the next one. The state kept here is keyboard focus and
 * whether the pointer is over the section. Handlers at the end of `body` tie focus to the open
 * state in both directions; comparing before focus is set lets that exchange come to rest.
 */
#include "TarnhollowUI/Settings/AllowedAppsView.h"

#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Components/AppIcon.h"
#include "TarnhollowUI/Settings/ChipFieldLayout.h"
#include "TarnhollowUI/Settings/SessionTasksView.h"
#include "TarnhollowUI/Settings/SettingsControls.h"
#include "TarnhollowUI/Theme/Motion.h"
#include "TarnhollowUI/Theme/Surface.h"

namespace tarnhollow::ui {

using namespace platform::views;
namespace Copy = core::Copy;
using Picker = core::AllowedAppsPicker;

namespace {

// The section's frame in the hosts' coordinate space, reported upwards.
struct AllowedFrameKey {
    using Value = Rect;
    static Value defaultValue() { return {}; }
    static void reduce(Value& value, Value next) {
        // An empty rectangle never replaces a reported one, so views that give only the default
        // cannot wipe out the section's frame. Among non-empty ones the last wins. One positive
        // side is enough: a 300 by 0 frame still counts.
        if (next.width > 0 || next.height > 0) value = next;
    }
};

// The chip knows nothing of the picker: the caller passes in what removal does. Name and bundle ID
// have separate uses, the name for what is shown and spoken, the bundle ID for the icon and the
// identifier.
View allowedChip(const core::AllowedApp& app, Color fill, const Palette& p, std::function<void()> remove) {
    View row = HStack(VerticalAlignment::center, 7.0,
                      {AppIcon({.bundleID = app.bundleID, .size = 20}), Text(app.name).font(Font::system(13)),
                       RemoveButton({.tooltip = "Remove " + app.name,
                                     .glyph = "\u2715",
                                     .glyphSize = 9,
                                     .size = 18,
                                     .hoverOpacity = 0.16,
                                     .radius = std::nullopt,
                                     .hoverFill = std::nullopt,
                                     .action = std::move(remove)})})
                   .padding(EdgeInsets{4, 4, 4, 5})
                   .background(Shape::capsule().fill(fill));
    return hairline(row, p.hairline)
        .accessibilityElement(ChildrenMode::contain)
        .accessibilityLabel(app.name + ", always allowed")
        .accessibilityIdentifier("allowed-" + app.bundleID);
}

// Joins the three pieces of the name again with the matched one in bold. That piece sets its own
// size 13 font and the others get theirs from `suggestionRow`, so the two sizes must be changed
// together.
View matchLabel(const Picker::Match& match) {
    return Text(match.before) + Text(match.hit).font(Font::system(13, FontWeight::bold)) + Text(match.after);
}

View suggestionRow(const Picker::Match& match, std::int64_t position, bool highlighted, const Palette& p,
                   const std::shared_ptr<core::AppFlow>& flow) {
    auto model = flow;
    // A copy, because the click action below outlives this call, while `match` refers to an entry
    // of the picker's own list. The hint further down is hidden through its opacity and not left
    // out, so it keeps its space and the name's width does not jump as the highlight moves.
    const auto app = match.app;
    const Shape shape = Shape::roundedRectangle(11);
    View row = HStack(VerticalAlignment::center, 10.0,
                      {AppIcon({.bundleID = app.bundleID, .size = 22}),
                       matchLabel(match)
                           .font(Font::system(13))
                           .lineLimit(1)
                           .frame({.maxWidth = infinity, .alignment = Alignment::leading()}),
                       Text(std::string(Copy::allowHint))
                           .font(Font::system(11, FontWeight::medium))
                           .foreground(p.accent)
                           .opacity(highlighted ? 1 : 0)})
                   .padding(EdgeInsets{0, 6, 0, 10})
                   .frame({.height = 34})
                   .background(shape.fill(highlighted ? p.selection : Color::clear()))
                   .contentShape(shape)
                   .onHover([model, position](bool inside) {
                       // Only entering a row moves the highlight. Leaving one changes nothing, so
                       // the last row stays highlighted for the keys when the pointer goes away.
                       if (inside) model->allowedPicker().highlight(position);
                   });
    // A click allows this row's own app, whatever the highlight says; Return goes through the
    // highlight instead.
    return tappable(row, [model, app] { model->allowedPicker().allow(app); })
        .accessibilityElement(ChildrenMode::combine)
        .accessibilityLabel("Allow " + app.name)
        .accessibilityAddTraits(highlighted ? traitButton | traitSelected : traitButton)
        .accessibilityIdentifier("allow-" + app.bundleID);
}

// Pairs each match with its position, which is how the picker's highlight is compared and set.
// With no matches the row list is empty, and the picker's `emptyText` is handed over along with
// it.
View suggestionList(const std::shared_ptr<core::AppFlow>& flow, const Palette& p) {
    const Picker& picker = flow->allowedPicker();
    const auto& matches = picker.matches();
    const std::int64_t highlighted = picker.highlightedIndex();
    std::vector<View> rows;
    for (std::size_t i = 0; i < matches.size(); ++i) {
        const auto position = static_cast<std::int64_t>(i);
        // The identity comes from the match and not from its position, so a row stays the same row
        // when a longer query drops others above it.
        rows.push_back(suggestionRow(matches[i], position, position == highlighted, p, flow).id(matches[i].id()));
    }
    return choiceList(std::move(rows), picker.emptyText(), p, "Apps to allow", "allowed-suggestions");
}

// The list keys of the picker on its search field: Return, Down and Up
// always; Delete only when it removed a chip; Escape only when the list was
// open.
View pickerKeys(View field, std::shared_ptr<core::AppFlow> flow) {
    return field.onKeyPress([flow](const KeyPress& press) {
        Picker& picker = flow->allowedPicker();
        // Any modifier other than Shift alone leaves the key to the field, so shortcuts such as
        // Command-Delete keep their usual editing meaning.
        if (press.modifiers != modNone && press.modifiers != modShift) return KeyResult::ignored;
        switch (press.key) {
            case Key::returnKey: picker.allowHighlighted(); return KeyResult::handled;
            case Key::downArrow: picker.moveHighlight(1); return KeyResult::handled;
            case Key::upArrow: picker.moveHighlight(-1); return KeyResult::handled;
            // An ignored press goes on to the field, which then deletes a character as usual.
            // Reporting it as handled in each case would make typed text impossible to erase with
            // Backspace.
            case Key::deleteBackward: return picker.removeLast() ? KeyResult::handled : KeyResult::ignored;
            // With the list already closed, Escape is not consumed and stays available to whatever
            // else listens for it.
            case Key::escape: return picker.escape() ? KeyResult::handled : KeyResult::ignored;
            default: return KeyResult::ignored;
        }
    });
}

}  // namespace

View AllowedAppsSection::body() const {
    const auto& p = environment().get<PaletteKey>();
    const bool dark = environment().colorScheme == ColorScheme::dark;
    auto focused = state<bool>(false);
    // Whether the pointer is over the section: a click on a chip's remove
    // button or on a suggestion takes no keyboard focus from the field, as
    // buttons there never become first responder.
    auto pointerInside = state<bool>(false);
    auto model = flow;
    Picker& picker = flow->allowedPicker();
    const bool open = picker.isOpen();
    const auto chips = picker.chips();
    // Serves only as an animation key below. It counts as zero while the list is closed, so
    // matches are neither asked for nor animated then.
    const std::size_t matchCount = open ? picker.matches().size() : 0;

    const Color chipFill = Color::white(1, dark ? 0.06 : 0.7);
    std::vector<View> children;
    for (const auto& app : chips) {
        // The remove action copies its app, since `chips` is local to this drawing. The bundle ID
        // as identity keeps the remaining chips the same views when one among them goes.
        children.push_back(allowedChip(app, chipFill, p, [model, app] { model->allowedPicker().remove(app); })
                               .id(app.bundleID));
    }
    TextFieldOptions options;
    options.placeholder = picker.placeholder();
    options.focused = focused.binding();
    // The text lives in the picker, not in the view: each edit goes to `setQuery`, and the field
    // reads the query back from there.
    View field = View(TextField(Binding<std::string>([model] { return model->allowedPicker().query(); },
                                                     [model](std::string text) {
                                                         model->allowedPicker().setQuery(text);
                                                     }),
                                options))
                     .font(Font::system(13))
                     .padding(Edges::vertical, 5)
                     .accessibilityLabel(picker.placeholder())
                     .accessibilityIdentifier("allowed-search");
    field = pickerKeys(field, flow);
    // The search row must stay the last child, because `ChipFieldLayout` treats its last subview
    // as the one to stretch. A chip appended after it would be stretched in its place.
    children.push_back(HStack(VerticalAlignment::center, 7.0,
                              {Symbol("magnifyingglass").font(Font::system(11, FontWeight::semibold)).opacity(0.6),
                               field})
                           .padding(EdgeInsets{0, 4, 0, 6})
                           .id("allowed-search-row"));

    const Shape fieldShape = Shape::roundedRectangle(18);
    // Chips stand 6 apart, and the search row moves to a new line when less than 130 would be left
    // for it. A tap on the field does not set focus directly: it asks the picker, whose request
    // counter then triggers the handler at the end of `body`.
    View chipField = CustomLayout(std::make_shared<ChipFieldLayout>(6, 130), ViewList(std::move(children)))
                         .padding(6)
                         .contentShape(fieldShape)
                         .onTapGesture([model] { model->allowedPicker().requestFocus(); });
    chipField = hairline(chipField, p.hairline, 18)
                    .background(fieldShape.stroke(p.accent.opacity(0.22), 3).opacity(open ? 1 : 0))
                    .animation(Motion::fade(0.25), open)
                    .accessibilityElement(ChildrenMode::contain)
                    .accessibilityLabel(std::string(Copy::alwaysAllowed));

    // Copied into a local so that the closure below holds the binding itself and not `this`, which
    // may be gone by the time a frame is reported.
    auto frame = this->frame;
    View section =
        VStack(HorizontalAlignment::center, 10.0,
               {SectionLabel(std::string(Copy::alwaysAllowed)), chipField,
                when(open, suggestionList(flow, p).transition(Transition::opacity().combined(Transition::offset(0, -4))))})
            .animation(Motion::move(0.35), open)
            .animation(Motion::move(0.35), matchCount)
            .animation(Motion::move(0.35), chips.size())
            .background(GeometryReader([](const GeometryProxy& proxy) -> View {
                // The clear rectangle sits in the background, where it takes the section's size
                // without affecting its layout, and sends the frame measured in `space` up through
                // the preference.
                return Shape::rectangle().fill(Color::clear()).preference<AllowedFrameKey>(proxy.frame(space));
            }))
            .onPreferenceChange<AllowedFrameKey>([frame](const Rect& rect) {
                // Writes only a frame that differs, so repeated reports of the same rectangle
                // cause no update in the host. The first test skips a binding that is not set.
                if (frame && frame.get() != rect) frame.set(rect);
            });

    // Focus and the open state follow each other.
    return section.onHover([pointerInside](bool inside) { pointerInside.set(inside); })
        .onChange<bool>(*focused,
                        [model, focused, pointerInside](const bool&, const bool& now) {
                            // A click on a chip or suggestion can take focus from the field. With
                            // the pointer inside and the list open, focus is put back and the
                            // return skips `setOpen(false)`, which would close the list under the
                            // click. The `isOpen` test lets Escape work with the pointer inside:
                            // the list is closed by then, so the field may lose focus.
                            if (!now && *pointerInside && model->allowedPicker().isOpen()) {
                                focused.set(true);
                                return;
                            }
                            model->allowedPicker().setOpen(now);
                        })
        .onChange<bool>(open, [focused](const bool&, const bool& now) {
            // The comparison ends the exchange: gaining focus opens the list, that change arrives
            // here, and focus already matches, so nothing more is set.
            if (*focused != now) focused.set(now);
        })
        .onChange<std::int64_t>(picker.focusRequests(),
                                [focused](const std::int64_t&, const std::int64_t&) { focused.set(true); })
        .onAppear([focused, model] {
            // The change handlers react to changes only, so a list left open in the flow would not
            // focus a newly shown field. This brings focus in line once at the start.
            const bool now = model->allowedPicker().isOpen();
            if (*focused != now) focused.set(now);
        });
}

}  // namespace tarnhollow::ui
