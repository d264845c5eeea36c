// How the components change over time, on the manual clock: what is drawn,
// and under which opacity and scale, part-way through a change and after it.
#include <gtest/gtest.h>

#include "ComponentFixture.h"
#include "Platform/Foundation/Observation.h"
#include "TarnhollowUI/Components/AppChip.h"
#include "TarnhollowUI/Components/BrandMark.h"
#include "TarnhollowUI/Components/ConnectionArt.h"
#include "TarnhollowUI/Components/LetterTile.h"
#include "TarnhollowUI/Components/PillSegmented.h"

namespace core = tarnhollow::core;
using namespace tarnhollow::ui;
using namespace tarnhollow::ui::uitest;
namespace f = tarnhollow::platform::foundation;
namespace g = tarnhollow::platform::graphics;

namespace {

// A drawing op with the opacity and scale of the layers around it.
struct Seen {
    // Points into the display list that was searched and owns nothing, so read it while that list
    // still stands, before the driver steps again.
    const v::DrawOp* op;
    double opacity = 1;
    double scale = 1;
};

// Walks the ops in drawing order with a stack of the open layers, and multiplies their effects for
// each op that `wanted` accepts. A drawing under layers of opacity 0.8 and 0.5 is reported at 0.4.
// Scale comes from the transform's horizontal factor alone.
std::vector<Seen> seen(const v::DisplayList& list, const std::function<bool(const v::DrawOp&)>& wanted) {
    std::vector<Seen> out;
    std::vector<const v::LayerEffects*> stack;
    for (const auto& op : list.ops) {
        if (op.kind == v::DrawOp::Kind::pushLayer) {
            stack.push_back(&op.layer);
        } else if (op.kind == v::DrawOp::Kind::popLayer) {
            if (!stack.empty()) stack.pop_back();
        } else if (wanted(op)) {
            Seen s{&op};
            for (auto* l : stack) {
                s.opacity *= l->opacity;
                s.scale *= l->transform.a;
            }
            out.push_back(s);
        }
    }
    return out;
}

std::vector<Seen> symbols(const v::DisplayList& list, const std::string& name) {
    return seen(list, [&](const v::DrawOp& op) { return op.kind == v::DrawOp::Kind::symbol && op.image == name; });
}

// Compares the first run only, so a text split into several runs is found by its opening run and
// not by the whole string.
std::vector<Seen> texts(const v::DisplayList& list, const std::string& text) {
    return seen(list, [&](const v::DrawOp& op) {
        return op.kind == v::DrawOp::Kind::text && !op.text.runs.empty() && op.text.runs[0].text == text;
    });
}

// The margins of 0.02 keep a change that has barely begun or has all but ended from counting as
// under way.
bool partway(const Seen& s) { return s.opacity > 0.02 && s.opacity < 0.98; }

// Reads the observed value inside `body`, so a `set` on it rebuilds the view at the driver's next
// step. The pointer is not owned: tests declare the value before the Mount, so that it is
// destroyed after it.
struct Art final : v::Component {
    explicit Art(f::ObservedValue<ConnectionArt::State>* state) : state(state) {}
    f::ObservedValue<ConnectionArt::State>* state;
    v::View body() const override { return ConnectionArt({.request = state->get()}); }
};

TEST(ConnectionArt, NewBadgeSymbolReplacesTheOld) {
    f::ObservedValue<ConnectionArt::State> state(ConnectionArt::State::asking);
    Mount m(Art(&state), {260, 70});
    m.driver.settle();
    state.set(ConnectionArt::State::connected);
    m.driver.step(0.08);
    auto arrow = symbols(m.list(), "arrow.right"), tick = symbols(m.list(), "checkmark");
    ASSERT_EQ(arrow.size(), 1u);
    ASSERT_EQ(tick.size(), 1u);
    // The old one on its way out, the new one on its way in, both smaller.
    EXPECT_TRUE(partway(arrow[0]));
    EXPECT_TRUE(partway(tick[0]));
    for (const auto& s : {arrow[0], tick[0]}) {
        EXPECT_GT(s.scale, 0.5);
        EXPECT_LT(s.scale, 1);
        // 130 is half of the 260-wide mount. Both symbols must shrink and grow about that centre,
        // with no sideways drift.
        EXPECT_NEAR(s.op->bounds.midX(), 130, 1.5);  // at the badge's centre
    }
    m.driver.step(1);
    EXPECT_TRUE(symbols(m.list(), "arrow.right").empty());
    ASSERT_EQ(symbols(m.list(), "checkmark").size(), 1u);
    EXPECT_EQ(symbols(m.list(), "checkmark")[0].opacity, 1);
    EXPECT_EQ(symbols(m.list(), "checkmark")[0].scale, 1);
}

struct HoverRow final : v::Component {
    explicit HoverRow(f::ObservedValue<bool>* on) : on(on) {}
    f::ObservedValue<bool>* on;
    v::View body() const override {
        // Held as component state, so the rebuilds that `on` causes keep one namespace instead of
        // making a new pill identity each time.
        auto ns = state<std::string>(newPillNamespace());
        return hoverPill(v::Text("Row").frame({.width = 200, .height = 30}), on->get(), *ns, Color::hex(0xABCDEF), 12);
    }
};

TEST(HoverPill, FadesInAndOutOverItsTime) {
    struct Case {
        bool reduce;
        double duration;
    };
    // Reduced motion still fades, but over 0.15 instead of 0.18 seconds, so each case looks
    // halfway through its own duration.
    for (auto c : {Case{false, 0.18}, Case{true, 0.15}}) {
        v::ScopedDisplayOptions options(c.reduce, false, false);
        f::ObservedValue<bool> on(false);
        Mount m(HoverRow(&on), {200, 30});
        auto pill = [&] {
            // The row draws nothing else in this colour, so the paint alone identifies the pill.
            return seen(m.list(), [](const v::DrawOp& op) { return op.paint == v::Paint(Color::hex(0xABCDEF)); });
        };
        EXPECT_TRUE(pill().empty());
        on.set(true);
        m.driver.step(c.duration / 2);
        ASSERT_EQ(pill().size(), 1u);
        EXPECT_TRUE(partway(pill()[0])) << c.reduce;
        // The pill has its full size even halfway through, so the fade changes opacity and not the
        // frame.
        EXPECT_EQ(pill()[0].op->bounds, (v::Rect{0, 0, 200, 30}));
        m.driver.step(c.duration / 2 + 0.05);  // the change is drawn from the next frame on
        ASSERT_EQ(pill().size(), 1u);
        EXPECT_EQ(pill()[0].opacity, 1) << c.reduce;

        on.set(false);
        m.driver.step(c.duration / 2);
        // The body no longer asks for a pill here, yet it must stay in the display list until its
        // fade has ended.
        ASSERT_EQ(pill().size(), 1u) << "still fading out";
        EXPECT_TRUE(partway(pill()[0]));
        m.driver.step(c.duration / 2 + 0.05);
        EXPECT_TRUE(pill().empty()) << c.reduce;
    }
}

struct Status final : v::Component {
    explicit Status(f::ObservedValue<bool>* allowed) : allowed(allowed) {}
    f::ObservedValue<bool>* allowed;
    v::View body() const override {
        const auto& p = environment().get<PaletteKey>();
        return allowed->get() ? StatusPill({.text = "Allowed", .color = p.ok})
                              : StatusPill({.text = "Waiting", .color = p.sub});
    }
};

TEST(StatusPill, NewTextCrossFadesAndTheColourFollows) {
    // Mount is light unless told otherwise, so this is the palette whose colours the pill is drawn
    // in.
    const Palette& p = Palette::light();
    f::ObservedValue<bool> allowed(false);
    Mount m(Status(&allowed), {200, 40});
    allowed.set(true);
    m.driver.step(0.08);
    auto old = texts(m.list(), "Waiting"), now = texts(m.list(), "Allowed");
    ASSERT_EQ(old.size(), 1u);
    ASSERT_EQ(now.size(), 1u);
    EXPECT_TRUE(partway(old[0]));
    EXPECT_TRUE(partway(now[0]));
    // Takes the first plain colour fill taller than 20 as the pill's ground, and gives clear when
    // there is none.
    auto ground = [&] {
        for (const auto& op : m.list().ops)
            if (op.kind == v::DrawOp::Kind::fill && op.bounds.height > 20)
                if (auto* c = std::get_if<Color>(&op.paint)) return *c;
        return Color::clear();
    };
    Color mid = ground();
    // Part-way through, the ground must match neither end, which shows that the colour is blended
    // rather than switched.
    EXPECT_NE(mid, p.sub.opacity(0.1));
    EXPECT_NE(mid, p.ok.opacity(0.1));
    m.driver.step(0.3);
    EXPECT_TRUE(texts(m.list(), "Waiting").empty());
    ASSERT_EQ(texts(m.list(), "Allowed").size(), 1u);
    EXPECT_EQ(texts(m.list(), "Allowed")[0].opacity, 1);
    EXPECT_EQ(texts(m.list(), "Allowed")[0].op->text.runs[0].color, std::optional<v::Color>(p.ok));
    EXPECT_EQ(ground(), p.ok.opacity(0.1));
}

TEST(AppPicker, GridSharesTheWidthAmongEqualColumns) {
    std::vector<core::AllowedApp> apps;
    for (const char* name : {"Safari", "Mail", "Notes", "Music", "Figma"})
        apps.push_back({std::string("com.example.") + name, name});
    struct Case {
        int columns;
        double width;  // of each column: (400 − 8 × gaps) / columns
    };
    // Five columns leave four gaps of 8, so each is (400 − 32) / 5 = 73.6 wide; three columns
    // leave two gaps, giving 128.
    for (auto c : {Case{1, 400}, Case{3, (400.0 - 16) / 3}, Case{5, (400.0 - 32) / 5}}) {
        AppPickerGrid grid({.apps = apps, .columns = c.columns, .select = [](const core::AllowedApp&) {}});
        Mount m(grid, {400, 700});
        // The tree is kept in a local because `findFirst` returns a pointer into it.
        auto tree = m.driver.tree();
        std::vector<v::Rect> tiles;
        for (const auto& a : apps) {
            auto* t = v::findFirst(tree, {.label = a.name});
            ASSERT_NE(t, nullptr) << a.name;
            tiles.push_back(t->frame);
        }
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            // With three columns, tile 4 falls in column 1 of row 1, so its x is 1 × (128 + 8) =
            // 136.
            int col = int(i) % c.columns, row = int(i) / c.columns;
            EXPECT_NEAR(tiles[i].width, c.width, 0.5) << c.columns << " #" << i;
            EXPECT_NEAR(tiles[i].x, col * (c.width + 8), 0.5) << c.columns << " #" << i;
            // Rows 16 apart, each tile at its row's top.
            if (row > 0) {
                // The first tile of the row above stands for that whole row: for tile 4 of three
                // columns it is tile 0, whose bottom edge sets where the next row starts.
                const v::Rect& above = tiles[std::size_t((row - 1) * c.columns)];
                EXPECT_NEAR(tiles[i].y, above.maxY() + 16, 0.5) << c.columns << " #" << i;
            } else {
                EXPECT_EQ(tiles[i].y, tiles[0].y);
            }
        }
    }
}

struct Thumb final : v::Component {
    explicit Thumb(f::ObservedValue<bool>* captured) : captured(captured) {}
    f::ObservedValue<bool>* captured;
    v::View body() const override {
        std::optional<g::Image> picture;
        // Without a capture the picture stays empty, and the thumbnail draws its blue web
        // placeholder instead.
        if (captured->get()) picture = g::render({64, 40}, 1, [](g::Canvas& c) { c.clear(g::Color::white()); });
        return RowThumbnail(
            {.kind = RowThumbnail::Web{Color::hex(0x3366CC)}, .width = 64, .height = 40, .image = picture});
    }
};

TEST(RowThumbnail, ArrivingPictureCrossFadesFromThePlaceholder) {
    auto images = [](const v::DisplayList& list) {
        return seen(list, [](const v::DrawOp& op) { return op.kind == v::DrawOp::Kind::image; });
    };
    // Finds the placeholder by the blue that Thumb passes in; the white picture cannot be mistaken
    // for it.
    auto placeholder = [](const v::DisplayList& list) {
        return seen(list, [](const v::DrawOp& op) { return op.paint == v::Paint(Color::hex(0x3366CC)); });
    };
    struct Case {
        bool reduce;
        double duration;
    };
    for (auto c : {Case{false, 0.3}, Case{true, 0.15}}) {
        v::ScopedDisplayOptions options(c.reduce, false, false);
        f::ObservedValue<bool> captured(false);
        Mount m(Thumb(&captured), {64, 40});
        EXPECT_TRUE(images(m.list()).empty());
        ASSERT_FALSE(placeholder(m.list()).empty());
        captured.set(true);
        m.driver.step(c.duration / 2);
        ASSERT_EQ(images(m.list()).size(), 1u);
        EXPECT_TRUE(partway(images(m.list())[0])) << c.reduce;
        ASSERT_FALSE(placeholder(m.list()).empty()) << "the placeholder fades out under it";
        m.driver.step(c.duration / 2 + 0.05);  // the change is drawn from the next frame on
        EXPECT_EQ(images(m.list())[0].opacity, 1) << c.reduce;
        EXPECT_TRUE(placeholder(m.list()).empty()) << c.reduce;
    }
    // A picture there from the start shows at once.
    f::ObservedValue<bool> captured(true);
    // The value is true before mounting, so there is no change to animate: the picture is at full
    // opacity without a single step of the driver.
    Mount m(Thumb(&captured), {64, 40});
    ASSERT_EQ(images(m.list()).size(), 1u);
    EXPECT_EQ(images(m.list())[0].opacity, 1);
}

}  // namespace
