// Environment values: settings that flow down the view tree, each subtree
// able to override them for its own content.
#pragma once

#include <any>
#include <map>
#include <optional>
#include <string>
#include <typeindex>

#include "Platform/Views/Text.h"

namespace tarnhollow::platform::views {

enum class ColorScheme { light, dark };

// How a text's change of content shows when animated: at once, as a
// cross-fade, or as a numeric roll (the old text slides up and out, the new
// one in from below, both fading).
enum class ContentTransition { identity, opacity, numericText };

namespace detail {
// Tells the component whose body is being evaluated (if any) that it read
// whether its window can be seen.
void noteWindowVisibleRead();
}  // namespace detail

// Whether a window can be seen, as the environment carries it: a flag whose
// reads inside a component's body are recorded, so that the window being
// ordered in or out evaluates again only the bodies that read it (the
// timelines that pause, say), not every body of the window.
class WindowVisibility {
public:
    WindowVisibility(bool visible = true) : visible_(visible) {}  // NOLINT: a flag, assigned as one
    operator bool() const {                                         // NOLINT: read as a flag
        detail::noteWindowVisibleRead();
        return visible_;
    }
    // The flag, without recording a read (the graph's own bookkeeping).
    bool value() const { return visible_; }

private:
    bool visible_;
};

struct EnvironmentValues {
    ColorScheme colorScheme = ColorScheme::light;
    double displayScale = 2;
    bool reduceMotion = false;
    bool reduceTransparency = false;
    bool increaseContrast = false;
    std::string locale = "en_US";
    // Whether what is drawn here can be seen: the hosting window is ordered
    // in, not minimized, not hidden with its app, not fully covered and not
    // on a sleeping display (the host sets it from the window server's
    // occlusion state, `ViewHost::setWindowVisible`), and no ancestor is
    // hidden (`hidden()` clears it for its content). Anything that animates
    // by itself pauses while it is false.
    WindowVisibility windowVisible = true;
    // False inside a disabled subtree: controls take no input.
    bool isEnabled = true;

    // The colour of text and of shapes drawn in the foreground style;
    // absent: black in light, white in dark.
    std::optional<Color> foregroundColor;
    Color foreground() const {
        if (foregroundColor) return *foregroundColor;
        return colorScheme == ColorScheme::dark ? Color::white() : Color::black();
    }

    // Text defaults inherited by every text below.
    Font font = Font::system(13);
    std::optional<int> lineLimit;
    TextAlignment multilineTextAlignment = TextAlignment::leading;
    double minimumScaleFactor = 1;
    double lineSpacing = 0;
    Truncation truncation = Truncation::tail;
    ContentTransition contentTransition = ContentTransition::identity;

    // Values the product defines (its palette and so on). A key is a type
    // with `using Value = ...;` and `static Value defaultValue();`.
    template <class Key>
    typename Key::Value get() const {
        auto found = custom_.find(typeid(Key));
        if (found == custom_.end()) return Key::defaultValue();
        return std::any_cast<typename Key::Value>(found->second);
    }
    template <class Key>
    void set(typename Key::Value value) {
        custom_[typeid(Key)] = std::move(value);
    }

private:
    std::map<std::type_index, std::any> custom_;
};

}  // namespace tarnhollow::platform::views
