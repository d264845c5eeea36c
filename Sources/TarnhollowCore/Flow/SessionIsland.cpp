/*
 * Runs a small state machine over three faces with two optional deadlines, one ending the alert
 * and one collapsing the open island. pointer and bounce set or clear the deadlines from the time
 * they are given, and advance applies the ones that have passed. The tab list and front index are
 * stored separately, so update leaves face and deadlines alone.
 */
#include "TarnhollowCore/Flow/SessionIsland.h"

#include <algorithm>

#include "TarnhollowCore/Domain/Copy/CopySession.h"
#include "TarnhollowCore/Domain/SavedPage.h"

namespace tarnhollow::core {

std::string SessionIsland::Tab::host() const { return URLText::host(url); }

std::string SessionIsland::Tab::place() const { return URLText::display(url); }

std::string SessionIsland::Tab::displayTitle() const {
    if (!title.empty()) return title;
    if (auto siteHost = URLText::host(url); !siteHost.empty()) return siteHost;
    return URLText::display(url);
}

SessionIsland::SessionIsland(std::vector<Tab> tabs, std::int64_t front) { update(std::move(tabs), front); }

std::optional<SessionIsland::Tab> SessionIsland::current() const {
    if (tabs_.empty()) return std::nullopt;
    if (front_ >= 0 && front_ < static_cast<std::int64_t>(tabs_.size())) {
        return tabs_[static_cast<std::size_t>(front_)];
    }
    return tabs_.front();
}

std::optional<SessionIsland::Date> SessionIsland::nextChange() const {
    if (collapseAt_ && alertUntil_) return std::min(*collapseAt_, *alertUntil_);
    return collapseAt_ ? collapseAt_ : alertUntil_;
}

void SessionIsland::update(std::vector<Tab> tabs, std::int64_t front) {
    std::int64_t position = 0;
    // Ids given by the caller are overwritten, so a tab that moves in the list gets a new id.
    for (auto& tab : tabs) tab.id = position++;
    tabs_ = std::move(tabs);
    front_ = front;
}

void SessionIsland::pointer(bool inside, Date now) {
    if (inside == hovering_) return;
    hovering_ = inside;
    if (inside) {
        collapseAt_.reset();
        // During an alert only hovering_ is recorded; advance reads it when the alert ends.
        if (face_ == Face::compact) face_ = Face::open;
        return;
    }
    if (face_ == Face::open) collapseAt_ = now + collapseDelay;
}

void SessionIsland::bounce(std::string_view blocked, Date now) {
    std::string site = URLText::host(blocked);
    if (site.empty()) site = Copy::thatPage;
    const auto front = current();
    alert_ = Alert{std::move(site), front ? front->displayTitle() : std::string()};
    alertUntil_ = now + alertHold;
    // A collapse left pending would make nextChange report a moment at which the face stays as it
    // is.
    collapseAt_.reset();
    face_ = Face::alert;
}

void SessionIsland::advance(Date now) {
    if (alertUntil_ && now >= *alertUntil_) {
        alertUntil_.reset();
        alert_.reset();
        face_ = hovering_ ? Face::open : Face::compact;
    }
    if (collapseAt_ && now >= *collapseAt_) {
        collapseAt_.reset();
        if (face_ == Face::open) face_ = Face::compact;
    }
}

}  // namespace tarnhollow::core
