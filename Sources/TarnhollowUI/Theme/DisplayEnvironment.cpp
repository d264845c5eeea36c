#include "TarnhollowUI/Theme/DisplayEnvironment.h"

#include <utility>
#include <vector>

namespace tarnhollow::ui {

namespace desktop = platform::desktop;
namespace views = platform::views;

views::EnvironmentValues environmentFor(const desktop::DesktopSettings& settings, views::EnvironmentValues base) {
    base.colorScheme =
        settings.appearance == desktop::Appearance::dark ? views::ColorScheme::dark : views::ColorScheme::light;
    base.reduceMotion = settings.reduceMotion;
    base.reduceTransparency = settings.reduceTransparency;
    base.increaseContrast = settings.increaseContrast;
    return base;
}

DisplayEnvironment& DisplayEnvironment::shared() {
    static DisplayEnvironment keeper;
    return keeper;
}

DisplayEnvironment::DisplayEnvironment(views::DisplayOptions& options) : options_(options) {
    settings_.reduceMotion = options_.reduceMotion();
    settings_.reduceTransparency = options_.reduceTransparency();
    settings_.increaseContrast = options_.increaseContrast();
}

void DisplayEnvironment::apply(const desktop::DesktopSettings& settings) {
    options_.setReduceMotion(settings.reduceMotion);
    options_.setReduceTransparency(settings.reduceTransparency);
    options_.setIncreaseContrast(settings.increaseContrast);
    if (settings == settings_) return;
    settings_ = settings;
    // Drawing a window again may open or close another: each is looked up
    // afresh, and one gone meanwhile is passed over.
    std::vector<std::uint64_t> ids;
    ids.reserve(followers_.size());
    for (const auto& [id, follower] : followers_) ids.push_back(id);
    for (auto id : ids) {
        auto found = followers_.find(id);
        if (found == followers_.end()) continue;
        const Follower& follower = found->second;
        follower.host->setEnvironment(environment(follower.base, follower.scheme));
    }
}

views::EnvironmentValues DisplayEnvironment::environment(views::EnvironmentValues base, Scheme scheme) const {
    auto values = environmentFor(settings_, std::move(base));
    if (scheme == Scheme::alwaysDark) values.colorScheme = views::ColorScheme::dark;
    return values;
}

DisplayEnvironment::Following DisplayEnvironment::follow(views::ViewHost& host, views::EnvironmentValues base,
                                                         Scheme scheme) {
    const auto id = nextID_++;
    followers_.emplace(id, Follower{&host, std::move(base), scheme});
    return Following(this, id);
}

DisplayEnvironment::Following::Following(Following&& other) noexcept
    : keeper_(std::exchange(other.keeper_, nullptr)), id_(other.id_) {}

DisplayEnvironment::Following& DisplayEnvironment::Following::operator=(Following&& other) noexcept {
    if (this != &other) {
        if (keeper_) keeper_->followers_.erase(id_);
        keeper_ = std::exchange(other.keeper_, nullptr);
        id_ = other.id_;
    }
    return *this;
}

DisplayEnvironment::Following::~Following() {
    if (keeper_) keeper_->followers_.erase(id_);
}

}  // namespace tarnhollow::ui
