/*
 * Draws the consent question, the privacy block of the settings and the list of what is sent. The
 * card and the block hand the user's choices to the flow and draw what the flow and its
 * usage-count centre report. That centre may be absent, so it is checked before use. Whether the
 * list is unfolded is the only state kept in these views.
 */
#include "TarnhollowUI/Settings/PrivacyViews.h"

#include <numbers>

#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Components/Buttons.h"
#include "TarnhollowUI/Components/Switch.h"
#include "TarnhollowUI/Settings/SettingsControls.h"
#include "TarnhollowUI/Theme/Surface.h"

namespace tarnhollow::ui {

using namespace platform::views;
namespace Copy = core::Copy;

namespace {

// Both answers stretch to the width offered, so they share the row, and they differ only in
// colour: the primary one is filled with the accent, the other with a faint grey.
View consentAnswer(const std::string& title, bool primary, const std::string& identifier, const Palette& p,
                   std::function<void()> action) {
    const Shape capsule = Shape::capsule();
    View face = Text(title)
                    .font(Font::system(15, FontWeight::medium))
                    .foreground(primary ? p.accentInk : p.ink)
                    .frame({.maxWidth = infinity})
                    .padding(Edges::vertical, 12)
                    .background(capsule.fill(primary ? p.accent : standardGray().opacity(0.16)))
                    .contentShape(capsule);
    return Button(std::move(action), face).buttonStyle(PressScale::make(0.985)).accessibilityIdentifier(identifier);
}

// A row of the privacy block: title, space, a chevron turned down while
// `open`; a rule along its top.
View privacyRow(const std::string& title, std::optional<bool> open, const std::string& identifier, const Palette& p,
                std::function<void()> action) {
    // Pi / 2 is a quarter turn, which brings the chevron from pointing sideways to pointing down.
    // A row with no open state, such as the deletion row, passes an empty value and is drawn like
    // a closed one.
    View chevron = rowChevron(p).rotationEffect(open.value_or(false) ? std::numbers::pi / 2 : 0);
    View row = HStack(VerticalAlignment::center, std::nullopt, {Text(title).font(Font::system(14)), Spacer(), chevron})
                   .padding(Edges::vertical, 11)
                   .padding(Edges::horizontal, 6)
                   .contentShape(Shape::rectangle());
    return ruledAbove(tappable(row, std::move(action))
                          .accessibilityElement(ChildrenMode::combine)
                          .accessibilityAddTraits(traitButton)
                          .accessibilityIdentifier(identifier));
}

}  // namespace

View ConsentCard::body() const {
    const auto& p = environment().get<PaletteKey>();
    // The text comes from the tour's consent step even outside a tour, so the question reads the
    // same in both places; `inTour` only decides whether the eyebrow is added.
    const core::Copy::TourCard card = Copy::tour(core::TourStep::consent);
    auto model = flow;
    std::vector<View> lines;
    if (inTour) lines.push_back(Text(card.eyebrow).font(Font::system(13, FontWeight::semibold)).foreground(p.accent));
    // `fixedSize(false, true)` lets the text wrap at the width it gets but take its full height,
    // so a long title isn't cut off.
    lines.push_back(
        Text(card.title).font(Font::system(30, FontWeight::semibold)).tracking(-0.75).fixedSize(false, true));
    lines.push_back(
        Text(card.body).font(Font::system(16)).foreground(p.sub).lineSpacing(4).fixedSize(false, true));
    // The refusing answer comes first and falls back to `consentNo` when the card brings no second
    // label. Both answers go through `answerConsent`, with false for this one and true for the
    // other.
    lines.push_back(
        HStack(VerticalAlignment::center, 10.0,
               {consentAnswer(card.other.value_or(std::string(Copy::consentNo)), false, "consent-no", p,
                              [model] { model->answerConsent(false); }),
                consentAnswer(card.next, true, "consent-help", p, [model] { model->answerConsent(true); })})
            .padding(Edges::top, 12));
    // The padding is applied before the frame and so counts towards the 520 points: 520 - 34 - 34
    // leaves 452 for the text and the answers.
    View stack = VStack(HorizontalAlignment::leading, 12.0, ViewList(std::move(lines)))
                     .padding(EdgeInsets{34, 34, 28, 34})
                     .frame({.width = 520});
    return surface(stack, SurfaceStyle::glass, 20)
        .shadow(Color::black(p.dark ? 0.5 : 0.2), 30, 0, 24)
        .accessibilityElement(ChildrenMode::contain)
        .accessibilityIdentifier("consent-card");
}

// The heading serves as each entry's id, so headings in the list must differ from one another.
View WhatIsSentList::body() const {
    const auto& p = environment().get<PaletteKey>();
    std::vector<View> entries;
    for (const auto& line : Copy::whatIsSentList) {
        entries.push_back(VStack(HorizontalAlignment::leading, 1.0,
                                 {Text(std::string(line.heading)).font(Font::system(12, FontWeight::semibold)),
                                  Text(std::string(line.detail))
                                      .font(Font::system(12))
                                      .foreground(p.sub)
                                      .fixedSize(false, true)})
                              .id(std::string(line.heading)));
    }
    return VStack(HorizontalAlignment::leading, 8.0, ViewList(std::move(entries)))
        .frame({.maxWidth = infinity, .alignment = Alignment::leading()})
        .padding(Edges::horizontal, 6)
        .accessibilityElement(ChildrenMode::contain)
        .accessibilityIdentifier("what-is-sent-list");
}

View PrivacySection::body() const {
    const auto& p = environment().get<PaletteKey>();
    auto listOpen = state<bool>(false);
    auto model = flow;
    // This pointer can be null. Then `on` and `canSend` are both false and neither deletion
    // identifier is read, so the section still draws, with the switch off and no deletion row.
    const auto& center = flow->telemetry();
    const bool on = center && center->isOn();
    const bool canSend = center && center->canSend();
    std::optional<platform::foundation::UUID> deleted, unsent;
    if (center) {
        deleted = center->deletedID();
        unsent = center->unsentDeletionID();
    }

    std::string detail(Copy::usageCountsDetail);
    // Also added when there is no centre at all, since `canSend` is false in that case too.
    if (!canSend) detail += " " + std::string(Copy::usageCountsNowhere);
    std::vector<View> rows;
    rows.push_back(SettingToggle({.label = std::string(Copy::usageCountsSwitch),
                                  .detail = detail,
                                  .on = on,
                                  .identifier = "usage-counts",
                                  .flip = [model] {
                                      // Asks for the state at the moment of the click and doesn't
                                      // capture `on`, which is as old as the last drawing. If
                                      // counts were turned on elsewhere after the switch was drawn
                                      // as off, the click turns them off. With no centre the
                                      // current state counts as off, so the flow is asked to turn
                                      // counts on.
                                      const auto& c = model->telemetry();
                                      model->setUsageCounts(!(c && c->isOn()));
                                  }}));
    rows.push_back(privacyRow(std::string(Copy::whatIsSent), *listOpen, "what-is-sent", p, [listOpen, model] {
        // The new state is worked out before it is stored, because the last line needs to know
        // which way the row went: the flow is told when the list opens, not when it closes.
        const bool opening = !*listOpen;
        listOpen.set(opening);
        if (opening) model->viewedWhatIsSent();
    }));
    if (*listOpen) rows.push_back(View(WhatIsSentList()).padding(Edges::bottom, 8));
    // Follows the switch directly, so turning counts off takes the deletion row away. The note
    // below doesn't depend on it and can remain.
    if (on) {
        rows.push_back(privacyRow(std::string(Copy::deleteMyData), std::nullopt, "delete-my-data", p,
                                  [model] { model->deleteUsageData(); }));
    }
    std::optional<std::string> note;
    // A deletion identifier takes precedence over an unsent one, so at most one note shows even if
    // the centre holds both.
    if (deleted) note = Copy::deletionRequested(deleted->uuidString());
    else if (unsent) note = Copy::deletionMailNotOpened(unsent->uuidString());
    if (note) {
        // Selectable: the person quotes the identifier in it.
        rows.push_back(Text(*note)
                           .font(Font::system(12))
                           .foreground(p.sub)
                           .textSelection()
                           .fixedSize(false, true)
                           .frame({.maxWidth = infinity, .alignment = Alignment::leading()})
                           .padding(EdgeInsets{2, 6, 10, 6})
                           .accessibilityIdentifier("deletion-note"));
    }
    return VStack(HorizontalAlignment::center, 8.0,
                  {SectionLabel(std::string(Copy::privacySection)),
                   VStack(HorizontalAlignment::center, 0.0, ViewList(std::move(rows))).padding(Edges::horizontal, 2)})
        .accessibilityElement(ChildrenMode::contain)
        .accessibilityIdentifier("privacy-section");
}

}  // namespace tarnhollow::ui
