/*
 * Lays out and updates the view tree: a parent proposes a size, the child answers through
 * sizeThatFits, and placeChildren turns the frame the parent finally got into frames for the
 * children. Alignment runs alongside through guide, where an empty answer means the node has
 * nothing of its own to say. The methods are const, so what must last between passes is kept in
 * the Element: its memo, channels, transaction and environment. Updating normally comes before
 * layout, but geometry readers and preference overlays make content while placing, because it
 * depends on frames or on what the subtree published. Callbacks to handlers are queued on the
 * graph instead of run in the middle of a pass.
 */
#include "Platform/Views/Nodes.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "Platform/Views/ViewGraph.h"

namespace tarnhollow::platform::views {

// --- Node defaults ---

void Node::update(Element& e, ViewGraph&) const {
    // A null list means the node declares no children, and the element's children are then left
    // untouched.
    if (auto* c = declaredChildren()) e.reconcile(*c);
}

// A node with a child is as large as that child. Without one, an open dimension becomes 10: an
// offer of width 50 and no height gives 50 by 10.
Size Node::sizeThatFits(Element& e, ProposedSize p) const {
    if (auto* c = e.child()) return c->measure(p);
    return p.replacingUnspecified({10, 10});
}

// The children get the whole frame whatever size they measured. One on its way out is not placed
// again, so it stays where it last was.
void Node::placeChildren(Element& e) const {
    for (auto& c : e.children)
        if (!c->isRemoving()) c->place(e.frame);
}

// The same size is handed down unchanged, which fits nodes whose child shares their frame. A node
// that gives its child another frame has to translate the answer, as PaddingNode::guide does.
std::optional<double> Node::guide(Element& e, Guide g, Size size) const {
    if (transparentToLayout() && e.child()) return e.child()->node->guide(*e.child(), g, size);
    return std::nullopt;
}

void Node::draw(Element&, Painter&) const {}

// --- Group ---

Size GroupNode::sizeThatFits(Element& e, ProposedSize p) const {
    // Width and height are maximised apart and may come from different children: 30 by 10 and 20
    // by 40 give 30 by 40. With nothing to measure the size is zero.
    Size out{};
    for (auto& c : e.children) {
        if (c->isRemoving()) continue;
        auto s = c->measure(p);
        out.width = std::max(out.width, s.width);
        out.height = std::max(out.height, s.height);
    }
    return out;
}

void GroupNode::placeChildren(Element& e) const {
    for (auto& c : e.children) {
        if (c->isRemoving()) continue;
        // Measured against the final frame, which may differ from the earlier proposal, then
        // centred; a child larger than the frame sticks out equally on both sides.
        auto s = c->measure(ProposedSize::of(e.frame.size()));
        c->place({e.frame.midX() - s.width / 2, e.frame.midY() - s.height / 2, s.width, s.height});
    }
}

// --- Component ---

void ComponentNode::update(Element& e, ViewGraph& g) const {
    // Equal inputs in the same environment give the same body: the element
    // keeps the children it has.
    const bool unchanged = !e.dirty && e.evaluatedComponent && e.evaluatedEnvironment == e.env &&
                           component->sameInputs(*e.evaluatedComponent);
    // The environments compare by pointer identity, so a new environment object with the same
    // contents still causes an evaluation. EnvironmentNode reuses its object for that reason.
    if (!unchanged) g.evaluate(e);
}

// --- Stacks ---

namespace {

// What a stack works out per child while arranging, held in place for a
// stack of a few.
template <class T>
using PerChild = SmallVector<T, 8>;
using StackedChildren = PerChild<Element*>;

// The children a stack lays out: the ones that are not empty.
StackedChildren stackedChildren(Element& e) {
    // Leaving empty children out here also keeps them from adding a gap of spacing.
    StackedChildren kids;
    for (auto& c : e.children)
        if (!c->isEmpty()) kids.push_back(c.get());
    return kids;
}

// One stack's main axis: lengths along it and proposals that keep the cross
// axis the stack was offered.
struct StackAxis {
    bool vertical;
    // Empty when the stack itself was offered no cross length; the children are then left to
    // choose theirs.
    std::optional<double> cross;
    double along(Size s) const { return vertical ? s.height : s.width; }
    ProposedSize propose(std::optional<double> length) const {
        return vertical ? ProposedSize{cross, length} : ProposedSize{length, cross};
    }
};

// Shares `length` (spacing taken out) among the children: the highest
// layout priority first, within a priority the least flexible first, every
// later group keeping its minimum. Spacers take only what the others leave
// (beyond their minimum lengths), so a text beside one keeps its width.
PerChild<Size> shareLength(const StackedChildren& kids, const StackAxis& axis, double length) {
    // For a length of 300 and two children of one priority, one ranging from 20 to 50 and one from
    // 0 to infinity: the first has the smaller flex and is offered 150, takes 50, and the second
    // is offered the remaining 250. Asking in the other order would let the flexible child take
    // 150 and leave length unused.
    struct Info {
        std::size_t index;
        double min, flex, priority;
    };
    const std::size_t n = kids.size();
    PerChild<Size> sizes;
    PerChild<Info> infos;
    for (std::size_t i = 0; i < n; ++i) {
        // Offering zero shows the least length the child accepts, offering infinity the most; the
        // difference is its flexibility.
        double mn = axis.along(kids[i]->measure(axis.propose(0.0)));
        double mx = axis.along(kids[i]->measure(axis.propose(infinity)));
        infos.push_back({i, mn, mx - mn, kids[i]->layoutPriority()});
        // Placeholders, because sizes are filled in sorted order but returned in the order of
        // kids.
        sizes.push_back({});
    }
    const auto before = [](const Info& l, const Info& r) {
        if (l.priority != r.priority) return l.priority > r.priority;
        return l.flex < r.flex;
    };
    // Stable: children of equal standing keep their order. A few are put in
    // order in place, without the buffer a stable sort takes.
    if (n <= 16) {
        for (std::size_t i = 1; i < n; ++i)
            for (std::size_t j = i; j > 0 && before(infos[j], infos[j - 1]); --j) std::swap(infos[j], infos[j - 1]);
    } else {
        std::stable_sort(infos.begin(), infos.end(), before);
    }
    // Asked once per child: a stack of many rows would ask each row again
    // for every row before it, each time down through its modifiers.
    PerChild<char> spacers;
    // Indexed by place in the sorted infos, not by child index, to match the loops below.
    for (std::size_t i = 0; i < n; ++i) spacers.push_back(kids[infos[i].index]->isSpacer());
    double remaining = length;
    for (std::size_t g = 0; g < infos.size();) {
        // Sorting made children of equal priority neighbours, so a group is the run from g up to
        // end.
        std::size_t end = g;
        while (end < infos.size() && infos[end].priority == infos[g].priority) ++end;
        // Minimum lengths of the lower priorities are set aside first. With 100 remaining and 30
        // needed by later groups, this group shares 70.
        double reserve = 0;
        for (std::size_t k = end; k < infos.size(); ++k) reserve += infos[k].min;
        double avail = remaining - reserve;
        double used = 0;
        // The spacers of the group in order, and how many others lie at or
        // after each place.
        PerChild<std::size_t> spacersAt;
        std::size_t othersAfter = 0;
        for (std::size_t j = g; j < end; ++j) {
            if (spacers[j])
                spacersAt.push_back(j);
            else
                ++othersAfter;
        }
        std::size_t firstSpacer = 0;  // the first of spacersAt at or after k
        for (std::size_t k = g; k < end; ++k) {
            // The count of others is copied before it is lowered below, so it still includes the
            // child at k when that child is no spacer.
            const bool spacer = spacers[k];
            const std::size_t others = othersAfter;
            // Adds up the spacers still waiting, leaving out the one being sized now.
            double spacerMinimum = 0;
            for (std::size_t t = firstSpacer; t < spacersAt.size(); ++t)
                if (spacersAt[t] != k) spacerMinimum += infos[spacersAt[t]].min;
            if (spacer)
                ++firstSpacer;
            else
                --othersAfter;
            // With 100 to share, a text of at most 50 and a spacer of minimum 8, the text is
            // offered 92, takes 50, and the spacer then gets the 50 left. Once no other child
            // remains, or for a spacer, what is left is split over the places still to fill. The
            // clamp keeps a negative length from being proposed when the group has already run
            // over.
            double share = spacer || others == 0 ? std::max(0.0, avail / static_cast<double>(end - k))
                                                 : std::max(0.0, (avail - spacerMinimum) / static_cast<double>(others));
            auto s = kids[infos[k].index]->measure(axis.propose(share));
            sizes[infos[k].index] = s;
            // Subtracts what the child took, not what it was offered, so length one child declines
            // goes to those after it. A child that takes more than its share shrinks theirs.
            avail -= axis.along(s);
            used += axis.along(s);
        }
        remaining -= used;
        g = end;
    }
    return sizes;
}

}  // namespace

// Shared by measuring, placing and baselines so that the three agree. The frames are relative to
// the content's own corner at 0, 0 and cover the non-empty children in order; total may be null
// when the caller does not need it.
StackNode::Arrangement StackNode::arrange(Element& e, ProposedSize p, Size* total) const {
    const StackedChildren kids = stackedChildren(e);
    const std::size_t n = kids.size();
    const double sp = spacing.value_or(defaultSpacing);

    // Sizes: layers each take the whole proposal; a stack shares its length.
    PerChild<Size> sizes;
    if (layered) {
        for (std::size_t i = 0; i < n; ++i) sizes.push_back(kids[i]->measure(p));
    } else {
        const bool vertical = axis == Axis::vertical;
        const StackAxis main{vertical, vertical ? p.width : p.height};
        if (std::optional<double> length = vertical ? p.height : p.width) {
            // Gaps lie between children, so three children with spacing 8 give up 16 before
            // sharing.
            double spacingTotal = n > 1 ? sp * static_cast<double>(n - 1) : 0;
            sizes = shareLength(kids, main, *length - spacingTotal);
        } else {
            // With no length to share, the children are asked for their own preferred lengths.
            for (std::size_t i = 0; i < n; ++i) sizes.push_back(kids[i]->measure(main.propose(std::nullopt)));
        }
    }

    // Cross-axis (or both axes for layers) alignment by guides.
    auto hGuide = guideOf(alignment.horizontal);
    auto vGuide = guideOf(alignment.vertical);
    // The max values are the furthest a guide lies from its child's leading or top edge, the rest
    // values the furthest a child reaches past its guide. Heights 20 and 30 with guides at 15 and
    // 20 give 20 and 10: the line is 30 high, and the children sit at y 5 and 0.
    double maxH = 0, restH = 0, maxV = 0, restV = 0;
    PerChild<double> hg, vg;
    for (std::size_t i = 0; i < n; ++i) {
        hg.push_back(kids[i]->guideValue(hGuide, sizes[i]));
        vg.push_back(kids[i]->guideValue(vGuide, sizes[i]));
        maxH = std::max(maxH, hg[i]);
        restH = std::max(restH, sizes[i].width - hg[i]);
        maxV = std::max(maxV, vg[i]);
        restV = std::max(restV, sizes[i].height - vg[i]);
    }

    // Frames: layers on their guides, a stack's children one after another.
    Arrangement out;
    double cursor = 0;
    for (std::size_t i = 0; i < n; ++i) {
        Rect r{0, 0, sizes[i].width, sizes[i].height};
        if (layered) {
            r.x = maxH - hg[i];
            r.y = maxV - vg[i];
        } else if (axis == Axis::vertical) {
            r.x = maxH - hg[i];
            r.y = cursor;
            cursor += sizes[i].height + sp;
        } else {
            r.x = cursor;
            r.y = maxV - vg[i];
            cursor += sizes[i].width + sp;
        }
        out.emplace_back(kids[i], r);
    }
    if (total) {
        // The cursor has moved past one spacing too many after the last child. An empty stack must
        // skip the subtraction or its length would be negative.
        double run = n ? cursor - sp : 0;
        if (layered)
            *total = {maxH + restH, maxV + restV};
        else if (axis == Axis::vertical)
            *total = {maxH + restH, run};
        else
            *total = {run, maxV + restV};
    }
    return out;
}

Size StackNode::sizeThatFits(Element& e, ProposedSize p) const {
    Size total;
    arrange(e, p, &total);
    return total;
}

void StackNode::placeChildren(Element& e) const {
    Size total;
    // Arranged anew for the frame actually given, since sizes found under an earlier proposal need
    // not hold in it.
    auto frames = arrange(e, ProposedSize::of(e.frame.size()), &total);
    // The content is aligned inside a frame larger than it needs.
    double dx = 0, dy = 0;
    if (layered || axis == Axis::horizontal) {
        // Negative when the content is taller than the frame; centring then lets it overhang
        // equally at top and bottom, while top alignment lets it run out below.
        double free = e.frame.height - total.height;
        dy = alignment.vertical == VerticalAlignment::top      ? 0
             : alignment.vertical == VerticalAlignment::bottom ? free
                                                               : free / 2;
        if (layered) dy = free / 2;
    }
    if (layered || axis == Axis::vertical) {
        // A vertical stack centres its content as a block; its horizontal alignment has already
        // set the children against one another in arrange.
        double free = e.frame.width - total.width;
        dx = free / 2;
    }
    if (layered) {
        // A layered stack places its content by its alignment within its frame.
        double fw = e.frame.width - total.width, fh = e.frame.height - total.height;
        dx = alignment.horizontal == HorizontalAlignment::leading    ? 0
             : alignment.horizontal == HorizontalAlignment::trailing ? fw
                                                                     : fw / 2;
        dy = alignment.vertical == VerticalAlignment::top      ? 0
             : alignment.vertical == VerticalAlignment::bottom ? fh
                                                               : fh / 2;
    }
    // Moves the frames from the content's coordinates into those of the stack's own frame.
    for (auto& [child, r] : frames) child->place(r.offsetBy(e.frame.x + dx, e.frame.y + dy));
}

std::optional<double> StackNode::guide(Element& e, Guide g, Size size) const {
    // Other guides depend on the stack's size alone, so the empty answer leaves them to the
    // caller.
    bool baseline = g == Guide::firstBaseline || g == Guide::lastBaseline;
    if (!baseline) return std::nullopt;
    Size total;
    auto frames = arrange(e, ProposedSize::of(size), &total);
    if (frames.empty()) return std::nullopt;
    double dy = (layered || axis == Axis::horizontal) ? (size.height - total.height) / 2 : 0;
    // The top child gives the first baseline and the bottom child the last. Adding r.y turns the
    // child's value into the stack's coordinates: a child at y 40 with its baseline at 12 gives
    // 52.
    if (axis == Axis::vertical && !layered) {
        auto& [child, r] = g == Guide::firstBaseline ? frames.front() : frames.back();
        return r.y + child->guideValue(g, r.size());
    }
    // Horizontal and layered stacks: the first child that has the baseline.
    for (auto& [child, r] : frames) {
        // Asks the node directly, not through guideValue, because the empty answer is what lets
        // the search go on to the next child.
        if (auto v = child->node->guide(*child, g, r.size())) return dy + r.y + *v;
    }
    return std::nullopt;
}

Size SpacerNode::sizeThatFits(Element& e, ProposedSize p) const {
    double minimum = minLength.value_or(defaultSpacing);
    // Wrappers that do not affect layout may sit between the spacer and its stack. Looking only at
    // the direct parent would miss the stack and make the spacer grow on both axes.
    const Element* stack = e.parent;
    while (stack && stack->node->transparentToLayout()) stack = stack->parent;
    auto* s = stack ? dynamic_cast<const StackNode*>(stack->node.get()) : nullptr;
    // Takes the length it is offered but at least its minimum, and nothing across the stack.
    // Offered infinity it answers infinity, which makes it the most flexible child in shareLength.
    if (s && !s->layered && s->axis == Axis::horizontal) return {std::max(minimum, p.width.value_or(minimum)), 0};
    if (s && !s->layered && s->axis == Axis::vertical) return {0, std::max(minimum, p.height.value_or(minimum))};
    // In a layered stack, or with no stack directly around it, the spacer fills both directions.
    return {std::max(minimum, p.width.value_or(minimum)), std::max(minimum, p.height.value_or(minimum))};
}

// --- Text ---

TextRequest TextNode::request(const Element& e, std::optional<double> width) const {
    const auto& env = *e.env;
    TextRequest r;
    // The inherited font goes into this copy; the node's own runs keep an empty font, so a later
    // change of the environment's font still reaches them.
    r.runs = runs;
    for (auto& run : r.runs)
        if (!run.font) run.font = env.font;
    // An infinite offer asks for the ideal width, as no offer does.
    r.width = width && std::isfinite(*width) ? width : std::nullopt;
    r.lineLimit = env.lineLimit;
    r.lineSpacing = env.lineSpacing;
    r.alignment = env.multilineTextAlignment;
    r.truncation = env.truncation;
    r.minimumScaleFactor = env.minimumScaleFactor;
    return r;
}

Size TextNode::sizeThatFits(Element& e, ProposedSize p) const {
    // Offered its own width (give or take rounding), a text keeps its lines.
    auto ideal = e.graph.measurer().measure(request(e, std::nullopt));
    // An ideal width of 100.004 offered back as 100 still counts as enough. Without the margin
    // such a rounding loss would measure the text again at the narrower width and could wrap it.
    if (!p.width || *p.width >= ideal.size.width - 0.01) return ideal.size;
    auto m = e.graph.measurer().measure(request(e, p.width));
    double w = m.size.width;
    // The answer stays within the offered width even where the measured text is wider.
    if (p.width && w > *p.width) w = std::max(0.0, *p.width);
    return {w, m.size.height};
}

std::optional<double> TextNode::guide(Element& e, Guide g, Size size) const {
    if (g != Guide::firstBaseline && g != Guide::lastBaseline) return std::nullopt;
    auto ideal = e.graph.measurer().measure(request(e, std::nullopt));
    // Uses the same margin as sizeThatFits, so the baselines belong to the line breaks the size
    // was worked out from.
    auto m = size.width >= ideal.size.width - 0.01 ? ideal : e.graph.measurer().measure(request(e, size.width));
    return g == Guide::firstBaseline ? m.firstBaseline : m.lastBaseline;
}

// Runs are compared pair by pair on the properties listed here; a difference in anything else
// still counts as the same layout. A previous node of another type, or another number of runs,
// does not.
bool TextNode::laysOutAs(const Node& previous) const {
    auto* p = previousAs<TextNode>(previous);
    if (!p || p->runs.size() != runs.size()) return false;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const auto &a = runs[i], &b = p->runs[i];
        if (a.text != b.text || a.font != b.font || a.tracking != b.tracking || a.uppercase != b.uppercase ||
            a.underline != b.underline || a.strikethrough != b.strikethrough)
            return false;
    }
    return true;
}

void TextNode::update(Element& e, ViewGraph& g) const {
    // The cast gives null while the memo is still empty. The first text is then just recorded, so
    // it appears without a content transition.
    auto* change = std::any_cast<TextChange>(&e.memo);
    if (!change) {
        e.memo = TextChange{runs, {}, true};
        return;
    }
    // Returning here leaves a transition that is already under way untouched.
    if (change->shown == runs) return;
    bool animated = e.transaction && e.transaction->animated() && !g.mounting() &&
                    e.env->contentTransition != ContentTransition::identity;
    if (animated) {
        change->previous = change->shown;
        // Reads the number at the start of the joined text: "12 items" counts as 12, and text that
        // does not start with one counts as 0. This makes 9 to 10 a step up, where comparing the
        // strings would call it a step down.
        auto number = [](const std::vector<TextRun>& r) {
            std::string s;
            for (const auto& run : r) s += run.text;
            try {
                return std::stod(s);
            } catch (...) {
                return 0.0;
            }
        };
        // Equal values count as up, so a change between two texts without numbers goes up too.
        change->up = number(runs) >= number(change->previous);
        // Progress runs from 0 to 1. A change arriving mid-way replaces the channel and starts
        // from 0 again.
        e.channels[channelText + 1] = Channel{{0}, {1}, *e.transaction->animation, g.now(), true};
        g.startedMoving(e);
    }
    change->shown = runs;
}

// --- Padding, frames, fixed size ---

Size PaddingNode::sizeThatFits(Element& e, ProposedSize p) const {
    // With 10 on both sides, an offer of 100 reaches the child as 80, and a child that takes 60
    // makes the node 80 wide. An offer of 5 reaches it as 0, not as a negative width. A dimension
    // without an offer stays open.
    double h = insets.leading + insets.trailing, v = insets.top + insets.bottom;
    ProposedSize cp{p.width ? std::optional(std::max(0.0, *p.width - h)) : std::nullopt,
                    p.height ? std::optional(std::max(0.0, *p.height - v)) : std::nullopt};
    auto s = e.child()->measure(cp);
    return {s.width + h, s.height + v};
}

void PaddingNode::placeChildren(Element& e) const {
    auto& f = e.frame;
    e.child()->place({f.x + insets.leading, f.y + insets.top, std::max(0.0, f.width - insets.leading - insets.trailing),
                      std::max(0.0, f.height - insets.top - insets.bottom)});
}

std::optional<double> PaddingNode::guide(Element& e, Guide g, Size size) const {
    Size inner{std::max(0.0, size.width - insets.leading - insets.trailing),
               std::max(0.0, size.height - insets.top - insets.bottom)};
    // The child answers in its own coordinates, so the inset before it is added: a baseline at 12
    // under a top inset of 8 lies at 20. An empty answer is passed on as it is.
    auto v = e.child()->node->guide(*e.child(), g, inner);
    if (!v) return std::nullopt;
    bool horizontal = g == Guide::leading || g == Guide::hcenter || g == Guide::trailing;
    return *v + (horizontal ? insets.leading : insets.top);
}

ProposedSize FrameNode::childProposal(ProposedSize p) const {
    auto axis = [](std::optional<double> fixed, std::optional<double> mn, std::optional<double> ideal,
                   std::optional<double> mx, std::optional<double> proposed) -> std::optional<double> {
        // A fixed length wins over the offer and the limits. With neither limit the offer passes
        // through; with limits but no offer the ideal length is proposed, which may itself be
        // empty.
        if (fixed) return fixed;
        if (!mn && !mx) return proposed;
        if (!proposed) return ideal;
        double v = *proposed;
        // With limits 50 and 100, an offer of 30 becomes 50 and one of 200 becomes 100. The
        // minimum is applied last and so wins if the limits contradict each other.
        if (mx) v = std::min(v, *mx);
        if (mn) v = std::max(v, *mn);
        return v;
    };
    const auto& o = options;
    return {axis(o.width, o.minWidth, o.idealWidth, o.maxWidth, p.width),
            axis(o.height, o.minHeight, o.idealHeight, o.maxHeight, p.height)};
}

Size FrameNode::sizeThatFits(Element& e, ProposedSize p) const {
    auto cs = e.child()->measure(childProposal(p));
    auto axis = [](std::optional<double> fixed, std::optional<double> mn, std::optional<double> ideal,
                   std::optional<double> mx, std::optional<double> proposed, double child) {
        if (fixed) return *fixed;
        if (!mn && !mx) return child;
        double pv = proposed ? *proposed : ideal ? *ideal : child;
        double r = child;
        // A minimum lets the frame shrink below its child: a child of 80 with minimum 50 and an
        // offer of 60 gives 60. A maximum lets it grow beyond its child: a child of 40 with an
        // infinite maximum and an offer of 300 gives 300. Without an offer or an ideal length, the
        // child's own length stands in for the offer.
        if (mn) r = std::max(*mn, std::min(r, pv));
        if (mx) r = std::min(*mx, std::max(r, pv));
        return r;
    };
    const auto& o = options;
    return {axis(o.width, o.minWidth, o.idealWidth, o.maxWidth, p.width, cs.width),
            axis(o.height, o.minHeight, o.idealHeight, o.maxHeight, p.height, cs.height)};
}

Rect FrameNode::childFrame(Element& e, Size size) const {
    auto* c = e.child();
    // Proposes through childProposal as sizeThatFits does, so the limits also hold while placing.
    auto cs = c->measure(childProposal(ProposedSize::of(size)));
    auto hg = guideOf(options.alignment.horizontal);
    auto vg = guideOf(options.alignment.vertical);
    // Puts the child's guide on the frame's guide. For trailing in a width of 100, a child of 30
    // with an unaltered guide starts at 70; a child that shifts its guide moves accordingly.
    double x = defaultGuide(hg, size) - c->guideValue(hg, cs);
    double y;
    // A bare size has no text line to align with, so baseline alignments centre the child
    // vertically.
    if (vg == Guide::firstBaseline || vg == Guide::lastBaseline)
        y = (size.height - cs.height) / 2;
    else
        y = defaultGuide(vg, size) - c->guideValue(vg, cs);
    return {x, y, cs.width, cs.height};
}

void FrameNode::placeChildren(Element& e) const {
    auto r = childFrame(e, e.frame.size());
    e.child()->place(r.offsetBy(e.frame.x, e.frame.y));
}

std::optional<double> FrameNode::guide(Element& e, Guide g, Size size) const {
    // Works from the same child frame as placing, so the guide is reported where the child really
    // lies.
    auto r = childFrame(e, size);
    auto v = e.child()->node->guide(*e.child(), g, r.size());
    if (!v) return std::nullopt;
    bool horizontal = g == Guide::leading || g == Guide::hcenter || g == Guide::trailing;
    return *v + (horizontal ? r.x : r.y);
}

Size FixedSizeNode::sizeThatFits(Element& e, ProposedSize p) const {
    // Dropping an offer makes the child choose its own length on that axis, even if it is longer
    // than the space there is.
    if (horizontal) p.width.reset();
    if (vertical) p.height.reset();
    return e.child()->measure(p);
}

void FixedSizeNode::placeChildren(Element& e) const {
    ProposedSize p = ProposedSize::of(e.frame.size());
    // Going through sizeThatFits drops the fixed axes again; measuring against the frame directly
    // would squeeze the child into it.
    auto s = sizeThatFits(e, p);
    e.child()->place({e.frame.midX() - s.width / 2, e.frame.midY() - s.height / 2, s.width, s.height});
}

std::optional<double> FixedSizeNode::guide(Element& e, Guide g, Size size) const {
    return e.child()->node->guide(*e.child(), g, size);
}

Size AspectRatioNode::sizeThatFits(Element& e, ProposedSize p) const {
    // The child's ideal size stands in for dimensions that were not offered.
    auto ideal = e.child()->measure({});
    Size avail = p.replacingUnspecified(ideal);
    Size s;
    bool widthLimited = avail.width / ratio <= avail.height;
    // At ratio 2 in an offer of 100 by 100, the full width needs a height of 50, so width is the
    // limit. Fitting then proposes 100 by 50, and filling, which takes the other branch, 200 by
    // 100. The child may still answer with a different size, and that answer counts.
    if (fit == widthLimited)
        s = {avail.width, avail.width / ratio};
    else
        s = {avail.height * ratio, avail.height};
    return e.child()->measure(ProposedSize::of(s));
}

// Just the child moves; the node's own frame, which its parent laid out around, stays in place.
void OffsetNode::placeChildren(Element& e) const { e.child()->place(e.frame.offsetBy(offset.x, offset.y)); }

// Takes up the whole offer, so that the point has an area to refer to; the child's ideal size
// fills in what was not offered.
Size PositionNode::sizeThatFits(Element& e, ProposedSize p) const {
    return p.replacingUnspecified(e.child()->measure({}));
}

void PositionNode::placeChildren(Element& e) const {
    auto s = e.child()->measure(ProposedSize::of(e.frame.size()));
    // The point is where the child's centre goes, counted from this node's top left corner.
    e.child()->place({e.frame.x + point.x - s.width / 2, e.frame.y + point.y - s.height / 2, s.width, s.height});
}

// --- Overlay and background ---

void LayerNode::update(Element& e, ViewGraph&) const {
    // Each place is reconciled on its own run, so that what leaves it fades
    // out within that run.
    const std::size_t split = e.children.empty() ? 0 : layerRunStart(e);
    // Takes the layer's elements out of the list so that the first reconcileOne sees just the
    // primary's run.
    std::vector<std::unique_ptr<Element>> layers(std::make_move_iterator(e.children.begin() + static_cast<long>(split)),
                                                 std::make_move_iterator(e.children.end()));
    // Drops the null pointers that moving the layer's elements left behind.
    e.children.resize(split);
    e.reconcileOne(children[0]);
    auto runs = std::move(e.children);
    e.children = std::move(layers);
    e.reconcileOne(children[1]);
    // The primary's run has to come first again, because layerRunStart finds the boundary by
    // position.
    runs.insert(runs.end(), std::make_move_iterator(e.children.begin()), std::make_move_iterator(e.children.end()));
    e.children = std::move(runs);
}

Element& LayerNode::primary(const Element& e) { return *e.child(); }

// The primary's run reaches up to and including the first child that is staying. For a leaving
// child, the primary and a layer the result is 2. If all are leaving, the layer run is empty.
std::size_t LayerNode::layerRunStart(const Element& e) {
    for (std::size_t i = 0; i < e.children.size(); ++i)
        if (!e.children[i]->isRemoving()) return i + 1;
    return e.children.size();
}

// A background's run is listed ahead of the primary's, an overlay's after it. Children on their
// way out are included, so they can still be drawn while they fade.
std::vector<Element*> LayerNode::drawingOrder(const Element& e) const {
    const std::size_t split = layerRunStart(e);
    std::vector<Element*> out;
    auto run = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) out.push_back(e.children[i].get());
    };
    if (background) {
        run(split, e.children.size());
        run(0, split);
    } else {
        run(0, e.children.size());
    }
    return out;
}

// The layer has no say in the size; it is fitted to the primary afterwards.
Size LayerNode::sizeThatFits(Element& e, ProposedSize p) const { return primary(e).measure(p); }

void LayerNode::placeChildren(Element& e) const {
    primary(e).place(e.frame);
    for (std::size_t i = layerRunStart(e); i < e.children.size(); ++i) {
        auto* c = e.children[i].get();
        if (c->isRemoving()) continue;
        // The layer is offered the primary's size but may answer with a larger one, and then
        // extends past the frame according to its alignment.
        auto s = c->measure(ProposedSize::of(e.frame.size()));
        auto hg = guideOf(alignment.horizontal);
        auto vg = guideOf(alignment.vertical);
        double x = defaultGuide(hg, e.frame.size()) - c->guideValue(hg, s);
        double y = defaultGuide(vg, e.frame.size()) - c->guideValue(vg, s);
        c->place({e.frame.x + x, e.frame.y + y, s.width, s.height});
    }
}

std::optional<double> LayerNode::guide(Element& e, Guide g, Size size) const {
    Element& p = primary(e);
    return p.node->guide(p, g, size);
}

std::optional<double> AlignmentGuideNode::guide(Element& e, Guide g, Size size) const {
    if (g != which) return e.child()->node->guide(*e.child(), g, size);
    // The callback replaces just the chosen guide, but it gets the size and both baselines to work
    // from. A baseline stays empty where the child has none.
    ViewDimensions d{size.width, size.height, e.child()->node->guide(*e.child(), Guide::firstBaseline, size),
                     e.child()->node->guide(*e.child(), Guide::lastBaseline, size)};
    return value(d);
}

void CoordinateSpaceNode::placeChildren(Element& e) const {
    // Recorded before the children are placed, because a geometry reader below looks up the space
    // while it is being placed.
    e.graph.setSpaceFrame(name, e.frame);
    Node::placeChildren(e);
}

namespace {
struct EnvironmentMade {
    std::shared_ptr<const EnvironmentValues> from, made;
    std::any value;
};
}  // namespace

std::shared_ptr<const EnvironmentValues> EnvironmentNode::environmentBelow(
    Element& e, std::shared_ptr<const EnvironmentValues> inherited) const {
    const auto* last = std::any_cast<EnvironmentMade>(&e.memo);
    // Handing back the same object keeps components below from being evaluated again. That takes
    // an equality function, the same inherited environment and an equal value; without the
    // function a new environment is made at each call.
    if (equal && last && last->from == inherited && equal(last->value, value)) return last->made;
    // The inherited environment is shared, so the change is made to a copy.
    auto changed = std::make_shared<EnvironmentValues>(*inherited);
    change(*changed);
    if (equal) e.memo = EnvironmentMade{std::move(inherited), changed, value};
    return changed;
}

void EnvironmentNode::update(Element& e, ViewGraph&) const {
    e.env = environmentBelow(e, e.env);
    e.reconcile(children);
}

// --- Geometry reader ---

Size GeometryReaderNode::sizeThatFits(Element&, ProposedSize p) const { return p.replacingUnspecified({10, 10}); }

namespace {

// What a geometry reader's content was last made from: its node, its frame
// and the origins and sizes of the coordinate spaces the content read while
// it was made (`open` until then), in layout pass `pass`.
struct ReaderMade {
    std::shared_ptr<const Node> node;
    Rect frame;
    struct Reads {
        bool open = true;
        std::vector<std::pair<std::string, Point>> origins;
        std::vector<std::pair<std::string, Size>> sizes;
    };
    // Shared with the functions inside the proxy, so the record stays alive if the content keeps a
    // copy of the proxy.
    std::shared_ptr<Reads> reads;
    std::uint64_t pass = 0;
};

}  // namespace

void GeometryReaderNode::placeChildren(Element& e) const {
    auto* graph = &e.graph;
    // The content is made again only when what it was made from changed:
    // made anew each pass, its view would count as a change of the subtree
    // and have the next pass lay it out, and everything around it, again.
    // What it read of models asks for a new layout when it changes (below).
    const auto* made = std::any_cast<ReaderMade>(&e.memo);
    // The content stands if node and frame are the same, no later full layout was called for, and
    // the recorded spaces still have the origins and sizes that were read. A space the content did
    // not ask about can move without the content being made again.
    const bool stands = made && !e.children.empty() && made->node == e.node && made->frame == e.frame &&
                        graph->laidOutAllAfter() <= made->pass &&
                        std::ranges::all_of(made->reads->origins, [graph](const auto& read) {
                            return graph->spaceOrigin(read.first) == read.second;
                        }) &&
                        std::ranges::all_of(made->reads->sizes, [graph](const auto& read) {
                            return graph->spaceFrame(read.first).size() == read.second;
                        });
    if (!stands) {
        auto reads = std::make_shared<ReaderMade::Reads>();
        GeometryProxy proxy;
        proxy.size = e.frame.size();
        proxy.globalFrame_ = e.frame;
        proxy.spaceOrigin_ = [graph, reads](const std::string& name) {
            const Point origin = graph->spaceOrigin(name);
            // Reads after the content was made are answered but not recorded, since they had no
            // part in making it.
            if (reads->open) reads->origins.emplace_back(name, origin);
            return origin;
        };
        proxy.spaceSize_ = [graph, reads](const std::string& name) {
            const Size size = graph->spaceFrame(name).size();
            if (reads->open) reads->sizes.emplace_back(name, size);
            return size;
        };
        if (!e.tracker) {
            // The tracker belongs to the element it points back to, so the plain pointer lasts as
            // long as the tracker does.
            auto* el = &e;
            e.tracker = std::make_unique<foundation::ObservationTracker>([el] { el->graph.setNeedsLayout(); });
        }
        // Model values read inside this call are the ones watched; a change to them asks the graph
        // for a new layout.
        View view = e.tracker->track([&] { return content(proxy); });
        reads->open = false;
        e.reconcileOne(view);
        e.memo = ReaderMade{e.node, e.frame, reads, graph->layoutPass()};
    }
    auto* c = e.child();
    auto s = c->measure(ProposedSize::of(e.frame.size()));
    // The content sits at the top left corner in the size it asked for, not centred or stretched.
    c->place({e.frame.x, e.frame.y, s.width, s.height});
}

Rect GeometryProxy::frame(const std::string& space) const {
    Point o = spaceOrigin_ ? spaceOrigin_(space) : Point{};
    // A reader at 30, 50 in a space whose origin is 10, 20 gets the position 20, 30. Without a
    // lookup function the origin is zero and the result is the global frame.
    return globalFrame_.offsetBy(-o.x, -o.y);
}

Size GeometryProxy::spaceSize(const std::string& space) const { return spaceSize_ ? spaceSize_(space) : Size{}; }

Rect GeometryProxy::operator[](const Anchor& anchor) const {
    // Turns the anchor's global rectangle into one relative to the reader's own corner.
    return anchor.global.offsetBy(-globalFrame_.x, -globalFrame_.y);
}

// --- Hooks ---

void LifecycleNode::update(Element& e, ViewGraph&) const { e.reconcile(children); }

void ChangeNode::update(Element& e, ViewGraph& g) const {
    // The first update has nothing to compare with and just records the value, so the action does
    // not run on appearance.
    if (e.memo.has_value() && !equal(e.memo, value)) {
        // Copied before the memo is overwritten below. The queued action holds its own copies and
        // does not depend on this node or element later on.
        auto old = e.memo;
        auto now = value;
        auto act = action;
        g.queueHook([act, old, now] { act(old, now); });
    }
    e.memo = value;
    e.reconcile(children);
}

void AnimationNode::update(Element& e, ViewGraph& g) const {
    // Without a value the animation applies at each update; with one, just when the value differs
    // from the last. The first update with a value records it and animates nothing.
    bool applies = !value.has_value() || (e.memo.has_value() && !equal(e.memo, value));
    if (applies) {
        Transaction t;
        t.animation = animation;
        // The override carries the count of this update, which ties it to the update it was made
        // for.
        e.transactionOverride = TransactionOverride{g.updateCount(), t};
        e.transaction = t;
    }
    e.memo = value;
    e.reconcile(children);
}

void TransactionNode::update(Element& e, ViewGraph& g) const {
    // Starts from the transaction already on the element, or else from that of the running update.
    // It is a copy, so the change does not reach the transaction it came from.
    Transaction t = e.transaction.value_or(g.updateTransaction());
    change(t);
    e.transactionOverride = TransactionOverride{g.updateCount(), t};
    e.transaction = t;
    e.reconcile(children);
}

// --- Preferences ---

namespace {

// The keys `e`'s subtree publishes: worked out again only where something
// changed since they were (a change during the pass that works them out
// counts as after it), and at most once in one search: the search that
// descends into a subtree whose keys it has just worked out (one made or
// changed earlier in this pass, as a geometry reader's content is) finds
// them in hand instead of working out the subtree again at every level.
const std::vector<std::type_index>& preferenceKeysOf(Element& e, std::uint64_t search) {
    const std::uint64_t pass = e.graph.layoutPass();
    // Zero stands for keys that were not worked out yet; otherwise they hold until the element's
    // changedPass is later than the pass they belong to.
    if (e.preferenceKeysSince != 0 && e.changedPass <= e.preferenceKeysSince) return e.preferenceKeys;
    if (e.preferenceKeysSearch == search) return e.preferenceKeys;
    std::vector<std::type_index> keys;
    if (auto* p = dynamic_cast<const PreferenceValueNode*>(e.node.get())) keys.push_back(p->key);
    for (auto& c : e.children) {
        if (!c || c->isRemoving()) continue;
        // A key is listed once however many descendants publish it, as callers just need to know
        // whether it occurs.
        for (const auto& k : preferenceKeysOf(*c, search))
            if (std::find(keys.begin(), keys.end(), k) == keys.end()) keys.push_back(k);
    }
    e.preferenceKeys = std::move(keys);
    e.preferenceKeysSince = pass;
    e.preferenceKeysSearch = search;
    return e.preferenceKeys;
}

}  // namespace

std::vector<std::any> collectPreferences(Element& element, std::type_index key) {
    static std::uint64_t searches = 0;  // main thread only
    const std::uint64_t search = ++searches;
    std::vector<std::any> out;
    // Subtrees that do not publish the key are skipped whole, and so are those being removed. A
    // node's own value is added before the search goes down, so it comes ahead of those of its
    // descendants.
    element.visit([&](Element& e) {
        if (e.isRemoving()) return false;
        const auto& keys = preferenceKeysOf(e, search);
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) return false;
        if (auto* p = dynamic_cast<const PreferenceValueNode*>(e.node.get()); p && p->key == key)
            out.push_back(p->value(e));
        return true;
    });
    return out;
}

void PreferenceHandlerNode::placeChildren(Element& e) const {
    // The children go first: placing can make content that publishes preferences, and a value is
    // worked out from its element, whose frame must be current.
    Node::placeChildren(e);
    auto value = reduce(collectPreferences(*e.child(), key));
    // The first result is reported in any case, later ones just when they differ from the last one
    // reported.
    if (!e.memo.has_value() || !equal(e.memo, value)) {
        e.memo = value;
        auto act = action;
        // The action waits in the queue because it may change state, which must not happen while
        // the tree is being placed.
        e.graph.queueHook([act, value] { act(value); });
    }
}

void PreferenceOverlayNode::update(Element& e, ViewGraph&) const {
    // After the first update just child 0 is replaced. Child 1 is the overlay made in
    // placeChildren and is not among the declared children, so reconciling the whole list would
    // not account for it.
    if (e.children.empty())
        e.reconcile(children);
    else
        e.setChild(0, children[0]);
}

void PreferenceOverlayNode::placeChildren(Element& e) const {
    // The order matters: placing the content brings its preferences up to date, these are then
    // reduced, and the overlay is made from the result.
    e.children[0]->place(e.frame);
    auto value = reduce(collectPreferences(*e.children[0], key));
    e.setChild(1, content(value));
    auto* c = e.children[1].get();
    auto s = c->measure(ProposedSize::of(e.frame.size()));
    // Centred on the frame in the size it asked for, which may be larger than the frame.
    c->place({e.frame.midX() - s.width / 2, e.frame.midY() - s.height / 2, s.width, s.height});
}

// --- Matched geometry ---

void MatchedGeometryNode::placeChildren(Element& e) const {
    auto& reg = e.graph.matched()[key];
    // The memo serves just as a mark that this element was placed before, so the glide can start
    // at its first placement and not again.
    bool first = !e.memo.has_value();
    e.memo = true;
    // A glide needs a known frame recorded by another element and an animated transaction, and is
    // left out while the graph is mounting.
    if (first && reg.owner != &e && reg.known && e.transaction && e.transaction->animated() && !e.graph.mounting()) {
        Point po = e.parent ? e.parent->frame.origin() : Point{};
        auto& c = e.channels[channelFrame];
        // Channel frames are relative to the parent: a recorded x of 120 under a parent at 100
        // becomes 20.
        c.from = {reg.frame.x - po.x, reg.frame.y - po.y, reg.frame.width, reg.frame.height};
        c.to = {e.frame.x - po.x, e.frame.y - po.y, e.frame.width, e.frame.height};
        c.animation = *e.transaction->animation;
        c.start = e.graph.now();
        c.running = true;
        e.graph.startedMoving(e);
        // One view glides instead of two crossing fades: the arriving one
        // shows at once and the one it replaces goes now.
        for (Element* up = &e; up; up = up->parent) {
            // An insertion transition may sit on a wrapper around this view, so the way up is
            // searched as well. It ends at a parent with several children, where a transition
            // would also cover other views.
            if (up->activeTransition && !up->isRemoving()) {  // an insertion
                up->channels.erase(channelTransition);
                up->activeTransition.reset();
            }
            if (!up->parent || up->parent->children.size() != 1) break;
        }
        // Looks for the nearest leaving element from the previous owner upwards. If that owner is
        // not being removed, nothing is found and it stays as it is.
        for (Element* up = reg.owner; up; up = up->parent) {
            if (up->isRemoving()) {
                auto& t = up->channels[channelTransition];
                // Setting both ends to 1 and stopping the channel puts the removal at its end at
                // once.
                t.from = t.to = {1};
                t.running = false;
                break;
            }
        }
    }
    // Done after the glide was set up, which needs the frame of the previous owner; recording
    // first would make it start where it ends. Elements that are not a source read the record but
    // leave it alone.
    if (isSource) {
        reg.owner = &e;
        reg.frame = e.frame;
        reg.known = true;
    }
    Node::placeChildren(e);
}

}  // namespace tarnhollow::platform::views
