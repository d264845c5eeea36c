/*
 * Lets a person choose which open tabs and saved pages of a browser stay open. The choice itself
 * belongs to the owner: tabs arrive with a set of selected keys, and clicks go back through
 * callbacks, while the picker holds just the search text, the typed address and its error. The
 * static helpers decide which tabs match, which may be chosen and what the button for a whole
 * window does, and the row builders draw from their answers. The same key must be used for the
 * selected set and the callback, or a row would never show as chosen.
 */
#include "TarnhollowUI/Window/BrowserScopePicker.h"

#include "Platform/Foundation/Text.h"
#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Components/SearchField.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

using namespace platform::views;
namespace text = platform::foundation::text;
using core::SavedPage;
using core::TabItem;
using core::WindowItem;

// Joins both ids, so tabs in different windows stay apart even if their own ids are equal: window
// "a" and tab "3" give "a/3".
std::string BrowserScopePicker::key(const WindowItem& window, const TabItem& tab) { return window.id() + "/" + tab.id; }

// An empty query keeps all tabs, and matches stay in window order. Title and address are searched
// as one string joined by a space, so a query may run across both: "docs https" finds a tab titled
// "Docs" at an https address.
std::vector<TabItem> BrowserScopePicker::matching(const WindowItem& window, const std::string& query) {
    if (query.empty()) return window.tabs;
    std::vector<TabItem> found;
    for (const auto& tab : window.tabs) {
        if (text::localizedCaseInsensitiveContains(tab.title + " " + tab.url, query)) found.push_back(tab);
    }
    return found;
}

// Accepts web addresses in any letter case, and a tab whose address is hidden whatever its url
// holds. Other tabs are still listed, but their rows are disabled and toggle leaves them out.
bool BrowserScopePicker::choosable(const TabItem& tab) {
    const std::string url = text::lowercased(tab.url);
    return tab.addressHidden || url.starts_with("https://") || url.starts_with("http://");
}

// Works out the button for a whole window from the tabs the query shows and that can be chosen.
// Tabs filtered out of view keep their state, so narrowing the search narrows what the button
// changes.
BrowserScopePicker::WindowToggle BrowserScopePicker::toggle(const WindowItem& window, const std::string& query,
                                                            const std::set<std::string>& selected) {
    std::vector<std::string> keys;
    for (const auto& tab : matching(window, query)) {
        if (choosable(tab)) keys.push_back(key(window, tab));
    }
    WindowToggle result;
    // The test for empty is needed because all_of is true for an empty range; without it a window
    // with nothing to choose would offer "None".
    result.allChosen = !keys.empty() && std::ranges::all_of(keys, [&](const auto& k) { return selected.contains(k); });
    for (const auto& k : keys) {
        // The callback flips a tab, so only tabs in the wrong state may be listed. With a, b and c
        // shown and a selected, allChosen is false and the flips are b and c; with all three
        // selected it is true and all three are flipped off.
        if (selected.contains(k) == result.allChosen) result.flips.push_back(k);
    }
    return result;
}

namespace {

// A tab with a hidden address shows a fixed phrase in place of the url. The chosen state is also
// given as an accessibility value, since the box and the background show it only visually.
View pickerTabRow(const Palette& p, const TabItem& tab, bool chosen, bool enabled, std::function<void()> flip) {
    View label =
        HStack(VerticalAlignment::center, 8.0,
               {Symbol(chosen ? "checkmark.square.fill" : "square").foreground(p.accent),
                VStack(HorizontalAlignment::leading, 1.0,
                       {Text(tab.displayTitle()).font(Font::body()).lineLimit(1),
                        Text(tab.addressHidden ? std::string(core::Copy::addressAtStart)
                                               : core::URLText::display(tab.url))
                            .font(Font::callout())
                            .foreground(p.sub)
                            .lineLimit(1)}),
                Spacer(0)})
            .padding(8)
            .contentShape(Shape::rectangle());
    return View(Button(std::move(flip), label).buttonStyle(std::make_shared<PlainButtonStyle>()))
        .disabled(!enabled)
        .background(Shape::roundedRectangle(6, CornerStyle::continuous).fill(chosen ? p.selection : Color::clear()))
        .accessibilityValue(chosen ? "Selected" : "Not selected");
}

// Builds the heading and the matching rows of one window. The number in the heading counts all its
// tabs, not just those that match, so it holds still while the person types.
View pickerWindowGroup(const Palette& p, const BrowserScopePicker& picker, const WindowItem& window,
                       const std::string& query) {
    const auto toggle = BrowserScopePicker::toggle(window, query, picker.selected);
    auto onTab = picker.onTab;
    const auto flips = toggle.flips;
    // The flips are copied into the handler, so a click does what the label on screen promised.
    // Without a callback it does nothing.
    View allButton = View(Button(
                              [onTab, flips] {
                                  if (!onTab) return;
                                  for (const auto& k : flips) onTab(k);
                              },
                              Text(toggle.allChosen ? "None" : "All").foreground(p.accent))
                              .buttonStyle(std::make_shared<PlainButtonStyle>()))
                         .accessibilityLabel(std::string(toggle.allChosen ? "Deselect" : "Select") +
                                             " all tabs in Window " + std::to_string(window.index));
    std::vector<View> rows;
    rows.push_back(HStack(VerticalAlignment::center, 8.0,
                          {Text("Window " + std::to_string(window.index) + " · " +
                                std::to_string(window.tabs.size()) + " tabs")
                               .font(Font::subheadline().weighted(FontWeight::semibold))
                               .foreground(p.sub),
                           Spacer(), allButton}));
    for (const auto& tab : BrowserScopePicker::matching(window, query)) {
        const auto k = BrowserScopePicker::key(window, tab);
        // Passes the same callback for chosen and unchosen rows, leaving the owner to flip the
        // key. The tab id is enough as the row's identity here because the group around it carries
        // the window's id.
        rows.push_back(pickerTabRow(p, tab, picker.selected.contains(k), BrowserScopePicker::choosable(tab),
                                    [onTab, k] {
                                        if (onTab) onTab(k);
                                    })
                           .id(tab.id));
    }
    return VStack(HorizontalAlignment::leading, 4.0, ViewList(std::move(rows)));
}

View pickerPageRow(const Palette& p, const SavedPage& page, std::function<void()> remove) {
    return HStack(VerticalAlignment::center, 8.0,
                  {Symbol("globe").foreground(p.accent), Text(page.display()).font(Font::callout()).lineLimit(1),
                   Spacer(),
                   View(Button(std::move(remove), Symbol("xmark.circle"))
                            .buttonStyle(std::make_shared<PlainButtonStyle>()))
                       .accessibilityLabel("Remove " + page.display())})
        .padding(8);
}

}  // namespace

// Lays out the picker so that the list alone scrolls: search, address field, messages and the Done
// button stay in view however many tabs there are.
View BrowserScopePicker::body() const {
    const auto& p = environment().get<PaletteKey>();
    auto query = state<std::string>("");
    auto address = state<std::string>("");
    auto error = state<std::optional<std::string>>(std::nullopt);
    // Counts all tabs, whether or not they match the query or can be chosen. It decides if the
    // search field appears and is part of the total at the foot.
    std::size_t count = 0;
    for (const auto& window : windows) count += window.tabs.size();

    std::vector<View> items;
    for (const auto& window : windows) items.push_back(pickerWindowGroup(p, *this, window, *query).id(window.id()));
    for (const auto& page : pages) {
        auto remove = onRemovePage;
        // The identity joins address and scope, so one address saved both as a site and as a page
        // gives two separate rows.
        items.push_back(pickerPageRow(p, page, [remove, page] {
                            if (remove) remove(page);
                        }).id(page.url + "|" + std::to_string(core::rawValue(page.scope))));
    }
    // Tests for windows, not for saved pages, so this note can follow a list of pages. The
    // button's handler calls allow without a check because the button is shown only when that
    // callback is set.
    if (windows.empty()) {
        auto allow = allowTabs;
        items.push_back(VStack(HorizontalAlignment::leading, 8.0,
                               {Text("No readable open tabs. Keep the whole app, or add a site or page below.")
                                    .font(Font::callout())
                                    .foreground(p.sub),
                                when(static_cast<bool>(allow),
                                     View(Button("Set up browser access…", [allow] { allow(); })).font(Font::callout()))}));
    }

    auto add = onAddPage;
    // Parses first, then asks the owner, and clears the field only after both accept. On a failure
    // the typed text stays, so it can be corrected.
    auto addPage = [address, error, add] {
        auto page = SavedPage::parse(address.get());
        if (!page) {
            error.set(std::string(invalidAddress));
            return;
        }
        // The callback answers with a message when it refuses the page and with nothing when it
        // accepts. With no callback, nothing is refused.
        std::optional<std::string> refused = add ? add(*page) : std::nullopt;
        if (refused) {
            error.set(*refused);
            return;
        }
        address.set("");
        error.set(std::nullopt);
    };
    // Return and the plus button share one handler. The button is disabled while the field is
    // empty, but Return is not, so an empty address can still reach the parser.
    TextFieldOptions fieldOptions;
    fieldOptions.placeholder = "Add a site or page";
    fieldOptions.onSubmit = addPage;
    View addressRow =
        HStack(VerticalAlignment::center, 8.0,
               {View(TextField(address.binding(), fieldOptions)).accessibilityIdentifier("browser-add-site"),
                View(Button(addPage, Symbol("plus.circle.fill")).buttonStyle(std::make_shared<PlainButtonStyle>()))
                    .disabled(address->empty())
                    .accessibilityLabel("Add site or page")})
            .padding(10)
            .background(Shape::capsule().fill(p.hover));

    // Saved pages count on both sides, as they are kept by being listed. Windows of 3 and 5 tabs
    // with 4 selected and 2 pages give 4 + 2 = 6 of 8 + 2 = 10.
    const std::size_t chosen = selected.size() + pages.size(), total = count + pages.size();
    auto finish = done;
    View doneButton = View(Button(
                               [finish] {
                                   if (finish) finish();
                               },
                               Text("Done")
                                   .font(Font::body().weighted(FontWeight::semibold))
                                   .foreground(Color::white())
                                   .padding(EdgeInsets{4, 12, 4, 12})
                                   .background(Shape::capsule().fill(Palette::blue())))
                               .buttonStyle(std::make_shared<PlainButtonStyle>()))
                          .accessibilityIdentifier("browser-scope-done");
    const Shape card = Shape::roundedRectangle(12, CornerStyle::continuous);
    // The search field appears from 7 tabs on. The messages use value_or because the text is built
    // even when its condition is false. An address error and the owner's status have separate
    // lines, so one does not hide the other. The border lies over the content and takes no clicks,
    // which leaves the controls beneath it usable.
    return VStack(HorizontalAlignment::leading, 8.0,
                  {when(count >= 7, View(SearchField({.placeholder = "Search " + std::to_string(count) + " open tabs",
                                                      .text = query.binding(),
                                                      .identifier = "browser-tab-search",
                                                      .height = 32}))),
                   ScrollView(VStack(HorizontalAlignment::leading, 8.0, ViewList(std::move(items)))
                                  .frame({.maxWidth = infinity, .alignment = Alignment::leading()}),
                              Axis::vertical, ScrollIndicators::visible)
                       .frame({.maxWidth = infinity, .minHeight = 32, .maxHeight = infinity}),
                   addressRow,
                   when(error->has_value(), Text(error->value_or("")).font(Font::callout()).foreground(p.warn)),
                   when(status.has_value(), Text(status.value_or("")).font(Font::callout()).foreground(p.warn)),
                   HStack(VerticalAlignment::center, 8.0,
                          {Text(std::to_string(chosen) + " of " + std::to_string(total) + " tabs stay open")
                               .font(Font::callout())
                               .foreground(p.sub),
                           Spacer(), doneButton})})
        .padding(8)
        .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading()})
        .background(card.fill(p.cardTop))
        .overlay(card.strokeBorder(p.hairline, hairlineWidth(p)).allowsHitTesting(false))
        .accessibilityElement(ChildrenMode::contain)
        .accessibilityLabel(browser.name + " tabs")
        .accessibilityIdentifier("browser-scope-picker");
}

}  // namespace tarnhollow::ui
