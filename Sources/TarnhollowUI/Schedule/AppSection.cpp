/*
 * Builds the apps and difficulty parts of the reservation editor from the shared editor model.
 * Each body run reads the model afresh and hands out closures that write back to it, so nearly
 * nothing is kept here. The exception is `ScopeState`, which remembers whose scope picker was
 * opened and whether it is still showing. A browser's pill, its picker and its remove control all
 * go through that state as well as the model, and the two have to agree for a picker to appear.
 */
#include "TarnhollowUI/Schedule/AppSection.h"

#include <algorithm>
#include <set>

#include "Platform/Views/Pointer.h"
#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Components/AppChip.h"
#include "TarnhollowUI/Components/AppIcon.h"
#include "TarnhollowUI/Components/BrowserScopePill.h"
#include "TarnhollowUI/Components/Buttons.h"
#include "TarnhollowUI/Components/EscapeDifficultySlider.h"
#include "TarnhollowUI/Components/SearchField.h"
#include "TarnhollowUI/Components/WindowPanelHeader.h"
#include "TarnhollowUI/Theme/Motion.h"
#include "TarnhollowUI/Theme/Palette.h"
#include "TarnhollowUI/Window/BrowserScopePicker.h"

namespace tarnhollow::ui {

using namespace platform::views;
using Editor = core::ReservationEditorModel;
using Access = Editor::Access;
using core::ReservedApp;
namespace Copy = core::Copy;

// Compares every chosen page with the page of each open tab and keeps those without a match, in
// their chosen order. With pages A, B and C chosen and a tab open on B, the result is A and C. A
// tab for which the model gives no page matches nothing, and with no windows open all chosen pages
// are kept.
std::vector<core::SavedPage> AppSection::pagesNotOpen(const Editor& model) {
    const auto windows = model.browserWindows();
    std::vector<core::SavedPage> kept;
    for (const auto& page : model.browserChosenPages()) {
        bool open = false;
        for (const auto& window : windows) {
            for (const auto& tab : window.tabs) {
                const auto tabPage = model.page(tab, window);
                if (tabPage && *tabPage == page) open = true;
            }
        }
        if (!open) kept.push_back(page);
    }
    return kept;
}

namespace {

// Which browser's scope picker is open: the section's own state.
struct ScopeState {
    // Stays set after the picker closes: only `open` is cleared, so the pill of the browser last
    // edited goes on reading its scope from the model.
    std::optional<ReservedApp> browser;
    bool open = false;
    friend bool operator==(const ScopeState&, const ScopeState&) = default;
};

core::BrowserRef browserRef(const ReservedApp& app) { return {app.bundleID, app.name, app.name}; }

View scopePicker(const std::shared_ptr<Editor>& editor, const ReservedApp& app, const State<ScopeState>& scope) {
    const auto windows = editor->browserWindows();
    std::optional<std::string> status;
    // The tab warning takes the single status line ahead of any notice; the notice shows only when
    // there is no warning.
    if (editor->showsTabWarning()) {
        status = std::string(Copy::tabWarning);
    } else {
        status = editor->noticeText();
    }
    BrowserScopePicker picker;
    picker.browser = browserRef(app);
    picker.windows = windows;
    picker.selected = editor->browserSelectedKeys();
    picker.pages = AppSection::pagesNotOpen(*editor);
    // The picker hands back only a key, so the tab is looked up again among the windows as they
    // are at the click, not as they were when the picker was built. A key whose tab has since gone
    // does nothing, and the return ends the search after the first match so that one click toggles
    // once.
    picker.onTab = [editor](const std::string& key) {
        for (const auto& window : editor->browserWindows()) {
            for (const auto& tab : window.tabs) {
                if (Editor::tabKey(tab, window) == key) {
                    editor->toggleTab(tab, window);
                    return;
                }
            }
        }
    };
    picker.onAddPage = [editor](const core::SavedPage& page) -> std::optional<std::string> {
        (void)editor->addPage(page.url);
        return std::nullopt;
    };
    picker.onRemovePage = [editor](const core::SavedPage& page) { editor->togglePage(page); };
    // Changes a copy of the current state, which keeps the browser while closing its picker.
    picker.done = [scope] {
        auto next = *scope;
        next.open = false;
        scope.set(next);
    };
    picker.allowTabs = [editor] { editor->allowBrowserTabs(); };
    picker.status = status;
    return View(std::move(picker)).frame({.height = 280});
}

}  // namespace

View AppSection::body() const {
    const auto& p = environment().get<PaletteKey>();
    auto scope = state<ScopeState>(ScopeState{});
    // The closures below capture this shared pointer rather than the component, so they keep the
    // model alive themselves and do not depend on the section still existing when they run.
    const auto editor = model;
    const auto& current = model->current();
    const auto apps = current.apps();
    // Counts browsers along with other apps: one app and one browser can both be removed, but
    // whichever remains then loses its control, so the reservation is not emptied from here.
    const bool removable = apps.size() >= 2;

    ViewList chips;
    // `ViewThatFits` is given two complete layouts, a row and a column, so each chip is made
    // twice, once for each list. The row comes first and is preferred; the column serves when the
    // row is too wide.
    ViewList chipColumn;
    for (const auto& app : apps) {
        if (app.isBrowser) continue;
        const std::string id = app.bundleID;
        auto make = [&] {
            // An empty function stands for no removal. The closure captures `id` by value because
            // `app` belongs to the loop.
            return View(AppChip({.app = {app.bundleID, app.name},
                                 .small = true,
                                 .remove = removable ? std::function<void()>([editor, id] { editor->removeApp(id); })
                                                     : std::function<void()>()}))
                .id(id);
        };
        chips.append(make());
        chipColumn.append(make());
    }
    View chipRow = ViewThatFits(Axis::horizontal, {HStack(VerticalAlignment::center, 8.0, std::move(chips)),
                                                   VStack(HorizontalAlignment::leading, 8.0, std::move(chipColumn))});

    ViewList browsers;
    for (const auto& app : apps) {
        if (!app.isBrowser) continue;
        const bool isEdited = scope->browser && scope->browser->bundleID == app.bundleID;
        // The model's `wholeApp()` takes no browser and speaks for the one being edited. For the
        // others the reservation itself is asked: no pages chosen means the whole browser, while
        // two chosen pages mean it is limited.
        const bool whole = isEdited ? model->wholeApp() : current.pagesFor(app).empty();
        const bool expanded = scope->open && isEdited;
        // The browser is set before the scope, since the scope calls name no browser of their own.
        // The answer is then read back from the model instead of trusting `wholeApp`: the picker
        // opens only if the model really ended up with a limited scope. Replacing the state also
        // closes the picker of any other browser, which keeps it to one at a time.
        const auto open = [editor, scope, app](bool wholeApp) {
            editor->setBrowserID(app.bundleID);
            editor->setScope(wholeApp);
            scope.set(ScopeState{app, !editor->wholeApp()});
        };
        std::function<void()> remove;
        if (removable) {
            // Removing the browser whose picker was opened also closes that picker. When none was
            // ever opened, the empty optional equals no app and the state is left alone.
            remove = [editor, scope, app] {
                editor->removeApp(app.bundleID);
                if (scope->browser == app) scope.set(ScopeState{scope->browser, false});
            };
        }
        ViewList group;
        group.append(BrowserScopePill({.browser = browserRef(app),
                                       .whole = whole,
                                       .expanded = expanded,
                                       .onWhole = open,
                                       .edit =
                                           [scope, app, open] {
                                               // Edit works as a toggle. Pressed while this
                                               // browser's picker is showing, it only closes the
                                               // picker and leaves the model's scope as it is;
                                               // otherwise it goes through `open`, which switches
                                               // to this browser with a limited scope.
                                               if (scope->open && scope->browser &&
                                                   scope->browser->bundleID == app.bundleID) {
                                                   scope.set(ScopeState{scope->browser, false});
                                                   return;
                                               }
                                               open(false);
                                           },
                                       .remove = remove}));
        // Both are checked because they live apart: the model can turn to the whole app while the
        // section's state still says open.
        if (expanded && !model->wholeApp()) group.append(scopePicker(editor, app, scope));
        browsers.append(VStack(HorizontalAlignment::leading, 8.0, std::move(group)).id(app.bundleID));
    }

    ViewList allowed;
    for (const auto& row : model->allowedRows()) {
        const std::string id = row.app.bundleID;
        // A row from the Always list is not removed here; its button leads to editing that list.
        // Only the other rows get the cross that calls `disallow`.
        View action = row.isAlways ? View(Button([editor] { editor->editAlways(); },
                                                 Text("Edit Always").foreground(p.accent))
                                              .buttonStyle(BareButton::make()))
                                   : View(Button([editor, id] { editor->disallow(id); }, Symbol("xmark"))
                                              .buttonStyle(BareButton::make()))
                                         .accessibilityLabel("Remove " + row.app.name);
        allowed.append(HStack(VerticalAlignment::center, 8.0,
                              {AppIcon({.bundleID = id, .size = 18}), Text(row.app.name).font(Font::callout()),
                               Text(row.isAlways ? "Always" : "Allowed").font(Font::subheadline()).foreground(p.sub),
                               Spacer(), action})
                           .id(id));
    }

    const bool pickerOpen = model->appPickerOpen();
    View toggle = View(Button(
                           [editor] {
                               // The new value is worked out from the model at the press, not from
                               // `pickerOpen`, which is only as recent as this body run. Reduced
                               // motion swaps the spring for a short ease.
                               withAnimation(Motion::reduce() ? Animation::easeInOut(0.15) : Animation::spring(0.35, 0.85),
                                             [editor] { editor->setAppPickerOpen(!editor->appPickerOpen()); });
                           },
                           Text(pickerOpen ? "Done" : "Add or remove")
                               .font(Font::callout().weighted(FontWeight::semibold))
                               .foreground(p.accent))
                           .buttonStyle(BareButton::make()))
                      .accessibilityIdentifier("editor-apps-toggle");

    // Remains an empty view while the picker is closed, and still takes its place in the stack
    // below.
    View picker;
    if (pickerOpen) {
        const std::string query = model->appQuery();
        const auto rows = model->appRows();
        // Without a query the line shows the count of chosen apps, browsers included, such as "3
        // picked"; with one it shows the model's search hint.
        const std::string hint = query.empty() ? std::to_string(apps.size()) + " picked" : model->appSearchHint();
        // Kept apart from `hint` because this is the value watched for announcements: a change in
        // the picked count alone is shown but does not set one off.
        const std::string modelHint = model->appSearchHint();
        std::set<std::string> selected;
        for (const auto& app : apps) selected.insert(app.bundleID);
        std::vector<core::AllowedApp> tiles;
        for (const auto& row : rows) tiles.push_back({row.app.bundleID, row.app.name});
        const bool open = model->access() == Access::open;
        // Needs both a query and a result: `front()` on an empty list is undefined, and an
        // unfiltered grid has no match to mark.
        std::optional<std::string> firstMatch;
        if (!query.empty() && !rows.empty()) firstMatch = rows.front().app.bundleID;
        View search = View(SearchField({.placeholder = "Search apps",
                                        .text = Binding<std::string>([editor] { return editor->appQuery(); },
                                                                     [editor](std::string text) {
                                                                         editor->setAppQuery(std::move(text));
                                                                     }),
                                        .identifier = "editor-app-search",
                                        .height = 36}))
                          .onKeyPress([editor](const KeyPress& press) {
                              // Return and Escape are claimed here and passed to the model, and
                              // every other key is reported as ignored so that typing is not
                              // swallowed.
                              if (press.key == Key::returnKey) {
                                  editor->pickFirstApp();
                                  return KeyResult::handled;
                              }
                              if (press.key == Key::escape) {
                                  editor->pickerEscape();
                                  return KeyResult::handled;
                              }
                              return KeyResult::ignored;
                          });
        picker = VStack(HorizontalAlignment::leading, 8.0,
                        {search,
                         Text(hint)
                             .font(Font::callout())
                             .foreground(p.sub)
                             .accessibilityIdentifier("editor-app-hint")
                             .onChange(modelHint, std::function<void(const std::string&, const std::string&)>(
                                                      [](const std::string&, const std::string& now) {
                                                          announce(now, 50);
                                                      })),
                         AppPickerGrid({.apps = tiles,
                                        .selected = selected,
                                        // Six tiles of 58 pt and their gaps need 388 pt; the editor's
                                        // column leaves 340, where five fit without cutting the last.
                                        .columns = 5,
                                        .isDisabled =
                                            [open, selected](const core::AllowedApp& app) {
                                                // Without open access, tiles not yet picked are
                                                // disabled while picked ones stay live. The set is
                                                // captured by value, since the grid may ask after
                                                // this body has returned.
                                                return !open && !selected.contains(app.bundleID);
                                            },
                                        .firstMatch = firstMatch,
                                        .select = [editor](const core::AllowedApp& app) {
                                            editor->toggleApp(app.bundleID);
                                        }})});
    }
    return VStack(HorizontalAlignment::leading, 8.0,
                  {WindowSectionLabel("Apps"), chipRow, VStack(HorizontalAlignment::leading, 8.0, std::move(browsers)),
                   VStack(HorizontalAlignment::leading, 8.0, std::move(allowed)), toggle, picker})
        .accessibilityElement(ChildrenMode::contain)
        .accessibilityIdentifier("editor-apps");
}

// Only frozen access raises the floor. A reservation frozen with nothing saved falls back to
// `easy`, the same as one that is not frozen.
core::ExitMode DifficultySection::floor(const Editor& model) {
    if (model.access() != Access::frozen) return core::ExitMode::easy;
    const auto saved = model.saved();
    return saved ? saved->difficulty : core::ExitMode::easy;
}

View DifficultySection::body() const {
    const auto& p = environment().get<PaletteKey>();
    const auto editor = model;
    const auto label = model->difficultyForAllLabel();
    View forAll;
    // No label from the model means no button: `forAll` then stays an empty view in the stack.
    if (label) {
        forAll = View(Button([editor] { editor->useDifficultyForAll(); },
                             Text(*label).font(Font::callout()).foreground(p.accent))
                          .buttonStyle(BareButton::make()))
                     .accessibilityIdentifier("editor-difficulty-all");
    }
    // Two separate limits apply: `floor` bounds how low the slider may go, while `canEdit`
    // switches the whole control off. The binding reads the difficulty from the model each time,
    // so a value changed elsewhere, or one the model declines, is not masked by a copy held here.
    return VStack(HorizontalAlignment::leading, 8.0,
                  {WindowSectionLabel("Escape difficulty"),
                   View(EscapeDifficultySlider(
                            {.level = Binding<core::ExitMode>([editor] { return editor->current().difficulty; },
                                                              [editor](core::ExitMode mode) {
                                                                  editor->setDifficulty(mode);
                                                              }),
                             .floor = floor(*model)}))
                       .disabled(!model->canEdit(Editor::Field::difficulty)),
                   forAll});
}

}  // namespace tarnhollow::ui
