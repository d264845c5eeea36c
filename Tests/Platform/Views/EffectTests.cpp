#include <gtest/gtest.h>

#include "Platform/Foundation/Observation.h"
#include "ViewsFixture.h"

namespace tarnhollow::platform::views {
namespace {

using testing::Mounted;

TEST(Effects, ShadowCasterIsTheShapeInTheViewsFrame) {
    Shape card = Shape::roundedRectangle(8);
    Mounted m(View(Shape::rectangle().fill(Color(1, 1, 1, 1)))
                  .frame({.width = 60, .height = 30})
                  .shadow(Color{0, 0, 0, 0.3}, 10, 0, 4, card)
                  .padding(20));
    auto list = m.paint();
    const DrawOp* layer = nullptr;
    for (const auto& op : list.ops)
        if (op.kind == DrawOp::Kind::pushLayer && op.layer.shadow) layer = &op;
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(layer->layer.shadow->caster);
    // Centred in the 200 × 100 host, inside the padding.
    EXPECT_EQ(*layer->layer.shadow->caster, card.path(Rect{70, 35, 60, 30}));
    EXPECT_EQ(layer->layer.shadow->radius, 10);

    // Without a caster the layer's own alpha casts it, as before.
    Mounted plain(View(Shape::rectangle().fill(Color(1, 1, 1, 1)))
                      .frame({.width = 60, .height = 30})
                      .shadow(Color{0, 0, 0, 0.3}, 10, 0, 4));
    for (const auto& op : plain.paint().ops)
        if (op.kind == DrawOp::Kind::pushLayer && op.layer.shadow) {
            EXPECT_FALSE(op.layer.shadow->caster);
        }
}

// A material is marked with the clip it sits in; the window server is told
// it where it lands in the window: moved and scaled with the layers around
// it, cut by their clips, faded with them; not at all when turned or in a
// shape that is no rounded rectangle.
TEST(Effects, MaterialsAreToldWhereTheyLandInTheWindow) {
    const auto knob = [] {
        return View(VisualEffect(Material::hudWindow))
            .clipShape(Shape::roundedRectangle(10))
            .frame({.width = 60, .height = 30});
    };
    struct Case {
        const char* what;
        View view;
        std::vector<MaterialRegion> told;
    };
    const Case cases[] = {
        {"as it is", knob(), {{Material::hudWindow, {70, 35, 60, 30}, 10, true, 1}}},
        {"moved and scaled", knob().scaleEffect(2).offset(10, 5), {{Material::hudWindow, {50, 25, 120, 60}, 20, true, 1}}},
        {"faded twice", knob().opacity(0.5).opacity(0.5), {{Material::hudWindow, {70, 35, 60, 30}, 10, true, 0.25}}},
        {"cut by a frame's clip", knob().frame({.width = 40, .height = 30}).clipped(),
         {{Material::hudWindow, {80, 35, 40, 30}, 10, true, 1}}},
        {"in a circle", View(VisualEffect(Material::menu)).clipShape(Shape::circle()).frame({.width = 60, .height = 30}),
         {{Material::menu, {85, 35, 30, 30}, 15, false, 1}}},
        {"turned", knob().rotationEffect(0.3), {}},
        {"in an ellipse", View(VisualEffect(Material::menu)).clipShape(Shape::ellipse()).frame({.width = 60, .height = 30}),
         {}},
        {"with no clip", View(VisualEffect(Material::regular)).frame({.width = 60, .height = 30}),
         {{Material::regular, {70, 35, 60, 30}, 0, true, 1}}},
    };
    for (const Case& c : cases) {
        Mounted m(c.view);
        EXPECT_EQ(materialRegions(m.paint()), c.told) << c.what;
    }
}

struct Badge final : Component {
    Badge(foundation::ObservedValue<bool>* on, Transition t) : on(on), t(std::move(t)) {}
    foundation::ObservedValue<bool>* on;
    Transition t;
    View body() const override {
        return VStack({on->get() ? View(Shape::rectangle().fill(Color(1, 0, 0, 1)).transition(t)) : View(EmptyView())});
    }
};

TEST(Effects, TransitionWithItsOwnAnimationRunsInAPlainChange) {
    // Inserted and removed by a change made without an animation: only a
    // transition that carries its own animation fades.
    for (bool own : {true, false}) {
        foundation::ObservedValue<bool> on(false);
        Transition fade = own ? Transition::opacity().animation(Animation::linear(0.2)) : Transition::opacity();
        Mounted m(View(Badge(&on, fade)).frame({.width = 20, .height = 20}));
        auto opacity = [&]() -> std::optional<double> {
            double o = 1;
            for (const auto& op : m.paint().ops) {
                if (op.kind == DrawOp::Kind::pushLayer) o = op.layer.opacity;
                if (op.kind == DrawOp::Kind::fill) return o;
            }
            return std::nullopt;
        };
        for (bool value : {true, false}) {
            on.set(value);
            m.settle();
            m.step(0.1);
            if (own) {
                ASSERT_TRUE(opacity()) << value;
                EXPECT_GT(*opacity(), 0.1);
                EXPECT_LT(*opacity(), 0.9);
            } else {
                EXPECT_EQ(opacity(), value ? std::optional(1.0) : std::nullopt);
            }
            m.step(0.3);
            EXPECT_EQ(opacity(), value ? std::optional(1.0) : std::nullopt);
        }
    }
}

}  // namespace
}  // namespace tarnhollow::platform::views
