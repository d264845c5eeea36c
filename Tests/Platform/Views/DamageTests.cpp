// The region repainted between two frames' display lists: what changed,
// came or went is repainted, and what is drawn alike in both (even after a
// long run of changes before it) is not.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Platform/Views/DisplayList.h"

namespace tarnhollow::platform::views {
namespace {

// A square of 10 points; squares at `i` lie in a column 12 points apart.
Rect damageSquare(double x, double y) { return Rect{x, y, 10, 10}; }
Rect damageSlot(int i) { return damageSquare(0, 12.0 * i); }

struct DamageOp {
    Rect rect;
    Color color = Color::black();
};

DisplayList damageList(const std::vector<DamageOp>& ops) {
    DisplayList list;
    Painter painter(list);
    for (const auto& op : ops) {
        PathData path;
        path.addRect(op.rect);
        painter.fill(path, op.color, op.rect);
    }
    return list;
}

// Forty squares down the column.
std::vector<DamageOp> damageColumn() {
    std::vector<DamageOp> ops;
    for (int i = 0; i < 40; ++i) ops.push_back({damageSlot(i)});
    return ops;
}

bool damageCovers(const std::vector<Rect>& damage, const Rect& r) {
    for (const auto& d : damage)
        if (d.intersection(r) == r) return true;
    return false;
}
bool damageTouches(const std::vector<Rect>& damage, const Rect& r) {
    for (const auto& d : damage)
        if (d.intersects(r)) return true;
    return false;
}

TEST(Damage, OnlyWhatChangedCameOrWentIsRepainted) {
    struct Case {
        std::string name;
        std::function<void(std::vector<DamageOp>&)> change;
        std::vector<Rect> repainted;  // each wholly inside the damage
        std::vector<Rect> kept;       // none touched by it
    };
    std::vector<Rect> moved, movedTo;
    for (int i = 10; i < 22; ++i) {
        moved.push_back(damageSlot(i));
        movedTo.push_back(damageSquare(100, 12.0 * i));
    }
    const std::vector<Case> cases = {
        {"one recoloured",
         [](auto& ops) { ops[5].color = Color::white(); },
         {damageSlot(5)},
         {damageSlot(4), damageSlot(6), damageSlot(39)}},
        {"a run of twelve moved",
         [](auto& ops) {
             for (int i = 10; i < 22; ++i) ops[static_cast<std::size_t>(i)].rect = damageSquare(100, 12.0 * i);
         },
         [&] {
             auto all = moved;
             all.insert(all.end(), movedTo.begin(), movedTo.end());
             return all;
         }(),
         {damageSlot(9), damageSlot(22), damageSlot(30), damageSlot(39)}},
        {"twelve came in the middle",
         [](auto& ops) {
             std::vector<DamageOp> came;
             for (int i = 0; i < 12; ++i) came.push_back({damageSquare(100, 12.0 * i)});
             ops.insert(ops.begin() + 10, came.begin(), came.end());
         },
         {damageSquare(100, 0), damageSquare(100, 132)},
         {damageSlot(9), damageSlot(10), damageSlot(25), damageSlot(39)}},
        {"twelve went from the middle",
         [](auto& ops) { ops.erase(ops.begin() + 10, ops.begin() + 22); },
         moved,
         {damageSlot(9), damageSlot(22), damageSlot(39)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto after = damageColumn();
        c.change(after);
        const auto damage = damageBetween(damageList(damageColumn()), damageList(after));
        for (const auto& r : c.repainted) EXPECT_TRUE(damageCovers(damage, r)) << r.x << "," << r.y;
        for (const auto& r : c.kept) EXPECT_FALSE(damageTouches(damage, r)) << r.x << "," << r.y;
    }
}

TEST(Damage, TwoOverlappingRecordsDrawnTheOtherWayRoundAreRepainted) {
    // The same two records in the other order: the one now on top differs
    // where they overlap, so both places are repainted.
    const DamageOp under{damageSquare(0, 0), Color::black()};
    const DamageOp over{damageSquare(5, 5), Color::white()};
    const auto damage = damageBetween(damageList({under, over}), damageList({over, under}));
    EXPECT_TRUE(damageCovers(damage, Rect{5, 5, 5, 5}));
    EXPECT_TRUE(damageTouches(damage, damageSquare(0, 0)) && damageTouches(damage, damageSquare(5, 5)));
}

// A square that changes colour beside a card casting a wide shadow from its
// pixels: the card is repainted whole when the change falls within its
// shadow's reach (a part of it would cast from that part alone), unless it
// is drawn from a kept picture, which is copied where the repaint reaches;
// a kept picture under a transform is drawn as a plain group and counts
// like one.
TEST(Damage, AShadowCastFromPixelsIsRepaintedWholeUnlessItsPictureIsKept) {
    const Rect card{100, 100, 60, 40}, changed{130, 150, 10, 10};
    enum class Around { nothing, kept, keptMoved };
    const auto frame = [&](Color squareColor, Around around) {
        DisplayList list;
        Painter painter(list);
        if (around != Around::nothing) {
            LayerEffects kept;
            kept.kept = true;
            if (around == Around::keptMoved) kept.transform = Transform::translate(0.25, 0);
            painter.pushLayer(kept, card);
        }
        LayerEffects shadowed;
        shadowed.shadow = ShadowEffect{.color = Color::black(0.3), .radius = 12, .y = 4};
        painter.pushLayer(shadowed, card);
        PathData cardPath;
        cardPath.addRect(card);
        painter.fill(cardPath, Color::white(0.6), card);
        painter.popLayer();
        if (around != Around::nothing) painter.popLayer();
        PathData square;
        square.addRect(changed);
        painter.fill(square, squareColor, changed);
        return list;
    };
    struct Case {
        const char* name;
        Around around;
        bool cardRepainted;
    };
    for (const auto& c : {Case{"a plain layer", Around::nothing, true}, Case{"a kept picture", Around::kept, false},
                          Case{"a kept picture off whole pixels", Around::keptMoved, true}}) {
        SCOPED_TRACE(c.name);
        const auto damage = damageBetween(frame(Color::black(), c.around), frame(Color::white(), c.around));
        EXPECT_TRUE(damageCovers(damage, changed));
        EXPECT_EQ(damageCovers(damage, card), c.cardRepainted);
    }
}

}  // namespace
}  // namespace tarnhollow::platform::views
