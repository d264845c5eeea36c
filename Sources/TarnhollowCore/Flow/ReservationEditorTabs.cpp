// Which pages each browser of a reservation keeps: the whole browser or
// chosen tabs, ticking open tabs (reading a tab's address from the browser
// when needed), ticking saved pages and adding a typed address.
//
// Tab clicks run as main-thread tasks chained one after another, so quick
// clicks apply in click order even when an earlier one waits for the
// browser. A task holds the editor weakly and never across a wait.
#include <algorithm>

#include "TarnhollowCore/Domain/Copy/CopyReservationEditor.h"
#include "TarnhollowCore/Flow/ReservationEditorModel.h"

namespace tarnhollow::core {

namespace {

using platform::dispatch::Continuation;
using platform::dispatch::withContinuation;

bool holds(const std::vector<SavedPage>& pages, const SavedPage& page) {
    return std::ranges::find(pages, page) != pages.end();
}

}  // namespace

// Marks the job done before anyone is woken, so a click that asks from now on passes straight
// through waitFor(). The list is moved into a local first, so resumed code that touches this job's
// waiters cannot disturb the loop.
void ReservationEditorModel::TabJob::finish() {
    finished = true;
    auto waiting = std::move(waiters);
    waiters.clear();
    for (const auto& waiter : waiting) waiter.resume();
}

// Looks the chosen id up among the reservation's own apps. With no id chosen, or one the
// reservation does not hold, it falls back to the main app, so callers get a browser to work on
// only when its `isBrowser` says so.
ReservedApp ReservationEditorModel::editingBrowser() const {
    const Reservation& r = current();
    if (const auto& chosen = browserID()) {
        for (const ReservedApp& app : r.apps()) {
            if (app.bundleID == *chosen) return app;
        }
    }
    return r.app;
}

void ReservationEditorModel::setBrowserID(std::optional<std::string> bundleID) {
    set(browserID_, std::move(bundleID), "browserID");
    const ReservedApp browser = editingBrowser();
    // Recomputed after the switch, since the flag belongs to the browser being edited. A pending
    // entry counts even when it is empty: it means tabs were asked for and none picked yet.
    setWantsTabs(pendingBrowserPages().contains(browser.bundleID) || !current().pagesFor(browser).empty());
}

// A pending entry wins over the reservation's pages even when it is empty, which is why callers
// must not read `pagesFor` alone to learn what the editor shows.
std::vector<SavedPage> ReservationEditorModel::browserChosenPages() const {
    const ReservedApp browser = editingBrowser();
    const auto& pending = pendingBrowserPages();
    if (auto found = pending.find(browser.bundleID); found != pending.end()) return found->second;
    return current().pagesFor(browser);
}

bool ReservationEditorModel::wholeApp() const { return !wantsTabs() && browserChosenPages().empty(); }

// Keeps two cases apart: an empty list leaves an entry behind (tabs wanted, none chosen), while
// nullopt removes the entry so the reservation's own pages show again. The change is made on a
// copy and handed to set() as one new value.
void ReservationEditorModel::setPending(const std::string& bundleID, std::optional<std::vector<SavedPage>> pages) {
    auto changed = pendingBrowserPages_;
    if (pages) {
        changed[bundleID] = std::move(*pages);
    } else {
        changed.erase(bundleID);
    }
    set(pendingBrowserPages_, std::move(changed), "pendingBrowserPages");
}

bool ReservationEditorModel::setPages(const ReservedApp& browser, std::vector<SavedPage> pages) {
    return edit([&browser, &pages](Reservation& r) { r.setPagesFor(browser, pages); });
}

// Switching to the whole browser edits the reservation, while switching to tabs changes only
// editor state until a first page is chosen.
void ReservationEditorModel::setScope(bool whole) {
    const ReservedApp browser = editingBrowser();
    if (!browser.isBrowser) return;
    if (!wantsTabs()) {
        const bool none = browserChosenPages().empty();
        // Already as asked: either the whole browser is wanted and no page is chosen, or tabs are
        // wanted and there are pages.
        if (whole == none) return;
    } else if (!whole) {
        return;
    }
    if (!canEdit(Field::pages)) {
        refuse(std::string(Copy::reservationRunning));
        return;
    }
    if (whole) {
        // The reservation is emptied first. If that edit is refused, the pending entry and the
        // tabs mode stay as they were, so the editor keeps matching what is stored.
        if (!current().pagesFor(browser).empty() && !setPages(browser, {})) return;
        setPending(browser.bundleID, std::nullopt);
        accept();
        setWantsTabs(false);
        return;
    }
    // An empty page list in the reservation means the whole browser, so "tabs, but none yet" can
    // live only in the pending entry.
    if (current().pagesFor(browser).empty()) setPending(browser.bundleID, std::vector<SavedPage>{});
    setWantsTabs(true);
}

std::vector<WindowItem> ReservationEditorModel::browserWindows() const {
    return source_.openWindows ? source_.openWindows(editingBrowser()) : std::vector<WindowItem>{};
}

std::vector<TabItem> ReservationEditorModel::browserTabs() const {
    return source_.openTabs ? source_.openTabs(editingBrowser()) : std::vector<TabItem>{};
}

// Joins browser, process, window and tab, as in "browser/42/7/3", so equal tab ids in two windows
// still give two keys.
std::string ReservationEditorModel::tabKey(const TabItem& tab, const WindowItem& window) {
    return window.browser.bundleID + "/" + std::to_string(window.pid) + "/" + window.windowID + "/" + tab.id;
}

// An address read by an earlier click goes before the tab's own url. Nullopt means the url does
// not parse and nothing has been read yet, which makes runTabToggle() ask the browser.
std::optional<SavedPage> ReservationEditorModel::page(const TabItem& tab, const WindowItem& window) const {
    const auto& resolved = resolvedPages();
    if (auto found = resolved.find(tabKey(tab, window)); found != resolved.end()) return found->second;
    return SavedPage::parse(tab.url);
}

// Ticks one tab for each chosen page. If two open tabs show the same page, only the first in
// window order gets a key, so the ticks do not outnumber the chosen pages.
std::set<std::string> ReservationEditorModel::browserSelectedKeys() const {
    const auto chosen = browserChosenPages();
    std::set<std::string> keys;
    std::vector<SavedPage> ticked;
    for (const WindowItem& window : browserWindows()) {
        for (const TabItem& tab : window.tabs) {
            const auto shown = page(tab, window);
            if (!shown || !holds(chosen, *shown) || holds(ticked, *shown)) continue;
            ticked.push_back(*shown);
            keys.insert(tabKey(tab, window));
        }
    }
    return keys;
}

// Counts the click at once and makes its job the new end of the chain before the task starts, so
// the next click waits for this one. The browser is taken now, so switching browsers during the
// wait does not send the page to the wrong one.
void ReservationEditorModel::toggleTab(const TabItem& tab, const WindowItem& window) {
    set(pendingTabCount_, pendingTabCount_ + 1, "pendingTabCount");
    auto previous = resolvingTab_;
    auto job = std::make_shared<TabJob>();
    resolvingTab_ = job;
    runTabToggle(life_, tab, window, editingBrowser(), std::move(previous), std::move(job)).detach();
}

Task<void> ReservationEditorModel::waitFor(std::shared_ptr<TabJob> job) {
    // Checked before registering: finish() empties the list once, so a waiter added afterwards
    // would stay suspended.
    if (job->finished) co_return;
    // The awaiter captures a plain pointer: the job lives in this frame, and
    // g++ 12 mishandles owning temporaries inside a co_await expression.
    TabJob* waited = job.get();
    co_await withContinuation<void>(
        [waited](Continuation<void> resume) { waited->waiters.push_back(std::move(resume)); });
}

Task<void> ReservationEditorModel::runTabToggle(std::weak_ptr<Life> life, TabItem tab, WindowItem window,
                                                ReservedApp browser, std::shared_ptr<TabJob> previous,
                                                std::shared_ptr<TabJob> job) {
    // Finishes the job on every way out, including early returns and exceptions. Without it, one
    // abandoned click would block all later ones. Declared first, it is destroyed after the other
    // locals, when the toggle and the count are done.
    struct Finish {
        std::shared_ptr<TabJob> job;
        ~Finish() { job->finish(); }
    } finish{job};
    auto countOut = [](ReservationEditorModel& editor) {
        editor.set(editor.pendingTabCount_, editor.pendingTabCount_ - 1, "pendingTabCount");
    };
    // Nothing to count out here or after the later failed locks: the counter belongs to the
    // editor, which is gone.
    if (life.expired()) co_return;
    // Tasks are named before they are awaited: g++ 12 destroys a by-value
    // argument of a call made inside a co_await expression twice.
    if (previous) {
        Task<void> waiting = waitFor(previous);
        co_await std::move(waiting);
    }

    std::optional<SavedPage> found;
    std::function<Task<PageResult>(WindowItem, TabItem)> resolve;
    {
        // This block ends before the browser is asked, which releases the lock; the editor may be
        // destroyed during that wait.
        auto alive = life.lock();
        if (!alive) co_return;
        ReservationEditorModel& editor = *alive->editor;
        if (editor.isClosed()) {
            countOut(editor);
            co_return;
        }
        // Looked up only after the previous click is done. A second quick click on an unread tab
        // thus finds the address the first one stored and need not ask again.
        found = editor.page(tab, window);
        // Copied out so the call below needs nothing from the editor.
        if (!found) resolve = editor.source_.resolvePage;
    }
    if (!found) {
        std::optional<PageResult> result;
        if (resolve) {
            Task<PageResult> reading = resolve(window, tab);
            result = co_await std::move(reading);
        }
        auto alive = life.lock();
        if (!alive) co_return;
        ReservationEditorModel& editor = *alive->editor;
        // Closed while the address was being read, or no way to read one was supplied: the click
        // is dropped without a notice.
        if (editor.isClosed() || !result) {
            countOut(editor);
            co_return;
        }
        if (!*result) {
            editor.refuse(result->error().message);
            countOut(editor);
            co_return;
        }
        found = **result;
    }
    // Locked afresh because the read may have waited. Nothing below suspends, so the lock can be
    // held to the end.
    auto alive = life.lock();
    if (!alive) co_return;
    ReservationEditorModel& editor = *alive->editor;
    auto resolved = editor.resolvedPages_;
    // Stored before the toggle so browserSelectedKeys() can match this tab to the page, even
    // though its url alone may not parse.
    resolved[tabKey(tab, window)] = *found;
    editor.set(editor.resolvedPages_, std::move(resolved), "resolvedPages");
    editor.applyTabPage(browser, *found);
    countOut(editor);
}

// Waiting for the newest job is enough, as each job waits for the one before it. Clicks made after
// this call starts are not waited for.
Task<void> ReservationEditorModel::finishResolvingTabs() {
    if (auto job = resolvingTab_) {
        Task<void> waiting = waitFor(std::move(job));
        co_await std::move(waiting);
    }
}

// Adds the page or, if present, removes it, starting from the pending list when there is one. Say
// {A} is stored: toggling A leaves the reservation at {A} and sets an empty pending entry with a
// warning; toggling B then starts from that empty list and stores {B}, replacing A.
void ReservationEditorModel::applyTabPage(const ReservedApp& browser, const SavedPage& page) {
    const auto& pending = pendingBrowserPages();
    auto entry = pending.find(browser.bundleID);
    std::vector<SavedPage> pages = entry != pending.end() ? entry->second : current().pagesFor(browser);
    if (auto at = std::ranges::find(pages, page); at != pages.end()) {
        // Storing an empty list would turn the reservation into one for the whole browser, so
        // removing the last page stays pending.
        if (pages.size() < 2) {
            setPending(browser.bundleID, std::vector<SavedPage>{});
            refuse(std::string(Copy::tabWarning));
            return;
        }
        pages.erase(at);
    } else {
        pages.push_back(page);
    }
    // On refusal the pending entry is kept, so the choice on screen is not lost.
    if (!setPages(browser, std::move(pages))) return;
    setPending(browser.bundleID, std::nullopt);
    // A delayed click may belong to a browser no longer being edited; the flag describes the
    // current one only.
    if (editingBrowser() == browser) setWantsTabs(true);
}

void ReservationEditorModel::togglePage(const SavedPage& page) { applyTabPage(editingBrowser(), page); }

// Ignores an address that does not parse, where addPage() refuses it with a notice.
void ReservationEditorModel::toggleTab(const std::string& address) {
    if (!isBrowser()) return;
    if (auto parsed = SavedPage::parse(address)) togglePage(*parsed);
}

bool ReservationEditorModel::addPage(const std::string& address) {
    const ReservedApp browser = editingBrowser();
    const auto parsed = SavedPage::parse(address);
    if (!browser.isBrowser || !parsed) {
        refuse(std::string(Copy::notAWebsite));
        return false;
    }
    std::vector<SavedPage> pages = browserChosenPages();
    // A page already chosen counts as added, without another edit; only the mode is switched.
    if (holds(pages, *parsed)) {
        setWantsTabs(true);
        return true;
    }
    pages.push_back(*parsed);
    if (!setPages(browser, std::move(pages))) return false;
    setPending(browser.bundleID, std::nullopt);
    setWantsTabs(true);
    return true;
}

// Open tabs come first, one row per page, ticked if chosen. Chosen pages without an open tab
// follow, so they can still be unticked.
std::vector<ReservationEditorModel::TabRow> ReservationEditorModel::tabRows() const {
    if (!isBrowser()) return {};
    const auto chosen = browserChosenPages();
    std::vector<TabRow> rows;
    auto listed = [&rows](const SavedPage& page) {
        return std::ranges::any_of(rows, [&](const TabRow& row) { return row.page == page; });
    };
    for (const TabItem& tab : browserTabs()) {
        const auto parsed = SavedPage::parse(tab.url);
        if (!parsed || listed(*parsed)) continue;
        rows.push_back({*parsed, tab.displayTitle(), URLText::host(tab.url), holds(chosen, *parsed)});
    }
    for (const SavedPage& page : chosen) {
        if (listed(page)) continue;
        const std::string site = URLText::host(page.url);
        const std::string title = page.scope == Scope::site ? site : site + URLText::path(page.url);
        rows.push_back({page, title, {}, true});
    }
    return rows;
}

std::string ReservationEditorModel::tabCountText() const {
    // Must come before the count, because the whole browser also has zero chosen pages.
    if (wholeApp()) return std::string(Copy::everyWindow);
    const auto count = browserChosenPages().size();
    if (count == 0) return std::string(Copy::noTabsYet);
    return count == 1 ? "1 tab" : std::to_string(count) + " tabs";
}

// The loop also finds other browsers of the reservation left with an empty pending entry; the last
// line covers the edited one when it is in tabs mode without such an entry.
bool ReservationEditorModel::showsTabWarning() const {
    const auto& pending = pendingBrowserPages();
    for (const ReservedApp& app : current().apps()) {
        if (!app.isBrowser) continue;
        auto found = pending.find(app.bundleID);
        if (found != pending.end() && found->second.empty()) return true;
    }
    return isBrowser() && wantsTabs() && browserChosenPages().empty();
}

void ReservationEditorModel::allowBrowserTabs() {
    if (source_.allowTabs) source_.allowTabs(editingBrowser());
}

}  // namespace tarnhollow::core
