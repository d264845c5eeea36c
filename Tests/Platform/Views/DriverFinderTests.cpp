// The test driver's searches, and the modifiers every kind of view reaches.
#include <gtest/gtest.h>

#include "Platform/Views/Views.h"

using namespace tarnhollow::platform::views;

namespace {

// A component reaches every modifier a view has: the modifiers are declared
// once, on the base all of them share.
struct Plain final : ComponentOf<Plain> {
    View body() const override { return Text("plain"); }
};
// Checked at compile time through a const reference, so the modifiers must be callable on a const
// view, and each must return exactly View. A type that loses one of them stops the build at its
// static_assert below.
template <class V>
concept TakesLateModifiers = requires(const V& v, Binding<bool> shown) {
    {
        v.popover(shown, [] { return View(); })
        } -> std::same_as<View>;
    {
        v.onScrollWheel([](const ScrollEvent&) {})
        } -> std::same_as<View>;
    { v.accessibilityAddTraits(traitSelected) } -> std::same_as<View>;
};
static_assert(TakesLateModifiers<View>);
static_assert(TakesLateModifiers<Plain>);
static_assert(TakesLateModifiers<Text>);
static_assert(TakesLateModifiers<Button>);

// The second button is also marked selected, so a search by both traits can tell it from the
// first.
View rows() {
    return VStack({Button([] {}, Text("Save")).accessibilityIdentifier("save"),
                   Button([] {}, Text("Cancel")).accessibilityAddTraits(traitSelected),
                   Text("Note").accessibilityLabel("A note"),
                   Shape::rectangle().fill(Color::hex(0x336699)).frame({.width = 40, .height = 10})});
}

TEST(DriverFinders, ByIdentifierLabelTraitAndPredicate) {
    ViewDriver d(rows(), {200, 120});
    EXPECT_EQ(d.element({.identifier = "save"}).label, "Save");
    // Masked because the element carries the button trait as well; comparing the whole value would
    // fail.
    EXPECT_EQ(d.element({.label = "Cancel"}).traits & traitSelected, unsigned(traitSelected));
    EXPECT_EQ(d.findAll({.traits = traitButton}).size(), 2u);
    // Traits asked for together must all be present: two elements are buttons, but one of them is
    // also selected.
    auto selectedButton = d.findAll({.traits = traitButton | traitSelected});
    ASSERT_EQ(selectedButton.size(), 1u);
    EXPECT_EQ(selectedButton[0].label, "Cancel");
    EXPECT_TRUE(d.find({.where = [](const AccessibilityNode& n) { return n.label == "A note"; }}));
    EXPECT_FALSE(d.find({.identifier = "save", .label = "Cancel"}));  // every fact must hold
    // Where `find` gives an empty result, `element` throws, so a test cannot go on with a missing
    // element.
    EXPECT_THROW(d.element({.label = "Missing"}), std::runtime_error);
}

TEST(DriverFinders, ClickByQueryAndItemsByKind) {
    int saves = 0;
    ViewDriver d(VStack({Button([&] { ++saves; }, Text("Save")),
                         Shape::rectangle().fill(Color::hex(0x336699)).frame({.width = 40, .height = 10})}),
                 {200, 120});
    // The action has run by the time the click returns; the count is read without settling first.
    d.click({.label = "Save"});
    EXPECT_EQ(saves, 1);
    auto fills = d.items(DrawOp::Kind::fill);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].bounds.width, 40);
    // The rectangle narrows the search to a region, and the one fill does not reach this corner.
    EXPECT_TRUE(d.items(DrawOp::Kind::fill, Rect{0, 0, 1, 1}).empty());
    EXPECT_FALSE(d.items(DrawOp::Kind::text).empty());
}

}  // namespace
