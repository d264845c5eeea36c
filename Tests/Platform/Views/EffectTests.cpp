#include <gtest/gtest.h>

#include "ViewsFixture.h"

namespace tarnhollow::platform::views {
namespace {

using testing::Mounted;

TEST(Effects, ShadowCasterIsTheShapeInTheViewsFrame) {
    Shape card = Shape::roundedRectangle(8);
    Mounted m(View(Shape::rectangle().fill(Color(1, 1, 1, 1)))
                  .frame({.width = 60, .height = 30})
                  .shadow(RGBA{0, 0, 0, 0.3}, 10, 0, 4, card)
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
    Mounted plain(View(Shape::rectangle().fill(Color(1, 1, 1, 1))).frame({.width = 60, .height = 30}).shadow(RGBA{0, 0, 0, 0.3}, 10, 0, 4));
    for (const auto& op : plain.paint().ops)
        if (op.kind == DrawOp::Kind::pushLayer && op.layer.shadow) {
            EXPECT_FALSE(op.layer.shadow->caster);
        }
}

}  // namespace
}  // namespace tarnhollow::platform::views
