/*
 * Turns what the update centre reports into views and sends clicks back to it. The centre is
 * fetched from the flow on each draw, and the button closures keep their own copy of that handle
 * because they run after the body has returned. UpdatesSection asks the centre for a card and
 * hands it to VersionCard, which chooses its control, line colour and download bar from it.
 * SummaryUpdateLine stands apart and works from the offer it was built with. Nothing is stored
 * between draws, so a click shows its effect once a new draw reads new values.
 */
#include "TarnhollowUI/Update/UpdateLines.h"

#include <algorithm>
#include <cmath>

#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Account/AccountPieces.h"
#include "TarnhollowUI/Components/Switch.h"
#include "TarnhollowUI/Theme/Motion.h"
#include "TarnhollowUI/Theme/Surface.h"
#include "TarnhollowUI/Update/UpdatePieces.h"

namespace tarnhollow::ui {

using namespace platform::views;
namespace Copy = core::Copy;
using PillKind = UpdatePillInputs::Kind;
using Control = core::UpdateCard::Control;
using Tone = core::UpdateCard::Tone;

View SummaryUpdateLine::body() const {
    const auto& p = environment().get<PaletteKey>();
    auto center = flow->updates();
    // The importance of the offer decides how far "Later" puts it off: an important one comes back
    // tonight, any other tomorrow morning. The delay is fixed here and captured by value, so the
    // click sends the delay that belongs to the offer on screen.
    const auto delay = offer.important ? core::UpdateLater::tonight : core::UpdateLater::tomorrowMorning;
    // Both pills share these sizes. The bold flag shows on "Update now" alone, since UpdatePill
    // applies it to primary pills and draws a ghost's text medium either way.
    auto pill = [](std::string_view title, PillKind kind, const char* identifier, std::function<void()> action) {
        return UpdatePill({.title = std::string(title),
                           .kind = kind,
                           .vertical = 6,
                           .horizontal = 14,
                           .bold = true,
                           .identifier = identifier,
                           .action = std::move(action)});
    };
    // The Spacer comes first in the lower row, so both pills sit at the trailing edge, with the
    // primary one outermost.
    View line =
        VStack({.spacing = 10, .horizontal = HorizontalAlignment::leading},
               {HStack({.spacing = 6, .vertical = VerticalAlignment::center},
                       {when(offer.important, ImportantBadge()),
                        Text(Copy::updateAvailable(offer.version)).font(Font::system(13, FontWeight::medium))}),
                HStack({.spacing = 8, .vertical = VerticalAlignment::center},
                       {Spacer(),
                        pill(Copy::later(), PillKind::ghost, "summary-update-later",
                             [center, delay] { center->later(delay); }),
                        pill(Copy::updateNowShort, PillKind::primary, "summary-update-now",
                             [center] { center->install(); })})});
    // The padding must come before the background, or the tinted card would hug the text.
    // Accessibility uses "contain" so that the two pills stay separate elements with their own
    // identifiers inside the group.
    return line.padding(12)
        .background(Shape::roundedRectangle(12, CornerStyle::continuous).fill(p.note))
        .accessibilityElement(ChildrenMode::contain)
        .accessibilityIdentifier("summary-update");
}

double downloadBarFill(double width, double progress) {
    // NaN has to be replaced before the clamp, because comparisons with it are false and
    // std::clamp would hand it straight back. With a width of 200, a progress of 0.5 gives 100,
    // 1.7 is held to 1 and gives 200, and 0.01 gives 2, which the minimum below raises to 4.
    const double held = std::clamp(std::isnan(progress) ? 0.0 : progress, 0.0, 1.0);
    // The minimum equals the bar's height, so the shortest fill is a full round dot instead of a
    // squashed capsule.
    return std::max(width * held, 4.0);
}

namespace {

// The small heading that opens a settings block.
View updatesSectionLabel(const std::string& text, const Palette& p) {
    return Text(text)
        .font(Font::system(12, FontWeight::semibold))
        .foreground(p.sub)
        .frame({.maxWidth = infinity, .alignment = Alignment::leading()})
        .padding(Edges::horizontal, 6)
        .accessibilityAddTraits(traitHeader);
}

// A settings row: label over detail, a switch on the right; the row is
// the control.
View updatesToggle(const std::string& label, const std::string& detail, bool on, const std::string& identifier,
                   std::function<void()> flip, const Palette& p) {
    // The text column takes all the spare width, which pushes the switch to the right edge. The
    // rectangular content shape comes after the padding, so the gaps and margins of the row take
    // clicks too.
    View row = HStack({.spacing = 12, .vertical = VerticalAlignment::center},
                      {VStack({.spacing = 2, .horizontal = HorizontalAlignment::leading},
                              {Text(label).font(Font::system(13)),
                               Text(detail).font(Font::system(12)).foreground(p.sub).fixedSize(false, true)})
                           .frame({.maxWidth = infinity, .alignment = Alignment::leading()}),
                       Switch({.on = on})})
                   .padding(Edges::vertical, 11)
                   .padding(Edges::horizontal, 6)
                   .contentShape(Shape::rectangle());
    // The switch is given a state and no action; the tap on the row does the flipping. Combining
    // the children makes label, detail and switch one element, so the on/off state has to be
    // supplied as its value.
    return tappable(row, std::move(flip))
        .accessibilityElement(ChildrenMode::combine)
        .accessibilityAddTraits(traitButton)
        .accessibilityValue(on ? "on" : "off")
        .accessibilityIdentifier(identifier);
}

Color toneColor(Tone tone, const Palette& p) {
    switch (tone) {
        case Tone::plain: return p.sub;
        case Tone::ok: return p.ok;
        case Tone::accent: return p.accent;
        case Tone::warn: return p.warn;
    }
    // Reached only by a value outside the four named tones, which then gets the plain colour.
    return p.sub;
}

View downloadBar(double progress, const Palette& p) {
    const Shape capsule = Shape::capsule(CornerStyle::continuous);
    // The fill's width depends on the laid-out width, so it is worked out inside the reader.
    // Progress, palette and shape are captured by value because this closure can run after the
    // function has returned. The fixed height outside the reader keeps it from claiming more
    // vertical space than the bar needs.
    return GeometryReader([progress, p, capsule](const GeometryProxy& proxy) {
               return ZStack(Alignment::leading(),
                             {capsule.fill(p.track),
                              capsule.fill(p.accent).frame(
                                  {.width = downloadBarFill(proxy.size.width, progress), .height = 4})});
           })
        .frame({.height = 4, .maxWidth = infinity})
        .padding(Edges::horizontal, 2)
        .accessibilityElement(ChildrenMode::ignore)
        .accessibilityLabel("Download")
        .accessibilityValue(percentText(std::isnan(progress) ? 0 : progress))
        .accessibilityIdentifier("update-download")
        .transition(Transition::opacity());
}

}  // namespace

View VersionCard::body() const {
    const auto& p = environment().get<PaletteKey>();
    auto center = flow->updates();
    auto pill = [](std::string_view title, PillKind kind, const char* identifier, std::function<void()> action) {
        return View(UpdatePill({.title = std::string(title),
                                .kind = kind,
                                .vertical = 6,
                                .horizontal = 14,
                                .bold = false,
                                .identifier = identifier,
                                .action = std::move(action)}));
    };
    // Gives the card one control at most. The return type is spelled out as View because the
    // branches build different kinds of view. The lambda itself captures by reference and is
    // called only within this body, whereas the click closures capture the centre by value.
    auto controlView = [&](Control shown) -> View {
        switch (shown) {
            case Control::checkNow:
                return pill(Copy::checkNow, PillKind::ghost, "update-check-now", [center] { center->checkNow(); });
            case Control::spinner: return View(UpdateSpinner()).padding(Edges::trailing, 8);
            case Control::update:
                return pill(Copy::update, PillKind::primary, "update-install", [center] { center->install(); });
            case Control::relaunch:
                return pill(Copy::relaunch, PillKind::primary, "update-relaunch", [center] { center->relaunchNow(); });
            case Control::retry:
                return pill(Copy::retry, PillKind::ghost, "update-retry", [center] { center->retry(); });
            case Control::website:
                return pill(Copy::website, PillKind::ghost, "update-website", [center] { center->openWebsite(); });
            case Control::none: break;
        }
        // Control::none ends here. The empty view still gets an id below, so losing a control
        // counts as a change of view like any other.
        return EmptyView();
    };
    // A new control scales in beside the old one scaling out.
    View control = ZStack({controlView(card.control)
                               .id(static_cast<int>(card.control))
                               .transition(Transition::opacity().combined(Transition::scale(0.9)))});
    // The line's id is its own text: a new wording makes a new view that can fade, while a change
    // of tone alone recolours the view already there. The column fills the spare width, so the
    // control stays at the trailing edge whatever the length of the line.
    View texts = VStack({.spacing = 2, .horizontal = HorizontalAlignment::leading},
                        {Text(card.title).font(Font::system(14, FontWeight::medium)),
                         Text(card.line)
                             .font(Font::system(12))
                             .foreground(toneColor(card.tone, p))
                             .lineLimit(2)
                             .fixedSize(false, true)
                             .accessibilityIdentifier("update-line")
                             // A new line fades in while the old one fades out.
                             .id(card.line)
                             .transition(Transition::opacity())})
                     .frame({.maxWidth = infinity, .alignment = Alignment::leading()});
    // The test asks whether a progress exists, not whether it is above zero. A download at 0
    // therefore already shows the bar, with its 4-point minimum fill, and the bar goes away when
    // the card carries no progress.
    View column = VStack({.spacing = 8, .horizontal = HorizontalAlignment::center},
                         {HStack({.spacing = 12, .vertical = VerticalAlignment::center},
                                 {UpdateMascot(flow, 36), texts, control}),
                          card.progress ? downloadBar(*card.progress, p) : EmptyView()})
                      .padding(EdgeInsets{8, 8, 8, 10});
    return hairline(column, p.hairline, 14)
        .animation(Motion::fade(0.25), card)
        .animation(Motion::move(0.3), card.progress)
        .accessibilityElement(ChildrenMode::contain)
        .accessibilityIdentifier("update-card");
}

View UpdatesSection::body() const {
    const auto& p = environment().get<PaletteKey>();
    const auto center = flow->updates();
    // A missing service becomes a missing card, so the single test below covers it. The calls on
    // the centre further down rely on that early return.
    const auto card = center ? center->card() : std::nullopt;
    if (!card) return EmptyView();
    const bool automatic = center->automatic();
    const bool notify = center->preferences().notify;
    const bool onlyWhenYouCheck = center->onlyWhenYouCheck();
    // The flip reads the preference again at the moment of the click instead of negating the value
    // drawn, so it asks for the opposite of the current setting. The same holds for the automatic
    // switch below.
    View tellMe = ruledAbove(updatesToggle(std::string(Copy::tellMeWhenOut), std::string(Copy::tellMeWhenOutDetail),
                                           notify, "toggle-tell-me",
                                           [center] { center->setNotify(!center->preferences().notify); }, p))
                      .transition(Transition::opacity().combined(Transition::move(Edge::top)));
    // The "tell me" row is offered only while automatic installing is off. It slides in from the
    // top edge, and the clip keeps the moving row within the bounds of this block.
    View switches =
        VStack({.spacing = 0},
               {updatesToggle(std::string(Copy::installAutomatically), std::string(Copy::installAutomaticallyDetail),
                              automatic, "toggle-install-automatically",
                              [center] { center->setAutomatic(!center->automatic()); }, p),
                when(!automatic, tellMe)})
            .padding(Edges::horizontal, 2)
            .clipped();
    View note = Text(std::string(Copy::updatesOnlyWhenYouCheck))
                    .font(Font::system(12))
                    .lineSpacing(3)
                    .fixedSize(false, true)
                    .frame({.maxWidth = infinity, .alignment = Alignment::leading()})
                    .padding(Edges::vertical, 10)
                    .padding(Edges::horizontal, 12)
                    .background(Shape::roundedRectangle(12, CornerStyle::continuous).fill(p.note))
                    .accessibilityIdentifier("updates-only-when-you-check")
                    .transition(Transition::opacity());
    // The two animations are keyed to the values that add or remove a part of the block: the "tell
    // me" row and the note. A change of the notify setting adds or removes nothing, so it has no
    // key here.
    return VStack({.spacing = 8, .horizontal = HorizontalAlignment::center},
                  {updatesSectionLabel(std::string(Copy::updates), p), VersionCard(flow, *card), switches,
                   when(onlyWhenYouCheck, note)})
        .animation(Motion::move(0.35), automatic)
        .animation(Motion::move(0.35), onlyWhenYouCheck)
        .accessibilityElement(ChildrenMode::contain)
        .accessibilityIdentifier("settings-updates");
}

}  // namespace tarnhollow::ui
