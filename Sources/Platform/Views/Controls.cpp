/*
 * Builds buttons, scroll views, lazy stacks, grids, popovers, menus, date pickers, images,
 * timelines and materials. Most functions that make a view fill in a Node and wrap it; the node
 * then measures, places and paints the Element it is mounted on, where lasting data such as the
 * scroll offset is kept. Controls with behaviour are components whose body reads state and is
 * evaluated again when that state changes. Two things pass through the view graph during layout: a
 * scroll view publishes its visible rectangle, from which lazy stacks choose their rows, and a
 * presentation registers itself so that paintPresentations can draw its content on top later.
 */
#include "Platform/Views/Controls.h"

#include "Platform/Dispatch/RunLoop.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "Platform/Foundation/DateFormatter.h"
#include "Platform/Views/Accessibility.h"
#include "Platform/Views/DisplayOptions.h"
#include "Platform/Views/Input.h"
#include "Platform/Views/Nodes.h"
#include "Platform/Views/PaintNodes.h"
#include "Platform/Views/ViewGraph.h"

namespace tarnhollow::platform::views {

// --- Modifiers on animation ---

View ViewModifiers::transaction(std::function<void(Transaction&)> change) const {
    auto n = std::make_shared<TransactionNode>(asView());
    n->change = std::move(change);
    return View(n);
}

View ViewModifiers::transition(const Transition& t) const {
    return View(std::make_shared<TransitionNode>(asView(), t));
}

// The separator between namespace and id keeps pairs apart that would read the same when joined,
// such as "a" with "bc" and "ab" with "c".
View ViewModifiers::matchedGeometryEffect(const std::string& id, const std::string& ns, bool isSource) const {
    return View(std::make_shared<MatchedGeometryNode>(asView(), ns + "\x1f" + id, isSource));
}

// --- Buttons ---

std::shared_ptr<const ButtonStyle> PlainButtonStyle::make() {
    // The style has no fields to set here, so one shared instance serves all callers.
    static const auto style = std::make_shared<const PlainButtonStyle>();
    return style;
}

std::shared_ptr<const ButtonStyle> ScaleButtonStyle::make(double scale) {
    return std::make_shared<const ScaleButtonStyle>(scale);
}

// Shrinks or grows the label while it is held down. The easing is tied to pressed, so it runs when
// that flag changes.
View ScaleButtonStyle::makeBody(View label, bool pressed) const {
    return label.scaleEffect(pressed ? scale_ : 1.0).animation(Animation::easeOut(0.15), pressed);
}

View Button::body() const {
    auto pressed = state<bool>(false);
    // A button without an action counts as disabled, just as one in a disabled environment does.
    bool enabled = environment().isEnabled && static_cast<bool>(action_);
    // The style sees a press only while the button is enabled, so a disabled button does not look
    // pressed even though the state below still follows the pointer.
    View look = style_ ? style_->makeBody(label_, *pressed && enabled) : label_;
    InputHandlers h;
    // MenuRow sets this key in the environment. Padding and the full width frame go around the
    // styled label, and the rectangular shape makes the blank part of the row respond as well.
    if (environment().get<MenuItemKey>()) {
        // An item of a menu's list: the whole row is the button.
        look = look.padding(EdgeInsets{3, 10, 3, 10}).frame({.maxWidth = infinity, .alignment = Alignment::leading()});
        h.contentShape = Shape::rectangle();
    }
    auto action = action_;
    if (enabled) h.onTap = action;
    // Set for disabled buttons too, so that a button disabled in mid-press still has its pressed
    // state cleared on release.
    h.onPress = [pressed](bool down) { pressed.set(down); };
    if (shortcut_) {
        h.shortcut = shortcut_;
        // The shortcut stays attached while the button is disabled and then does nothing. The
        // enabled flag is the one from this evaluation of the body.
        h.shortcutAction = [action, enabled] {
            if (enabled && action) action();
        };
    }
    View v(std::make_shared<InputNode>(look, std::move(h)));
    return v.accessibilityAddTraits(traitButton)
        .accessibilityElement(ChildrenMode::combine)
        .accessibilityAction(enabled ? action : std::function<void()>{});
}

// --- Scroll views ---

namespace {

// A viewport on one child. The offset lives in the element and not here, because the node is made
// anew with the view while the element stays mounted. Other code may write an offset out of range;
// placeChildren brings it back.
struct ScrollNode final : Node {
    Axis axis = Axis::vertical;
    ScrollIndicators indicators = ScrollIndicators::automatic;
    bool fillsViewport = false;                   // the content is at least as high as the view
    std::function<std::optional<Rect>()> reveal;  // a rectangle of the content to show
    std::vector<View> children;
    const std::vector<View>* declaredChildren() const override { return &children; }
    bool isScrollContainer() const override { return true; }
    // Where it scrolls to reveal, and the rectangle lazy rows under it show.
    bool placesBeyondFrame() const override { return true; }

    // Leaves the length along the scroll axis open, so the content reports its full length and not
    // one squeezed into the viewport.
    ProposedSize contentProposal(ProposedSize p) const {
        return axis == Axis::vertical ? ProposedSize{p.width, std::nullopt} : ProposedSize{std::nullopt, p.height};
    }
    // Takes the space offered and falls back to the content's size on an axis where nothing is
    // offered.
    Size sizeThatFits(Element& e, ProposedSize p) const override {
        auto cs = e.child()->measure(contentProposal(p));
        return {p.width.value_or(cs.width), p.height.value_or(cs.height)};
    }
    // How far the content can move: 1000 high in a view of 300 gives 700. Content that fits gives
    // 0, which pins the offset.
    static Point maxOffset(const Element& e, Size content) {
        return {std::max(0.0, content.width - e.frame.width), std::max(0.0, content.height - e.frame.height)};
    }
    // The order matters. The content is measured first, then the reveal may move the offset, then
    // the offset is clamped to the content, and last the child is placed with the visible
    // rectangle set.
    void placeChildren(Element& e) const override {
        auto cs = e.child()->measure(contentProposal(ProposedSize::of(e.frame.size())));
        if (axis == Axis::vertical) cs.width = std::max(cs.width, 0.0);
        // Stretches short content to the height of the view, so that the space below the last line
        // still belongs to the content.
        if (fillsViewport && axis == Axis::vertical) cs.height = std::max(cs.height, e.frame.height);
        // Scrolls no further than needed to show the rectangle. In a view 100 high at offset 0, a
        // rectangle at 150 with height 20 moves the offset to 150 + 20 - 100 = 70; one already in
        // view changes nothing.
        if (auto shown = reveal ? reveal() : std::nullopt; shown && axis == Axis::vertical) {
            auto& y = e.scrollOffset.y;
            if (shown->y < y)
                y = shown->y;
            else if (shown->y + shown->height > y + e.frame.height)
                y = shown->y + shown->height - e.frame.height;
        }
        auto mx = maxOffset(e, cs);
        // The offsets set by scrollBy and scrollTo get their upper limit here. The axis that does
        // not scroll is held at 0.
        e.scrollOffset.x = axis == Axis::horizontal ? std::clamp(e.scrollOffset.x, 0.0, mx.x) : 0;
        e.scrollOffset.y = axis == Axis::vertical ? std::clamp(e.scrollOffset.y, 0.0, mx.y) : 0;
        // Kept for paint, which needs the content's size to draw the indicator.
        e.memo = cs;
        // Lazy stacks read this rectangle while they are being placed. Restoring the old value
        // afterwards lets scroll views nest and keeps siblings placed later from seeing this
        // viewport.
        auto saved = e.graph.visibleRect;
        e.graph.visibleRect = e.frame;
        double x = e.frame.x - e.scrollOffset.x;
        double y = e.frame.y - e.scrollOffset.y;
        // Across the scroll axis the content is centred in the view.
        if (axis == Axis::vertical)
            x = e.frame.x + (e.frame.width - cs.width) / 2;
        else
            y = e.frame.y + (e.frame.height - cs.height) / 2;
        e.child()->place({x, y, cs.width, cs.height});
        e.graph.visibleRect = saved;
    }
    // The content follows the movement, so a positive delta lowers the offset. A horizontal view
    // takes the vertical delta when there is no horizontal one, which lets a plain wheel scroll
    // it. Limits are left to the layout.
    void scrollBy(Element& e, Point d) const override {
        if (axis == Axis::vertical)
            e.scrollOffset.y -= d.y;
        else
            e.scrollOffset.x -= (d.x != 0 ? d.x : d.y);
        e.graph.scrolled(e);
    }
    // Clips the children to the view, then draws the indicator after the layer is closed so that
    // it lies above the content.
    void paint(Element& e, Painter& painter) const override {
        LayerEffects clip;
        PathData p;
        p.addRect(e.presentedFrame);
        clip.clip = p;
        painter.pushLayer(clip, e.presentedFrame);
        for (auto& c : e.children) paintElement(*c, painter);
        painter.popLayer();
        // The cast gives null while the memo holds no size, that is before a layout has stored
        // one; then no indicator is drawn.
        auto* cs = std::any_cast<Size>(&e.memo);
        if (!cs || indicators == ScrollIndicators::hidden) return;
        Rect f = e.presentedFrame;
        if (axis == Axis::vertical && cs->height > f.height + 0.5) {
            // The thumb takes the share of the track that the view shows of the content, but at
            // least 20 points. A view of 300 on content of 1000 gives 90; at offset 350 of 700 it
            // starts halfway along the remaining 210, at 105.
            double h = std::max(20.0, f.height * f.height / cs->height);
            double y = f.y + (f.height - h) * (e.scrollOffset.y / (cs->height - f.height));
            painter.fill(Shape::capsule().path({f.maxX() - 7, y + 2, 5, h - 4}), Color::black(0.35), f);
        } else if (axis == Axis::horizontal && cs->width > f.width + 0.5) {
            double w = std::max(20.0, f.width * f.width / cs->width);
            double x = f.x + (f.width - w) * (e.scrollOffset.x / (cs->width - f.width));
            painter.fill(Shape::capsule().path({x + 2, f.maxY() - 7, w - 4, 5}), Color::black(0.35), f);
        }
    }
};

// Gives its content a proxy that points at this element, so scrollTo searches the subtree below
// the reader. The proxy does not own the element and may be used only while the element is
// mounted.
struct ScrollReaderNode final : Node {
    std::function<View(const ScrollProxy&)> content;
    bool transparentToLayout() const override { return true; }
    void update(Element& e, ViewGraph&) const override {
        ScrollProxy proxy;
        proxy.reader_ = &e;
        e.reconcileOne(content(proxy));
    }
};

}  // namespace

View ScrollView(View content, Axis axis, ScrollIndicators indicators) {
    auto n = std::make_shared<ScrollNode>();
    n->axis = axis;
    n->indicators = indicators;
    n->children = {std::move(content)};
    return View(n);
}

// The vertical scroll view for text editing: no indicator, content at least as high as the view,
// and a rectangle to keep visible that is asked for again at each layout.
View detail::editorScrollView(View content, std::function<std::optional<Rect>()> reveal) {
    auto n = std::make_shared<ScrollNode>();
    n->indicators = ScrollIndicators::hidden;
    n->fillsViewport = true;
    n->reveal = std::move(reveal);
    n->children = {std::move(content)};
    return View(n);
}

View ScrollViewReader(std::function<View(const ScrollProxy&)> content) {
    auto n = std::make_shared<ScrollReaderNode>();
    n->content = std::move(content);
    return View(n);
}

// Finds the view with the id below the reader, then moves the nearest scroll view around it.
// Nothing happens when the id is not among the mounted elements or no scroll view encloses it. The
// new offset shows at the next layout.
void ScrollProxy::scrollTo(const ViewID& id, std::optional<UnitPoint> anchor) const {
    if (!reader_) return;
    Element* target = nullptr;
    reader_->visit([&](Element& e) {
        // The first match wins. Elements on their way out are passed over, so an id reused by a
        // new view does not lead to the old one.
        if (target || e.isRemoving()) return false;
        if (e.explicitID && *e.explicitID == id) target = &e;
        return !target;
    });
    if (!target) return;
    Element* scroller = nullptr;
    // The walk starts at the target's parent, so a target that is itself a scroll view is moved
    // within the one around it.
    for (Element* up = target->parent; up && !scroller; up = up->parent)
        if (up->node->isScrollContainer()) scroller = up;
    if (!scroller) return;
    auto* content = scroller->child();
    // Measured from the content's origin and not the window's. Both frames shift together on
    // scrolling, so the result does not depend on the present offset.
    Rect t = target->frame.offsetBy(-content->frame.x, -content->frame.y);
    Rect v = scroller->frame;
    auto& off = scroller->scrollOffset;
    // Relies on a scroll container being a ScrollNode; another node type that answers true to
    // isScrollContainer would break this cast.
    bool vertical = scroller->as<ScrollNode>().axis == Axis::vertical;
    double pos = vertical ? t.y : t.x, len = vertical ? t.height : t.width, view = vertical ? v.height : v.width;
    double cur = vertical ? off.y : off.x;
    double next;
    if (anchor) {
        // The anchor lines up the same relative point of target and view. A target at 500 with
        // length 40 in a view of 300 and anchor 0.5 gives 500 - 0.5 * 260 = 370, which centres it.
        double a = vertical ? anchor->y : anchor->x;
        next = pos - a * (view - len);
    } else if (pos < cur) {
        next = pos;
    } else if (pos + len > cur + view) {
        next = pos + len - view;
    } else {
        // Without an anchor, a target already in view leaves the offset as it is.
        next = cur;
    }
    (vertical ? off.y : off.x) = std::max(0.0, next);  // the layout clamps the far end
    scroller->graph.scrolled(*scroller);
}

// --- Lazy stack ---

namespace {

// A vertical stack that keeps elements just for the rows in the visible rectangle. It can do so
// because the rows share one height, that of the first mounted row, so the position of row i is
// plain arithmetic. Rows of differing heights would be given that same height.
struct LazyStackNode final : Node {
    std::size_t count = 0;
    std::function<View(std::size_t)> row;
    double spacing = 0;
    HorizontalAlignment alignment = HorizontalAlignment::center;

    // Runs when the view is rebuilt, before the new layout is known. The rows now mounted are made
    // again from the new builder, and those beyond the new count are dropped.
    void update(Element& e, ViewGraph&) const override {
        // Realized rows are rebuilt from the new builder.
        std::vector<View> views;
        for (auto& c : e.children) {
            if (!c->explicitID) continue;
            // The row's index is read back from its id, where it follows one leading character.
            // This must match what makeID writes.
            std::size_t i = std::stoul(c->explicitID->substr(1));
            if (i < count) views.push_back(row(i).id(makeID(i)));
        }
        // At least one row is kept while the count is above 0, since rowHeight measures the first
        // child and would otherwise answer 0.
        if (views.empty() && count > 0) views.push_back(row(0).id(makeID(std::size_t{0})));
        realize(e, views);
    }
    // Its rows are made as they come into view.
    bool placesBeyondFrame() const override { return true; }
    static void realize(Element& e, const std::vector<View>& views) {
        // Rows come and go as they scroll; that is no insertion or removal.
        auto saved = e.transaction;
        // An empty transaction for the time of the reconcile keeps the animation of the
        // surrounding change from being applied to the rows.
        e.transaction = Transaction{};
        e.reconcile(views);
        e.transaction = saved;
    }
    double rowHeight(Element& e, std::optional<double> width) const {
        if (e.children.empty()) return 0;
        return e.children.front()->measure({width, std::nullopt}).height;
    }
    // The full height is computed without making the rows: 100 rows of 20 with spacing 4 give 2000
    // + 396 = 2396. The test for 0 also matters because count is unsigned and count - 1 would wrap
    // around.
    Size sizeThatFits(Element& e, ProposedSize p) const override {
        double h = rowHeight(e, p.width);
        double w = p.width ? *p.width : (e.children.empty() ? 0 : e.children.front()->measure({}).width);
        return {w, count ? h * count + spacing * (count - 1) : 0};
    }
    // Chooses the rows that meet the visible rectangle, reconciles the children to exactly those,
    // then places them. Children are therefore made during layout, not just in update.
    void placeChildren(Element& e) const override {
        double h = rowHeight(e, e.frame.width);
        double step = h + spacing;
        std::size_t first = 0, last = count;
        // Without a scroll view around it there is no visible rectangle, and the range stays at
        // the full count. A step of 0 is kept away from the divisions below.
        if (e.graph.visibleRect && step > 0) {
            auto v = *e.graph.visibleRect;
            double top = v.y - e.frame.y, bottom = v.maxY() - e.frame.y;
            // The visible edges, taken relative to the stack, become a half-open range of rows.
            // With a step of 24 and edges at 100 and 300, first is 4 and last is 13, so rows 4 to
            // 12 are made. The clamp turns a stack out of view into an empty range.
            first = static_cast<std::size_t>(std::clamp(std::floor(top / step), 0.0, double(count)));
            last = static_cast<std::size_t>(std::clamp(std::ceil(bottom / step), 0.0, double(count)));
        }
        std::vector<View> views;
        for (std::size_t i = first; i < last; ++i) views.push_back(row(i).id(makeID(i)));
        // An empty range still keeps one row, the one at first or else row 0, so that the height
        // can be measured next time.
        if (views.empty() && count > 0)
            views.push_back(row(first < count ? first : 0).id(makeID(first < count ? first : 0)));
        realize(e, views);
        for (auto& c : e.children) {
            std::size_t i = std::stoul(c->explicitID->substr(1));
            auto s = c->measure({e.frame.width, std::nullopt});
            double x = alignment == HorizontalAlignment::leading    ? 0
                       : alignment == HorizontalAlignment::trailing ? e.frame.width - s.width
                                                                    : (e.frame.width - s.width) / 2;
            // Placed by its index in the whole stack, not among the mounted children, so a row
            // keeps its position while others come and go.
            c->place({e.frame.x + x, e.frame.y + step * double(i), s.width, h});
        }
    }
};

// Lays its children out row by row in columns of fixed widths. Unlike the lazy stack it holds all
// its children from the start.
struct GridNode final : Node {
    std::vector<GridItem> columns;
    std::optional<double> rowSpacing;
    Alignment cell;
    std::vector<View> children;
    const std::vector<View>* declaredChildren() const override { return &children; }

    // Shares what the gaps leave equally and then holds each column to its own limits. 320 with
    // three columns and spacing 10 gives 100 each. Width that a limit frees or takes is not shared
    // out again, so the columns may fill less or more than the total. The spacing of the last
    // column is not used.
    std::vector<double> widths(double total) const {
        std::size_t n = columns.size();
        double gaps = 0;
        for (std::size_t i = 0; i + 1 < n; ++i) gaps += columns[i].spacing.value_or(defaultSpacing);
        double each = std::max(0.0, (total - gaps) / double(n));
        std::vector<double> w;
        for (auto& c : columns) w.push_back(std::clamp(each, c.minimum, c.maximum));
        return w;
    }
    // One pass serves both measuring and placing, so the two agree on rows and heights for the
    // same width. It returns the size of the grid.
    Size arrange(Element& e, double width, bool place) const {
        auto w = widths(width);
        std::size_t n = w.size();
        // Empty children take no cell; the next child moves up into the place.
        std::vector<Element*> kids;
        for (auto& c : e.children)
            if (!c->isEmpty()) kids.push_back(c.get());
        double y = 0;
        // Takes n children at a time, so seven children in three columns make rows of 3, 3 and 1.
        for (std::size_t start = 0; start < kids.size(); start += n) {
            double rowH = 0;
            std::vector<Size> sizes;
            for (std::size_t k = start; k < std::min(kids.size(), start + n); ++k) {
                // The whole row is measured before a cell is placed, since the vertical alignment
                // needs the height of the tallest one.
                sizes.push_back(kids[k]->measure({w[k - start], std::nullopt}));
                rowH = std::max(rowH, sizes.back().height);
            }
            if (place) {
                double x = 0;
                for (std::size_t k = start; k < std::min(kids.size(), start + n); ++k) {
                    auto s = sizes[k - start];
                    std::size_t col = k - start;
                    Size slot{w[col], rowH};
                    auto hg = guideOf(cell.horizontal), vg = guideOf(cell.vertical);
                    // Lines up the child's own guide with the same guide of its cell, so a child
                    // that moves its guide is shifted accordingly.
                    double cx = defaultGuide(hg, slot) - kids[k]->guideValue(hg, s);
                    double cy = defaultGuide(vg, slot) - kids[k]->guideValue(vg, s);
                    kids[k]->place({e.frame.x + x + cx, e.frame.y + y + cy, s.width, s.height});
                    x += w[col] + columns[col].spacing.value_or(defaultSpacing);
                }
            }
            y += rowH;
            // Spacing goes between rows, not after the last.
            if (start + n < kids.size()) y += rowSpacing.value_or(defaultSpacing);
        }
        double total = 0;
        for (std::size_t i = 0; i < n; ++i)
            total += w[i] + (i + 1 < n ? columns[i].spacing.value_or(defaultSpacing) : 0);
        return {total, y};
    }
    Size sizeThatFits(Element& e, ProposedSize p) const override {
        // With no width offered, the grid reckons with 10 points for each column, gaps included.
        double width = p.width.value_or(double(columns.size()) * 10);
        return arrange(e, width, false);
    }
    void placeChildren(Element& e) const override { arrange(e, e.frame.width, true); }
};

// Hands measuring and placing to a Layout object supplied by the caller, which sees the children
// through LayoutSubview handles.
struct CustomLayoutNode final : Node {
    std::shared_ptr<const Layout> layout;
    std::vector<View> children;
    const std::vector<View>* declaredChildren() const override { return &children; }
    // The handles hold bare pointers to the elements and are made afresh for each call, so a
    // layout should not keep them. Empty children are left out.
    static std::vector<LayoutSubview> subviews(Element& e) {
        std::vector<LayoutSubview> out;
        for (auto& c : e.children)
            if (!c->isEmpty()) out.push_back(LayoutSubview{c.get()});
        return out;
    }
    Size sizeThatFits(Element& e, ProposedSize p) const override { return layout->sizeThatFits(p, subviews(e)); }
    void placeChildren(Element& e) const override {
        layout->placeSubviews(e.frame, ProposedSize::of(e.frame.size()), subviews(e));
    }
};

// Has no natural size: it takes what is offered, and 10 on an axis with no offer.
struct CanvasNode final : Node {
    CanvasDraw drawing;
    std::uint64_t version = 0;
    Size sizeThatFits(Element&, ProposedSize p) const override { return p.replacingUnspecified({10, 10}); }
    // Its size never depends on what it draws.
    bool laysOutAs(const Node&) const override { return true; }
    void draw(Element& e, Painter& painter) const override { painter.canvas(e.presentedFrame, drawing, version); }
};

}  // namespace

View LazyVStack(std::size_t count, std::function<View(std::size_t)> row, double spacing,
                HorizontalAlignment alignment) {
    auto n = std::make_shared<LazyStackNode>();
    n->count = count;
    n->row = std::move(row);
    n->spacing = spacing;
    n->alignment = alignment;
    return View(n);
}

View LazyVGrid(std::vector<GridItem> columns, std::optional<double> rowSpacing, ViewList children, Alignment cell) {
    auto n = std::make_shared<GridNode>();
    n->columns = std::move(columns);
    // An empty list gets one default column. widths divides by the number of columns and arrange
    // advances by it, so with 0 the loop over the children would not move on.
    if (n->columns.empty()) n->columns.push_back({});
    n->rowSpacing = rowSpacing;
    n->cell = cell;
    n->children = children.views();
    return View(n);
}

namespace {

// Keeps all alternatives mounted and shows one of them. The choice is made from measurements and
// is taken anew in both measuring and placing.
struct ThatFitsNode final : Node {
    std::optional<Axis> axis;  // absent: both
    std::vector<View> children;
    const std::vector<View>* declaredChildren() const override { return &children; }

    // Leaves the tested axes open so that the child reports its ideal size there, then compares
    // that with the offer. An axis without an offer counts as fitting. With the horizontal axis
    // and 200 offered, an ideal width of 240 does not fit. The slack absorbs rounding errors.
    bool fits(Element& child, ProposedSize p) const {
        bool h = !axis || *axis == Axis::horizontal, v = !axis || *axis == Axis::vertical;
        ProposedSize ideal{h ? std::nullopt : p.width, v ? std::nullopt : p.height};
        Size s = child.measure(ideal);
        constexpr double slack = 0.001;
        return (!h || !p.width || s.width <= *p.width + slack) && (!v || !p.height || s.height <= *p.height + slack);
    }
    // The first alternative that fits, else the last; an alternative swapped
    // out under a new identity and still fading out is none.
    static Element* choose(const ThatFitsNode& node, Element& e, ProposedSize p) {
        Element* last = nullptr;
        for (auto& c : e.children) {
            if (c->isRemoving()) continue;
            // Recorded before the test, so that the last alternative is the answer when none fits.
            last = c.get();
            if (node.fits(*c, p)) return last;
        }
        return last;
    }
    Size sizeThatFits(Element& e, ProposedSize p) const override {
        Element* chosen = choose(*this, e, p);
        // The ideal size was just for the test; the chosen child is measured again with the real
        // offer.
        return chosen ? chosen->measure(p) : Size{};
    }
    // Chooses again for the frame actually given, which may differ from the size first offered.
    // The others are marked inactive but not removed, so they can be chosen again later.
    void placeChildren(Element& e) const override {
        auto p = ProposedSize::of(e.frame.size());
        Element* chosen = choose(*this, e, p);
        if (!chosen) return;
        // One fading out stays shown or not as it was when it left.
        for (auto& child : e.children)
            if (!child->isRemoving()) child->inactive = child.get() != chosen;
        auto& c = *chosen;
        Size s = c.measure(p);
        c.place({e.frame.x + (e.frame.width - s.width) / 2, e.frame.y + (e.frame.height - s.height) / 2, s.width,
                 s.height});
    }
};

View thatFits(std::optional<Axis> axis, ViewList alternatives) {
    auto n = std::make_shared<ThatFitsNode>();
    n->axis = axis;
    n->children = alternatives.views();
    return View(n);
}

}  // namespace

View ViewThatFits(ViewList alternatives) { return thatFits(std::nullopt, std::move(alternatives)); }
View ViewThatFits(Axis axis, ViewList alternatives) { return thatFits(axis, std::move(alternatives)); }

// --- Popovers and menus ---

Size PresentationNode::sizeThatFits(Element& e, ProposedSize p) const { return e.children[0]->measure(p); }

// Size and guides come from the first child, the view the presentation hangs on. Opening or
// closing it therefore does not move the layout around it.
std::optional<double> PresentationNode::guide(Element& e, Guide g, Size size) const {
    return e.children[0]->guideValue(g, size);
}

namespace {
// The distance that presented content keeps from the edges of the window where there is room.
constexpr double presentationMargin = 6;
constexpr double arrowLength = 9;
constexpr double arrowWidth = 18;
}  // namespace

// The first child is the anchor and fills the frame; a second one exists while something is
// presented. That one is placed in window coordinates, outside this element's frame, on the side
// with room.
void PresentationNode::placeChildren(Element& e) const {
    e.children[0]->place(e.frame);
    if (e.children.size() < 2) return;
    auto& content = *e.children[1];
    Size s = content.measure(ProposedSize{});
    // A menu is at least as wide as the control it opens from. It is measured again with that
    // width so that its rows can stretch to fill it.
    if (kind == Kind::menu && s.width < e.frame.width) {
        s = content.measure({e.frame.width, std::nullopt});
        s.width = std::max(s.width, e.frame.width);
    }
    Size window = e.graph.size();
    const double m = presentationMargin;
    // A popover leaves room for its arrow and one point more, 10 in all; a menu sits 3 points
    // away.
    double gap = kind == Kind::popover ? arrowLength + 1 : 3;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow. Content wider than the window thus starts at the margin and runs over the far
    // side.
    auto fitX = [&](double x) { return std::clamp(x, m, std::max(m, window.width - m - s.width)); };
    auto fitY = [&](double y) { return std::clamp(y, m, std::max(m, window.height - m - s.height)); };
    double above = e.frame.y - gap - s.height, below = e.frame.maxY() + gap;
    double before = e.frame.x - gap - s.width, after = e.frame.maxX() + gap;
    Rect f;
    if (kind == Kind::menu) {
        // Below is preferred, also when neither side has room. In a window 600 high, a menu of 200
        // on a control from 560 to 580 would end at 783, so it goes above, at 560 - 3 - 200 = 357.
        double y = below + s.height <= window.height - m || above < m ? below : above;
        f = {fitX(e.frame.x), y, s.width, s.height};
    } else if (edge == Edge::top || edge == Edge::bottom) {
        bool up = edge == Edge::top;
        // The asked side is given up only when it lacks room and the opposite side has it. When
        // neither fits, the content stays on the side asked for.
        if (up && above < m && below + s.height <= window.height - m) up = false;
        if (!up && below + s.height > window.height - m && above >= m) up = true;
        f = {fitX(e.frame.midX() - s.width / 2), up ? above : below, s.width, s.height};
    } else {
        bool left = edge == Edge::leading;
        if (left && before < m && after + s.width <= window.width - m) left = false;
        if (!left && after + s.width > window.width - m && before >= m) left = true;
        f = {left ? before : after, fitY(e.frame.midY() - s.height / 2), s.width, s.height};
    }
    content.place(f);
    // Puts this element on the list that paintPresentations walks, so a presentation has to be
    // laid out before it can be drawn.
    e.graph.presentations().push_back(&e);
}

void PresentationNode::paint(Element& e, Painter& painter) const {
    // The content is drawn over everything else, by paintPresentations.
    paintElement(*e.children[0], painter);
}

// Draws panel, arrow and content for each registered presentation. It has to run after the normal
// painting of the tree, both to lie on top and because the arrow uses the anchor's presented
// frame.
void paintPresentations(Element& root, Painter& painter) {
    for (Element* e : root.graph.presentations()) {
        // The content may be gone since the element was registered.
        if (e->children.size() < 2) continue;
        const auto& node = e->as<PresentationNode>();
        Element& content = *e->children[1];
        Rect f = content.frame, anchor = e->presentedFrame;
        bool dark = e->env->colorScheme == ColorScheme::dark;
        Color face = dark ? Color::rgb8(44, 44, 50) : Color::rgb8(250, 250, 252);
        LayerEffects fx;
        fx.shadow = ShadowEffect{Color::black(dark ? 0.5 : 0.22), 10, 0, 4};
        // The layer's bounds reach 9 + 24 = 33 points beyond the panel, which makes room for the
        // arrow and the shadow. Panel and arrow share the layer, so the shadow follows them as one
        // shape.
        painter.pushLayer(fx, f.insetBy(-arrowLength - 24, -arrowLength - 24));
        double radius = node.kind == PresentationNode::Kind::popover ? 10 : 6;
        painter.fill(Shape::roundedRectangle(radius).path(f), face, f);
        if (node.kind == PresentationNode::Kind::popover) {
            // The arrow points at the middle of the view, on the side it faces.
            PathData arrow;
            double w = arrowWidth / 2;
            // The side is read from the two frames and not from the wanted edge, because the
            // placement may have switched to the opposite side.
            if (anchor.maxY() <= f.y || anchor.y >= f.maxY()) {
                bool below = anchor.maxY() <= f.y;
                // Keeps the arrow clear of the rounded corners: its middle stays at least 10 + 9 =
                // 19 points from either end, even if the anchor's middle lies further out.
                double x = std::clamp(anchor.midX(), f.x + radius + w, f.maxX() - radius - w);
                // The base reaches half a point into the panel so that no seam shows between the
                // two fills.
                double base = below ? f.y + 0.5 : f.maxY() - 0.5,
                       tip = below ? f.y - arrowLength : f.maxY() + arrowLength;
                arrow.moveTo({x - w, base});
                arrow.lineTo({x, tip});
                arrow.lineTo({x + w, base});
            } else {
                bool right = anchor.maxX() <= f.x;
                double y = std::clamp(anchor.midY(), f.y + radius + w, f.maxY() - radius - w);
                double base = right ? f.x + 0.5 : f.maxX() - 0.5,
                       tip = right ? f.x - arrowLength : f.maxX() + arrowLength;
                arrow.moveTo({base, y - w});
                arrow.lineTo({tip, y});
                arrow.lineTo({base, y + w});
            }
            arrow.close();
            painter.fill(arrow, face, f);
        }
        painter.popLayer();
        // Painted after the layer is closed, so the panel's shadow is not applied to the content.
        paintElement(content, painter);
    }
}

namespace {

// Connects a Boolean binding to a presentation. The binding belongs to the caller; the presenter
// keeps no state of its own.
class PopoverPresenter final : public Component {
public:
    PopoverPresenter(View anchor, Binding<bool> shown, std::function<View()> content, Edge edge)
        : anchor_(std::move(anchor)), shown_(std::move(shown)), content_(std::move(content)), edge_(edge) {}
    View body() const override {
        auto n = std::make_shared<PresentationNode>();
        n->kind = PresentationNode::Kind::popover;
        n->edge = edge_;
        n->children = {anchor_};
        // The content is built just while it is shown. Its presence as the second child is what
        // the presentation node takes for open.
        if (shown_.get()) n->children.push_back(content_());
        // Dismissing writes false to the caller's binding, and the body evaluated after that
        // leaves the content out.
        n->dismiss = [shown = shown_] { shown.set(false); };
        return View(n);
    }

private:
    View anchor_;
    Binding<bool> shown_;
    std::function<View()> content_;
    Edge edge_;
};

// One item of a menu's list, lit while the pointer is over it.
class MenuRow final : public Component {
public:
    explicit MenuRow(View item) : item_(std::move(item)) {}
    View body() const override {
        auto hovered = state<bool>(false);
        // A disabled row does not light up, though the hover state is still tracked.
        bool lit = *hovered && environment().isEnabled;
        View row =
            item_.environment<MenuItemKey>(true).frame({.maxWidth = infinity, .alignment = Alignment::leading()});
        // The white text colour goes down through the environment, so labels inside the item that
        // take their colour from there follow the highlight.
        row = row.environment([lit](EnvironmentValues& env) {
            if (lit) env.foregroundColor = Color::white();
        });
        return row.background(Shape::roundedRectangle(4).fill(lit ? Color::rgb8(10, 100, 230) : Color::clear()))
            .contentShape(Shape::rectangle())
            .onHover([hovered](bool inside) { hovered.set(inside); });
    }

private:
    View item_;
};

// A button that opens a list of items. Whether it is open is kept in the component's own state,
// unlike a popover, where the caller holds it.
class MenuControl final : public Component {
public:
    MenuControl(View label, std::vector<View> items) : label_(std::move(label)), items_(std::move(items)) {}
    View body() const override {
        auto open = state<bool>(false);
        auto n = std::make_shared<PresentationNode>();
        n->kind = PresentationNode::Kind::menu;
        // The label becomes a plain button that toggles the list, so a second click on it closes
        // the menu.
        n->children = {View(Button([open] { open.set(!open.get()); }, label_).buttonStyle(PlainButtonStyle::make()))};
        // A menu disabled while open shows no list, although the open state stays set.
        if (*open && environment().isEnabled) {
            std::vector<View> rows;
            for (const auto& item : items_) rows.push_back(View(MenuRow(item)));
            n->children.push_back(VStack({.spacing = 0, .horizontal = HorizontalAlignment::leading}, ViewList(rows))
                                      .padding(5)
                                      .accessibilityElement(ChildrenMode::contain)
                                      .accessibilityAddTraits(0));
        }
        n->dismiss = [open] { open.set(false); };
        return View(n);
    }

private:
    View label_;
    std::vector<View> items_;
};

}  // namespace

View ViewModifiers::popover(Binding<bool> isPresented, std::function<View()> content, Edge edge) const {
    return View(PopoverPresenter(asView(), std::move(isPresented), std::move(content), edge));
}

View Menu(View label, ViewList items) { return View(MenuControl(std::move(label), items.views())); }

// --- Dates ---

namespace {
// The number of days in the date's month.
int daysInMonth(const foundation::Calendar& calendar, foundation::DateComponents c) {
    // The first of the month exists in every month, and noon keeps clear of the hours that a clock
    // change may skip or repeat.
    c.day = 1, c.hour = 12, c.minute = 0, c.second = 0;
    auto next = calendar.components(calendar.date(c));
    // The day before the first of the next month is the last of this one: for February 2024 that
    // is 1 March less a day, so 29. In December this makes month 13, which the calendar has to
    // carry over into January.
    next.month += 1;
    return calendar.components(calendar.addingDays(calendar.date(next), -1)).day;
}
}  // namespace

// Moves one field of a date: 0 is the month, 1 the day, and other values the year. The result is
// at noon, so the time of day in the input is not kept. Steps by days carry into the next month,
// while steps by month or year hold the day within the new month.
foundation::Date DatePicker::stepped(const foundation::Calendar& calendar, foundation::Date date, int field, int by) {
    auto c = calendar.components(date);
    c.hour = 12, c.minute = 0, c.second = 0;
    if (field == 1) return calendar.addingDays(calendar.date(c), by);
    if (field == 0)
        c.month += by;
    else
        c.year += by;
    // Keep the day where the new month has it, else its last day.
    int wanted = c.day;
    // The day is set to 1 before the calendar resolves month and year; 31 February would otherwise
    // spill into March. From 31 January 2024 a step of one month thus gives 1 February, then
    // min(31, 29) = 29.
    c.day = 1;
    auto first = calendar.components(calendar.date(c));
    first.day = std::min(wanted, daysInMonth(calendar, first));
    first.hour = 12;
    return calendar.date(first);
}

// Works out what the digits typed so far do to the date and whether the field can take more. The
// date stays as it was while the digits give no valid value. The field numbers are those of
// stepped().
DatePicker::Typed DatePicker::typing(const foundation::Calendar& calendar, foundation::Date date, int field,
                                     const std::string& digits) {
    // Empty or overlong input becomes 0, which the ranges below reject. What is left must be
    // digits, since std::stoi throws on other text.
    const int value = digits.empty() || digits.size() > 4 ? 0 : std::stoi(digits);
    auto c = calendar.components(date);
    c.hour = 12, c.minute = 0, c.second = 0;
    Typed out{date, false};
    if (field == 0) {
        if (value >= 1 && value <= 12) {
            c.month = value;
            // Holds the day within the new month: typing 2 for the month on the 31st gives the
            // last day of February.
            c.day = std::min(c.day, daysInMonth(calendar, c));
            out.date = calendar.date(c);
        }
        // A first digit closes the field when no second one could follow it: 2 would make at least
        // 20, past 12, while 1 waits for a possible 10, 11 or 12. A leading 0 waits too.
        out.full = digits.size() >= 2 || value * 10 > 12;
    } else if (field == 1) {
        const int last = daysInMonth(calendar, c);
        if (value >= 1 && value <= last) {
            c.day = value;
            out.date = calendar.date(c);
        }
        // The same test against the length of this month. With 31 days, 4 closes the field and 3
        // waits; in a February of 28 days, 3 closes it as well.
        out.full = digits.size() >= 2 || value * 10 > last;
    } else {
        // The year waits for four digits, so the date does not jump through years such as 2 or 20
        // on the way to 2024.
        out.full = digits.size() >= 4;
        if (out.full && value >= 1) {
            c.year = value;
            // 29 February becomes the 28th when the typed year is no leap year.
            c.day = std::min(c.day, daysInMonth(calendar, {c.year, c.month, 1, 12, 0, 0}));
            out.date = calendar.date(c);
        }
    }
    return out;
}

// Shows the date as three segments in the locale's order, with a pair of arrow buttons beside
// them. Keys, clicks and assistive technology act through step, move and type, which share three
// pieces of state: the picked field, the focus, and the digits typed so far. Changes are written
// to the caller's selection, and the segments read it back from there.
View DatePicker::body() const {
    // The day is picked at first.
    auto field = state<int>(1);
    auto focused = state<bool>(false);
    auto typed = state<std::string>(std::string());
    bool enabled = environment().isEnabled;
    auto c = calendar_.components(selection_.get());
    const auto fields = foundation::NumericDateFields::of(calendar_);
    auto step = [selection = selection_, calendar = calendar_, field, typed](int by) {
        // Drops a half typed number; otherwise the next digit would be joined to digits that no
        // longer match the date shown.
        typed.set(std::string());
        selection.set(stepped(calendar, selection.get(), field.get(), by));
    };
    // Moves the picked field by `by` places in the locale's order.
    auto move = [field, typed, order = fields.order](int by) {
        // Looks up the place of the picked field in the locale's order, since the field numbers
        // themselves do not follow that order.
        const auto at = std::ranges::find(order, static_cast<foundation::NumericDateFields::Field>(field.get()));
        const int place = static_cast<int>(at - order.begin());
        typed.set(std::string());
        // Stops at the first and last field and does not wrap around.
        field.set(order[static_cast<std::size_t>(std::clamp(place + by, 0, 2))]);
    };
    // A digit typed into the picked field, as the platform's date field
    // takes it: once the field can take no more digits the next field is
    // picked.
    auto type = [selection = selection_, calendar = calendar_, field, typed, move](char digit) {
        const std::string digits = typed.get() + digit;
        const auto result = typing(calendar, selection.get(), field.get(), digits);
        // Writes the selection only when the date has changed, so a digit that completes nothing
        // does not notify the owner.
        if (result.date != selection.get()) selection.set(result.date);
        if (result.full) {
            // Moving on also clears the typed digits. In the last field move stays where it is, so
            // the next digit there begins a new number. With the month picked and day next, typing
            // 1 and 2 sets December and picks the day.
            move(1);
        } else {
            typed.set(digits);
        }
    };
    auto segment = [&](int which, std::string text) {
        bool lit = *focused && *field == which && enabled;
        // While digits are pending, the segment shows them as typed in place of the formatted
        // value.
        if (lit && !typed->empty()) text = *typed;
        View v = View(Text(std::move(text))).font(Font::system(13).monospacedDigit()).padding(EdgeInsets{1, 2, 1, 2});
        v = v.environment([lit](EnvironmentValues& env) {
            if (lit) env.foregroundColor = Color::white();
        });
        return v.background(Shape::roundedRectangle(3).fill(lit ? Color::rgb8(10, 100, 230) : Color::clear()))
            .contentShape(Shape::rectangle())
            .onTapGesture([field, typed, which] {
                // Picking a segment by pointer drops pending digits, just as moving by key does.
                typed.set(std::string());
                field.set(which);
            });
    };
    auto two = [](int n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    const std::array<std::string, 3> texts{two(c.month), two(c.day), std::to_string(c.year)};
    std::string shown;
    std::vector<View> parts;
    // Goes through the fields in display order; texts is indexed by field number. The same loop
    // collects the plain string that assistive technology gets as the value.
    for (std::size_t i = 0; i < fields.order.size(); ++i) {
        const int which = fields.order[i];
        if (i > 0) {
            shown += fields.separator;
            parts.push_back(View(Text(fields.separator)));
        }
        shown += texts[static_cast<std::size_t>(which)];
        parts.push_back(segment(which, texts[static_cast<std::size_t>(which)]));
    }
    bool dark = environment().colorScheme == ColorScheme::dark;
    View date = HStack(VerticalAlignment::center, 0.0, ViewList(parts))
                    .padding(EdgeInsets{3, 5, 3, 5})
                    .background(Shape::roundedRectangle(5).fill(dark ? Color::rgb8(30, 30, 34) : Color::white()))
                    .overlay(View(Shape::roundedRectangle(5).strokeBorder(Color::black(dark ? 0.5 : 0.2), 0.5))
                                 .allowsHitTesting(false))
                    .focusable(enabled)
                    .focused(focused.binding())
                    .onKeyPress([step, move, type](const KeyPress& k) {
                        switch (k.key) {
                            case Key::upArrow: step(1); return KeyResult::handled;
                            case Key::downArrow: step(-1); return KeyResult::handled;
                            case Key::leftArrow: move(-1); return KeyResult::handled;
                            case Key::rightArrow:
                            // Tab moves between the fields like the right arrow, and the key press
                            // is reported as handled.
                            case Key::tab: move(1); return KeyResult::handled;
                            case Key::character:
                                // Shift is allowed because some keyboard layouts need it for
                                // digits. With other modifiers the key is left to others as a
                                // possible shortcut.
                                if (k.characters.size() == 1 && k.characters[0] >= '0' && k.characters[0] <= '9' &&
                                    (k.modifiers & ~modShift) == modNone) {
                                    type(k.characters[0]);
                                    return KeyResult::handled;
                                }
                                return KeyResult::ignored;
                            default: return KeyResult::ignored;
                        }
                    })
                    .accessibilityElement(ChildrenMode::ignore)
                    .accessibilityLabel(label_)
                    .accessibilityValue(shown)
                    .accessibilityAdjustableAction([step, enabled](bool up) {
                        // The action stays attached on a disabled picker, so the check has to be
                        // made here.
                        if (enabled) step(up ? 1 : -1);
                    });
    // The arrows use the same step as the keys and so change whichever field is picked.
    auto arrow = [&](const char* symbol, int by, const char* name) {
        return View(Button(
                        [step, by] { step(by); },
                        View(Symbol(symbol)).font(Font::system(7, FontWeight::bold)).frame({.width = 13, .height = 9}))
                        .buttonStyle(PlainButtonStyle::make()))
            .accessibilityLabel(name);
    };
    View stepper = VStack(HorizontalAlignment::center, 0.0,
                          {arrow("chevron.up", 1, "Increment"), arrow("chevron.down", -1, "Decrement")})
                       .padding(EdgeInsets{1, 1, 1, 1})
                       .background(Shape::roundedRectangle(4).fill(dark ? Color::rgb8(30, 30, 34) : Color::white()))
                       .overlay(View(Shape::roundedRectangle(4).strokeBorder(Color::black(dark ? 0.5 : 0.2), 0.5))
                                    .allowsHitTesting(false));
    // The visible label is hidden from assistive technology because the date element already
    // carries it as its own label.
    return HStack(VerticalAlignment::center, 6.0, {Text(label_).accessibilityHidden(), date, stepper})
        .opacity(enabled ? 1 : 0.5);
}

View CustomLayout(std::shared_ptr<const Layout> layout, ViewList children) {
    auto n = std::make_shared<CustomLayoutNode>();
    n->layout = std::move(layout);
    n->children = children.views();
    return View(n);
}

namespace {
// A named symbol whose size depends on the environment's font size and not on the space offered.
struct SymbolNode final : Node {
    std::string name;
    std::optional<Color> secondary;
    Size sizeThatFits(Element& e, ProposedSize) const override { return symbolSize(e.env->font.size); }
    bool laysOutAs(const Node&) const override { return true; }
    void draw(Element& e, Painter& painter) const override {
        auto fg = e.env->foreground();
        // The colour is animated channel by channel, so a change of foreground fades. The
        // secondary colour is passed on as it is.
        auto c = e.animate(channelFill, {fg.red, fg.green, fg.blue, fg.alpha});
        std::optional<Color> second;
        if (secondary) second = Color(*secondary);
        painter.symbol(name, e.presentedFrame, e.env->font, Color(c[0], c[1], c[2], c[3]), second);
    }
    bool hitsOwnContent(const Element&, Point) const override { return true; }
    void describe(const Element&, AccessibilityNode& n) const override {
        n.role = "image";
        n.traits |= traitImage;
        // The symbol's name is the label of last resort; one set by the caller is kept.
        if (n.label.empty()) n.label = name;
        n.element = true;
    }
};
}  // namespace

View Symbol(std::string name, std::optional<Color> secondary) {
    auto n = std::make_shared<SymbolNode>();
    n->name = std::move(name);
    n->secondary = secondary;
    return View(n);
}

// Returns where to draw and which part of the picture to take, both in points. Stretch and fit
// take the whole picture; fill cuts it.
ImagePlacement placeImage(Size image, const Rect& frame, ContentMode mode, UnitPoint alignment) {
    Rect whole{0, 0, image.width, image.height};
    // An image without area goes the same way as stretch, which keeps the ratios below from
    // dividing by 0.
    if (mode == ContentMode::stretch || image.width <= 0 || image.height <= 0) return {frame, whole};
    double sx = frame.width / image.width, sy = frame.height / image.height;
    if (mode == ContentMode::fit) {
        // The smaller ratio makes both sides fit. 400 by 200 in a frame of 100 by 100 gives 0.25,
        // so 100 by 50, placed 25 points down. The result is centred; the alignment plays no part
        // here.
        double k = std::min(sx, sy);
        double w = image.width * k, h = image.height * k;
        return {{frame.x + (frame.width - w) / 2, frame.y + (frame.height - h) / 2, w, h}, whole};
    }
    // Fill: the part of the picture that, scaled by the larger ratio, covers
    // the frame, taken where the alignment puts it.
    double k = std::max(sx, sy);
    // A frame without area would lead to a division by 0 below.
    if (k <= 0) return {frame, whole};
    // The frame's size in picture units. The same 400 by 200 in 100 by 100 has the ratio 0.5 and
    // shows a part of 200 by 200; centred, it starts at 200 * 0.5 = 100 from the left.
    double w = frame.width / k, h = frame.height / k;
    return {frame, {(image.width - w) * alignment.x, (image.height - h) * alignment.y, w, h}};
}

namespace {
// Draws either an image at hand or a deferred one; where both are set, the deferred one wins.
struct ImageNode final : Node {
    graphics::Image image;
    std::shared_ptr<const graphics::DeferredImage> deferred;
    bool resizable = false;
    ContentMode mode = ContentMode::stretch;
    UnitPoint alignment;
    ImageQuality quality = ImageQuality::high;
    std::optional<std::string> label;

    // The size in points, that is pixels divided by the image's scale. It is also the size of an
    // image that is not resizable, whatever is offered.
    Size natural() const {
        if (deferred) return {deferred->size().width, deferred->size().height};
        if (image.isEmpty()) return {0, 0};
        return {image.pixelWidth() / image.scale(), image.pixelHeight() / image.scale()};
    }
    Size sizeThatFits(Element&, ProposedSize p) const override {
        auto n = natural();
        if (!resizable) return n;
        return p.replacingUnspecified(n);
    }
    void draw(Element& e, Painter& painter) const override {
        if (!deferred && image.isEmpty()) return;
        auto n = natural();
        auto placed = placeImage(n, e.presentedFrame, resizable ? mode : ContentMode::stretch, alignment);
        double k = deferred ? deferred->scale() : image.scale();
        // placeImage works in points while the painter's source part is in pixels, hence the
        // scale.
        Rect source{placed.source.x * k, placed.source.y * k, placed.source.width * k, placed.source.height * k};
        // A source that covers the whole picture is passed as no part.
        auto part = placed.source == Rect{0, 0, n.width, n.height} ? std::nullopt : std::optional(source);
        if (deferred)
            painter.image(deferred, placed.destination, part, quality);
        else
            painter.image(image, placed.destination, part, quality);
    }
    bool hitsOwnContent(const Element&, Point) const override { return true; }
    void describe(const Element&, AccessibilityNode& n) const override {
        // An image without a label counts as decoration and is hidden from assistive technology.
        if (!label) {
            n.hidden = true;
            return;
        }
        n.role = "image";
        n.traits |= traitImage;
        if (n.label.empty()) n.label = *label;
        n.element = true;
    }
};
}  // namespace

RasterImage::operator View() const {
    auto n = std::make_shared<ImageNode>();
    n->image = image_;
    n->deferred = deferred_;
    n->resizable = resizable_;
    n->mode = mode_;
    n->alignment = alignment_;
    n->quality = quality_;
    n->label = label_;
    return View(n);
}

// Evaluates its content with the present time at a steady interval. The timer sets the time state,
// which brings about the next evaluation.
View TimelineView::body() const {
    auto now = [] { return dispatch::nanosToSeconds(dispatch::RunLoop::main().now()); };
    auto time = state<double>(now());
    // The handle is shared through the state, so later evaluations find the running timer and do
    // not start a second one.
    auto timer = state<std::shared_ptr<dispatch::SourceHandle>>(std::make_shared<dispatch::SourceHandle>());
    auto handle = *timer;
    // A window nobody sees asks for no frames.
    if (paused_ || !environment().windowVisible) {
        handle->cancel();
    } else if (!handle->active()) {
        // The time has stood still while the timer was off, so it is brought up to date at once
        // and not at the first tick.
        time.set(now());
        *handle = dispatch::RunLoop::main().every(interval_, 0, [time, now] { time.set(now()); });
    }
    // A timer still running on the main loop would outlive the view without this.
    return content_(*time).onDisappear([handle] { handle->cancel(); });
}

namespace {
// What a keyframe animator remembers between evaluations. start is set while a play runs. played
// tells the time before the first play, when the initial value shows, from the time after one,
// when the last target does.
struct KeyframePlay {
    std::int64_t trigger = 0;
    std::optional<double> start;
    double from = 0;  // where the running play began
    double shown = 0;
    bool played = false;
    dispatch::SourceHandle timer;
};
}  // namespace

// Plays the track whenever the trigger differs from the one seen last. The timer only causes
// evaluations; the value is computed from the clock, so a late frame does not slow the play down.
View KeyframeAnimator::body() const {
    auto now = [] { return dispatch::nanosToSeconds(dispatch::RunLoop::main().now()); };
    auto frame = state<double>(0);
    auto play = state<std::shared_ptr<KeyframePlay>>(nullptr);
    (void)*frame;  // each frame of a play evaluates the body again
    auto p = play.get();
    if (!p) {
        p = std::make_shared<KeyframePlay>();
        // The first evaluation takes the trigger as already seen, so nothing plays when the view
        // appears.
        p->trigger = trigger_;
        // Stored without tracking, so that the write does not cause another evaluation of the body
        // that makes it.
        foundation::withoutTracking([&] { play.set(p); });
    }
    if (p->trigger != trigger_) {
        p->trigger = trigger_;
        // A play starts from the value shown now, so a restart does not jump.
        p->from = p->start ? p->shown : initial_;
        p->start = now();
        p->played = true;
        // A play restarted while another is running goes on with the same timer.
        if (!p->timer.active())
            p->timer = dispatch::RunLoop::main().every(1.0 / 60, 0, [frame, now] { frame.set(now()); });
    }
    double value = initial_;
    if (p->start) {
        double t = now() - *p->start;
        value = track_.value(p->from, t);
        // Ends the play once the track has come to rest, which may be later than the sum of its
        // durations when the last step is a spring.
        if (track_.finished(p->from, t)) {
            p->start.reset();
            p->timer.cancel();
        }
    } else if (p->played && !track_.steps().empty()) {
        // After a play the value rests on the last target and does not fall back to the initial
        // one.
        value = track_.steps().back().target;
    }
    p->shown = value;
    return content_(value).onDisappear([p] { p->timer.cancel(); });
}

// The colours are translucent so that the blurred backdrop shows through. The hudWindow tint is
// dark in both colour schemes.
Color materialTint(Material material, ColorScheme scheme) {
    bool dark = scheme == ColorScheme::dark;
    switch (material) {
        case Material::regular: return dark ? Color::rgb8(40, 40, 46, 0.62) : Color::rgb8(250, 250, 252, 0.62);
        case Material::popover: return dark ? Color::rgb8(36, 36, 42, 0.7) : Color::rgb8(255, 255, 255, 0.72);
        case Material::menu: return dark ? Color::rgb8(32, 32, 38, 0.78) : Color::rgb8(246, 246, 248, 0.8);
        case Material::hudWindow: return Color::rgb8(28, 28, 34, 0.78);
    }
    return Color::clear();
}

namespace {

// Where a material drawn over `frame` shows: cut by the nearest clip around
// it, whose shape gives the corners. None in a clip of a shape that is no
// rounded rectangle (an ellipse, a shape of its own): blurred square, the
// material would show beyond it.
std::optional<MaterialMark> materialShape(const Element& e, Material material) {
    MaterialMark mark{.material = material, .rect = e.presentedFrame};
    // Starts at the parent and stops at the first clip that has a shape. Clips further out are not
    // looked at, nor are other effects.
    for (const Element* up = e.parent; up != nullptr; up = up->parent) {
        const auto* effect = dynamic_cast<const EffectNode*>(up->node.get());
        if (effect == nullptr || effect->kind != EffectNode::Kind::clip || !effect->shape) continue;
        const Shape& shape = *effect->shape;
        Rect clip = up->presentedFrame.insetBy(shape.insetAmount(), shape.insetAmount());
        // A circle sits in the middle of its frame with the shorter side as its diameter, so the
        // rectangle is reduced to that square before it is intersected.
        if (shape.kind() == Shape::Kind::circle) {
            const double d = std::min(clip.width, clip.height);
            clip = Rect{clip.midX() - d / 2, clip.midY() - d / 2, d, d};
        }
        mark.rect = mark.rect.intersection(clip);
        switch (shape.kind()) {
            case Shape::Kind::roundedRectangle: {
                const auto& radii = shape.data();
                double radius = 0;
                for (double r : radii) radius = std::max(radius, r);
                // One radius stands for all four corners, the largest given. The inset makes it
                // smaller: a radius of 10 inset by 2 leaves 8.
                mark.cornerRadius = std::max(0.0, radius - shape.insetAmount());
                mark.continuousCorners = shape.cornerStyle() == CornerStyle::continuous;
                break;
            }
            case Shape::Kind::capsule:
            case Shape::Kind::circle:
                mark.cornerRadius = std::min(clip.width, clip.height) / 2;
                mark.continuousCorners = false;
                break;
            case Shape::Kind::rectangle: break;
            case Shape::Kind::ellipse:
            // Without a mark the caller falls back to a plain fill with the tint.
            case Shape::Kind::custom: return std::nullopt;
        }
        break;
    }
    return mark;
}

// Fills its frame with a tinted blur of what lies behind, or with a plain tint when blurring is
// ruled out by the settings or by the shape of the clip.
struct MaterialNode final : Node {
    Material material = Material::regular;
    bool opaque = false;  // the system's Reduce Transparency
    Size sizeThatFits(Element&, ProposedSize p) const override { return p.replacingUnspecified({10, 10}); }
    void draw(Element& e, Painter& painter) const override {
        PathData d;
        d.addRect(e.presentedFrame);
        Color tint = materialTint(material, e.env->colorScheme);
        // Under Reduce Transparency a material is its tint made solid, and
        // nothing shows through it to be blurred.
        if (opaque || e.env->reduceTransparency) {
            // The tint's own alpha has to go, since a translucent fill would let the background
            // through unblurred.
            tint.alpha = 1;
            painter.fill(d, tint, e.presentedFrame);
            return;
        }
        if (auto mark = materialShape(e, material)) {
            painter.fillMaterial(d, tint, *mark);
        } else {
            painter.fill(d, tint, e.presentedFrame);
        }
    }
    // A material is mere background and says nothing to assistive technology.
    void describe(const Element&, AccessibilityNode& n) const override { n.hidden = true; }
};
}  // namespace

View VisualEffect(Material material) {
    auto n = std::make_shared<MaterialNode>();
    n->material = material;
    // The system setting is read when the view is made; draw also checks the value in the
    // environment.
    n->opaque = DisplayOptions::shared().reduceTransparency();
    return View(n);
}

View Canvas(CanvasDraw draw, std::uint64_t version) {
    auto n = std::make_shared<CanvasNode>();
    n->drawing = std::move(draw);
    n->version = version;
    return View(n);
}

Size LayoutSubview::sizeThatFits(ProposedSize p) const { return element_->measure(p); }

// Measures the view for the proposal and gives its text baselines for that size, so the guides
// belong to the same measurement as width and height.
ViewDimensions LayoutSubview::dimensions(ProposedSize p) const {
    auto s = element_->measure(p);
    return {s.width, s.height, element_->node->guide(*element_, Guide::firstBaseline, s),
            element_->node->guide(*element_, Guide::lastBaseline, s)};
}

double LayoutSubview::priority() const { return element_->layoutPriority(); }

// Puts the given anchor point of the view at the position. A view of 40 by 20 centred on (100,
// 100) starts at (80, 90). Its size is measured from the proposal here, so a layout should pass
// the same one it measured with.
void LayoutSubview::place(Point position, UnitPoint anchor, ProposedSize proposal) const {
    auto s = element_->measure(proposal);
    element_->place({position.x - anchor.x * s.width, position.y - anchor.y * s.height, s.width, s.height});
}

}  // namespace tarnhollow::platform::views
