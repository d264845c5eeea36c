// The view modifiers on own views and texts, so that a component or a text
// takes modifiers as a view does: `StartButton(...).padding(8)`.
#pragma once

#include <functional>
#include <utility>

// Included by View.h once View is complete.

namespace tarnhollow::platform::views {

// Defines a member that wraps the object in a `View` and calls the modifier of the same name on
// that. The `requires` clause tries the call on a `const View&` first, so arguments that `View`
// does not accept remove this overload instead of failing inside its body. Forwarding keeps
// lvalues and rvalues as the caller passed them.
#define TARNHOLLOW_FORWARD_MODIFIER(name)                                         \
    template <class... A>                                                         \
    requires requires(const View& v, A&&... a) { v.name(std::forward<A>(a)...); } \
    View name(A&&... a) const { return View(self()).name(std::forward<A>(a)...); }

// Base for a type that passes itself as `Self` and can be converted to a `View`. Every modifier is
// const and returns a new `View`, so the object itself is not changed, and the next call in a
// chain goes to `View`'s own member: in `a.padding(8).opacity(0.5)` only `padding` comes from
// here.
template <class Self>
class ViewModifiers {
public:
    // One line serves all the overloads `View` has under that name. A modifier added to `View`
    // needs its own line here before it can be called directly on a `Self`.
    TARNHOLLOW_FORWARD_MODIFIER(id)
    TARNHOLLOW_FORWARD_MODIFIER(padding)
    TARNHOLLOW_FORWARD_MODIFIER(fixedSize)
    TARNHOLLOW_FORWARD_MODIFIER(layoutPriority)
    TARNHOLLOW_FORWARD_MODIFIER(offset)
    TARNHOLLOW_FORWARD_MODIFIER(position)
    TARNHOLLOW_FORWARD_MODIFIER(overlay)
    TARNHOLLOW_FORWARD_MODIFIER(background)
    TARNHOLLOW_FORWARD_MODIFIER(alignmentGuide)
    TARNHOLLOW_FORWARD_MODIFIER(coordinateSpace)
    TARNHOLLOW_FORWARD_MODIFIER(aspectRatio)
    TARNHOLLOW_FORWARD_MODIFIER(environment)
    TARNHOLLOW_FORWARD_MODIFIER(font)
    TARNHOLLOW_FORWARD_MODIFIER(lineLimit)
    TARNHOLLOW_FORWARD_MODIFIER(multilineTextAlignment)
    TARNHOLLOW_FORWARD_MODIFIER(minimumScaleFactor)
    TARNHOLLOW_FORWARD_MODIFIER(lineSpacing)
    TARNHOLLOW_FORWARD_MODIFIER(truncationMode)
    TARNHOLLOW_FORWARD_MODIFIER(contentTransition)
    TARNHOLLOW_FORWARD_MODIFIER(disabled)
    TARNHOLLOW_FORWARD_MODIFIER(colorScheme)
    TARNHOLLOW_FORWARD_MODIFIER(foreground)
    TARNHOLLOW_FORWARD_MODIFIER(opacity)
    TARNHOLLOW_FORWARD_MODIFIER(brightness)
    TARNHOLLOW_FORWARD_MODIFIER(saturation)
    TARNHOLLOW_FORWARD_MODIFIER(scaleEffect)
    TARNHOLLOW_FORWARD_MODIFIER(rotationEffect)
    TARNHOLLOW_FORWARD_MODIFIER(blur)
    TARNHOLLOW_FORWARD_MODIFIER(shadow)
    TARNHOLLOW_FORWARD_MODIFIER(clipShape)
    TARNHOLLOW_FORWARD_MODIFIER(clipped)
    TARNHOLLOW_FORWARD_MODIFIER(mask)
    TARNHOLLOW_FORWARD_MODIFIER(compositingGroup)
    TARNHOLLOW_FORWARD_MODIFIER(hidden)
    TARNHOLLOW_FORWARD_MODIFIER(animation)
    TARNHOLLOW_FORWARD_MODIFIER(transaction)
    TARNHOLLOW_FORWARD_MODIFIER(transition)
    TARNHOLLOW_FORWARD_MODIFIER(matchedGeometryEffect)
    TARNHOLLOW_FORWARD_MODIFIER(contentShape)
    TARNHOLLOW_FORWARD_MODIFIER(allowsHitTesting)
    TARNHOLLOW_FORWARD_MODIFIER(onHover)
    TARNHOLLOW_FORWARD_MODIFIER(onContinuousHover)
    TARNHOLLOW_FORWARD_MODIFIER(onTapGesture)
    TARNHOLLOW_FORWARD_MODIFIER(onDrag)
    TARNHOLLOW_FORWARD_MODIFIER(onKeyPress)
    TARNHOLLOW_FORWARD_MODIFIER(focusable)
    TARNHOLLOW_FORWARD_MODIFIER(focused)
    TARNHOLLOW_FORWARD_MODIFIER(help)
    TARNHOLLOW_FORWARD_MODIFIER(onScroll)
    TARNHOLLOW_FORWARD_MODIFIER(onSimultaneousTap)
    TARNHOLLOW_FORWARD_MODIFIER(onAppear)
    TARNHOLLOW_FORWARD_MODIFIER(onDisappear)
    TARNHOLLOW_FORWARD_MODIFIER(accessibilityIdentifier)
    TARNHOLLOW_FORWARD_MODIFIER(accessibilityLabel)
    TARNHOLLOW_FORWARD_MODIFIER(accessibilityValue)
    TARNHOLLOW_FORWARD_MODIFIER(accessibilityHint)
    TARNHOLLOW_FORWARD_MODIFIER(accessibilityAddTraits)
    TARNHOLLOW_FORWARD_MODIFIER(accessibilityRemoveTraits)
    TARNHOLLOW_FORWARD_MODIFIER(accessibilityHidden)
    TARNHOLLOW_FORWARD_MODIFIER(accessibilityElement)
    TARNHOLLOW_FORWARD_MODIFIER(accessibilityAction)
    TARNHOLLOW_FORWARD_MODIFIER(accessibilityAdjustableAction)

    // Those taking braced options.
    View frame(FrameOptions options) const { return View(self()).frame(options); }
    // A braced list gives a template parameter pack nothing to deduce from, so `padding({...})`
    // needs this overload with a named type, while `padding(8)` deduces `int` through the
    // forwarded template above.
    View padding(EdgeInsets insets) const { return View(self()).padding(insets); }

    // The modifiers named with a key type.
    template <class Key>
    View environment(typename Key::Value value) const {
        // `Key::Value` cannot be used to deduce `Key`, so the caller names the key and it is
        // passed on explicitly. The value is taken by copy and then moved along.
        return View(self()).template environment<Key>(std::move(value));
    }
    template <class K>
    View preference(typename K::Value value) const {
        return View(self()).template preference<K>(std::move(value));
    }
    // Only `K` is written at the call; `F` is deduced from the callable, which is forwarded
    // without being run here.
    template <class K, class F>
    View anchorPreference(F&& transform) const {
        return View(self()).template anchorPreference<K>(std::forward<F>(transform));
    }
    template <class K, class F>
    View onPreferenceChange(F&& handler) const {
        return View(self()).template onPreferenceChange<K>(std::forward<F>(handler));
    }
    template <class K, class F>
    View overlayPreferenceValue(F&& content) const {
        return View(self()).template overlayPreferenceValue<K>(std::forward<F>(content));
    }
    template <class T, class F>
    View onChange(const T& value, F&& action) const {
        // `T` comes from `value`, and the action is wrapped to take two `const T&`: with an `int`
        // value it must be callable with two ints. Naming `T` explicitly keeps the value and the
        // wrapped action on the same type.
        return View(self()).template onChange<T>(value,
                                                 std::function<void(const T&, const T&)>(std::forward<F>(action)));
    }

private:
    // The cast is valid only when the object really is a `Self`, so a type must derive from
    // `ViewModifiers` of itself and not of some other type.
    const Self& self() const { return static_cast<const Self&>(*this); }
};

#undef TARNHOLLOW_FORWARD_MODIFIER

}  // namespace tarnhollow::platform::views
