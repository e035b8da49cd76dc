// The curve editor of the auto-zoom rules: the window fitted to the rule,
// which of close points a tap picks, how knots and handles follow the
// stylus, inserting and deleting knots, the taps through its two states,
// the axis values, and the rule itself changed only through the copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "framework/recording_graph_context.h"
#include "zozodi/framework/CFrame.h"
#include "zozodi/graphics/CGraphContext_WinCE_GDI_AGG_565.h"
#include "zozodi/mapscreen/CNavParamsCalcBezier.h"
#include "zozodi/settings/CAutoScalePage.h"
#include "zozodi/settings/CBezierSplineControl.h"
#include "zozodi/settings/CurveEditorDrawers.h"

namespace {

using namespace zozodi;
using frametest::RecordingGraphContext;

struct NodeSpec {
    CPointF backward, point, forward;
};

void fill(CBezierCurve& curve, const std::vector<NodeSpec>& nodes) {
    curve.clear();
    for (const NodeSpec& n : nodes) {
        CBezierNode node;
        node.backward = n.backward;
        node.point = n.point;
        node.forward = n.forward;
        bezier_curve_insert_after(curve, nullptr, node);
    }
}

CBezierNode* nodeAt(const CBezierCurve& curve, int index) {
    CBezierNode* n = curve.first();
    for (int i = 0; n && i < index; ++i) n = n->next;
    return n;
}

bool finite(CPointF p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The points of both curves, node for node.
void expectSameCurve(const CBezierCurve& a, const CBezierCurve& b) {
    ASSERT_EQ(a.nodeCount(), b.nodeCount());
    for (const CBezierNode *m = a.first(), *n = b.first(); m && n; m = m->next, n = n->next) {
        EXPECT_NE(m, n) << "the editor's copy shares no node with the rule";
        for (auto [p, q] : {std::pair{m->backward, n->backward}, {m->point, n->point}, {m->forward, n->forward}}) {
            EXPECT_EQ(p.x, q.x);
            EXPECT_EQ(p.y, q.y);
        }
    }
}

class CurveEditor : public testing::Test {
protected:
    // The built-in 2D rule over 150 x 80.2 mm: 2 km/h and 10 scale units a
    // millimetre.
    static constexpr CRectF kInner{10, 10, 150, 80.2f};

    void SetUp() override {
        assignCast(editor, createFSM(&CBezierSplineControlFSM::classInfo()));
        ASSERT_TRUE(editor);
    }
    void TearDown() override { editor.reset(); }

    void editBuiltin2D() {
        rule.clear();
        builtin_autoscale_rule(false, rule);
        rule.m_Bounds = {0, 5, 300, 499995};
        edit(kInner);
    }
    // A small rule whose second knot has its incoming handle 1.5 mm to its
    // left, over 100 x 50 mm (2 units a millimetre both ways): knots at
    // (0, 50), (50, 25) and (100, 0) on the screen.
    void editSmallRule() {
        fill(rule, {{{0, 0}, {0, 0}, {6, 0}}, {{97, 50}, {100, 50}, {130, 50}}, {{180, 100}, {200, 100}, {0, 0}}});
        rule.m_Bounds = {0, 0, 300, 1000};
        edit({0, 0, 100, 50});
    }
    void edit(const CRectF& inner) {
        editor->setCurve(&rule, &ruleLock);
        view().setViewRect(inner);
    }
    CBezierSplineView& view() { return editor->view(); }
    CBezierNode* node(int index) { return nodeAt(*view().spline(), index); }
    CPointF screenOf(CPointF p) { return view().toScreen(p); }

    CBezierCurve rule;
    navcore::CMutex ruleLock;
    CRefPtr<CBezierSplineControlFSM> editor;
};

TEST_F(CurveEditor, TheWindowFitsTheRuleAndItsTopFollowsTheCurve) {
    editBuiltin2D();
    // The first knot's incoming and the last knot's outgoing handle are
    // left out of the bounds.
    EXPECT_EQ(view().originX(), 0.0f);
    EXPECT_EQ(view().originY(), 100.0f);
    EXPECT_EQ(view().spanX(), 300.0f);
    EXPECT_EQ(view().spanY(), 802.0f);
    EXPECT_EQ(view().kind(), CBezierSplineView::none);
    expectSameCurve(*view().spline(), rule);
    const CPointF s = screenOf({62, 234});
    EXPECT_NEAR(s.x, 41.0f, 1e-3);
    EXPECT_NEAR(s.y, 76.8f, 1e-3);
    const CPointF c = view().toCurve(s);
    EXPECT_NEAR(c.x, 62.0f, 1e-3);
    EXPECT_NEAR(c.y, 234.0f, 1e-2);

    // The fourth knot (164, 766) dragged 10 mm above the top of the view,
    // its handles with it: the top of the window becomes the top of the
    // curve, its outgoing handle at 830 + 236.
    view().select(CBezierSplineView::point, node(3));
    view().drag({92, 0});
    EXPECT_NEAR(node(3)->point.y, 1002.0f, 1e-2);
    EXPECT_NEAR(node(3)->forward.y, 1066.0f, 1e-2);
    EXPECT_NEAR(view().spanY(), 966.0f, 1e-2);
    EXPECT_EQ(view().originY(), 100.0f);
    EXPECT_EQ(view().spanX(), 300.0f);
    expectSameCurve(*view().spline(), rule);
    // Below the bottom it stops at the bottom edge.
    view().drag({92, 200});
    EXPECT_NEAR(node(3)->point.y, 100.0f, 1e-2);
    EXPECT_NEAR(view().spanY(), 802.0f, 1e-2) << "the top back at the last knot";
}

TEST_F(CurveEditor, ATapPicksByPriority) {
    editSmallRule();
    CPointF onCurve{25, 0};
    {
        CPointF p{50, 0};
        bezier_curve_value_at(*view().spline(), p, CBezierSplineView::kSearchPrecision, nullptr);
        onCurve = screenOf(p);
    }
    const struct {
        const char* what;
        CPointF tap;
        int hit, kind, node;
    } rows[] = {
        {"the incoming handle before its knot", {49.2f, 25}, 1, CBezierSplineView::backwardHandle, 1},
        {"the first knot before its outgoing handle", {1.5f, 50}, 1, CBezierSplineView::point, 0},
        {"an outgoing handle", {65, 26}, 1, CBezierSplineView::forwardHandle, 1},
        {"the last knot", {99, 1}, 1, CBezierSplineView::point, 2},
        {"the curve between knots", {onCurve.x, onCurve.y + 1}, 1, CBezierSplineView::curvePosition, -1},
        {"empty space", {25, 2}, 0, CBezierSplineView::none, -1},
    };
    for (const auto& row : rows) {
        view().select(CBezierSplineView::point, node(2));
        EXPECT_EQ(view().hitTest(row.tap), row.hit) << row.what;
        EXPECT_EQ(view().kind(), row.kind) << row.what;
        EXPECT_EQ(view().selected(), row.node < 0 ? nullptr : node(row.node)) << row.what;
    }
    EXPECT_NEAR(view().hitTest({onCurve.x, onCurve.y + 1}) ? view().curvePos().y : 0, onCurve.y, 1e-3);
    // Among the selected node's points only: the first knot has no
    // incoming handle to pick, a miss ends the selection.
    view().select(CBezierSplineView::point, node(0));
    EXPECT_EQ(view().hitTestSelected({0, 50}), 1);
    EXPECT_EQ(view().kind(), CBezierSplineView::point);
    EXPECT_EQ(view().hitTestSelected({30, 10}), 0);
    EXPECT_EQ(view().selected(), nullptr);
    // Without a rule nothing is picked.
    editor->setCurve(nullptr, nullptr);
    EXPECT_EQ(view().hitTest({0, 50}), 0);
}

TEST_F(CurveEditor, KnotsAndHandlesFollowTheStylusByTheRules) {
    // Screen positions of the dragged node's incoming handle, knot and
    // outgoing handle afterwards; the small rule's middle knot is at
    // (50, 25) with its handles at (48.5, 25) and (65, 25).
    const struct {
        const char* what;
        int kind, node;
        CPointF stylus, backward, point, forward;
    } rows[] = {
        {"a knot stops 5 mm right of the previous knot", CBezierSplineView::point, 1, {2, 20},
         {3.5f, 20}, {5, 20}, {20, 20}},
        {"a knot's outgoing handle stops at the next knot", CBezierSplineView::point, 1, {99, 25},
         {83.5f, 25}, {85, 25}, {100, 25}},
        {"an end knot moves up and down only", CBezierSplineView::point, 0, {30, 40},
         {0, 40}, {0, 40}, {3, 40}},
        {"an incoming handle right of its knot at its height: 5 mm left of it", CBezierSplineView::backwardHandle, 1,
         {60, 25.05f}, {45, 25.05f}, {50, 25}, {65, 24.85f}},
        {"an incoming handle right of its knot: on its x, the outgoing one opposite", CBezierSplineView::backwardHandle,
         1, {60, 35}, {50, 35}, {50, 25}, {50, 10}},
        {"an incoming handle pushed out to 5 mm", CBezierSplineView::backwardHandle, 1, {48, 26},
         {45.5279f, 27.2361f}, {50, 25}, {63.4164f, 18.2918f}},
        {"an incoming handle dropped on its knot keeps its side", CBezierSplineView::backwardHandle, 1, {50, 25},
         {45, 25}, {50, 25}, {65, 25}},
        {"an outgoing handle stops at the next knot's x", CBezierSplineView::forwardHandle, 1, {120, 25},
         {48.5f, 25}, {50, 25}, {100, 25}},
        {"an outgoing handle left of its knot at its height: 5 mm right of it", CBezierSplineView::forwardHandle, 1,
         {40, 25}, {48.5f, 25}, {50, 25}, {55, 25}},
        {"an outgoing handle dropped on its knot keeps its side", CBezierSplineView::forwardHandle, 1, {50, 25},
         {48.5f, 25}, {50, 25}, {55, 25}},
        {"the first knot's outgoing handle stops at the next knot's x", CBezierSplineView::forwardHandle, 0, {70, 45},
         {0, 50}, {0, 50}, {50, 45}},
    };
    for (const auto& row : rows) {
        editSmallRule();
        view().select(row.kind, node(row.node));
        view().drag(row.stylus);
        const CBezierNode* n = node(row.node);
        const std::pair<CPointF, CPointF> points[] = {
            {n->backward, row.backward}, {n->point, row.point}, {n->forward, row.forward}};
        for (const auto& [actual, expected] : points) {
            ASSERT_TRUE(finite(actual)) << row.what;
            const CPointF s = screenOf(actual);
            EXPECT_NEAR(s.x, expected.x, 2e-3) << row.what;
            EXPECT_NEAR(s.y, expected.y, 2e-3) << row.what;
        }
        // The rule the auto-zoom reads has the change.
        expectSameCurve(*view().spline(), rule);
    }
}

TEST_F(CurveEditor, KnotsComeOnTheCurveAndGoExceptAtTheEnds) {
    editBuiltin2D();
    CPointF before{120, 0};
    bezier_curve_value_at(rule, before, 0.01f, nullptr);
    // A tap on the curve at 120 km/h: a new knot there, the shape kept.
    const CPointF tap = screenOf(before);
    ASSERT_EQ(view().hitTest(tap), 1);
    ASSERT_EQ(view().kind(), CBezierSplineView::curvePosition);
    ASSERT_TRUE(view().addAtCurvePosition());
    CBezierNode* added = view().selected();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(view().spline()->nodeCount(), 6);
    EXPECT_NEAR(added->point.x, 120.0f, 0.2f);
    EXPECT_EQ(added->prev, node(2));
    CPointF after{120, 0};
    bezier_curve_value_at(rule, after, 0.01f, nullptr);
    EXPECT_NEAR(after.y, before.y, 0.5f);
    expectSameCurve(*view().spline(), rule);

    // Gone again.
    view().deleteSelected();
    EXPECT_EQ(view().selected(), nullptr);
    EXPECT_EQ(view().kind(), CBezierSplineView::none);
    EXPECT_EQ(rule.nodeCount(), 5);
    // The end knots stay.
    for (int end : {0, 4}) {
        view().select(CBezierSplineView::point, node(end));
        view().deleteSelected();
        EXPECT_EQ(view().spline()->nodeCount(), 5);
        EXPECT_EQ(view().selected(), node(end));
    }
    // Outside the view nothing is added; at an x past the last knot there
    // is no segment to split.
    view().addPointAt({5, 50});
    EXPECT_EQ(view().spline()->nodeCount(), 5);
    view().addPointAt({160, 50});
    EXPECT_EQ(view().kind(), CBezierSplineView::none);
    EXPECT_EQ(view().spline()->nodeCount(), 5);
}

// The rule with all its knots at one height still gets a window of some
// height: every millimetre stands for a value and nothing turns NaN.
TEST_F(CurveEditor, AFlatRuleGetsAWindowAllTheSame) {
    fill(rule, {{{0, 50}, {0, 50}, {50, 50}}, {{250, 50}, {300, 50}, {0, 0}}});
    rule.m_Bounds = {0, 5, 300, 9995};
    edit(kInner);
    EXPECT_EQ(view().spanY(), CBezierSplineView::kMinimumSpan);
    view().select(CBezierSplineView::point, node(1));
    view().drag({160, 50});
    EXPECT_TRUE(finite(node(1)->point));
    EXPECT_GT(node(1)->point.y, 50.0f);
    EXPECT_LT(node(1)->point.y, 60.0f);
}

// ---------------------------------------------------------------- drawing

TEST(CurveEditorLabels, StepsForTheWindowAsATable) {
    const struct {
        float span;
        int32_t step;
    } rows[] = {{300, 40}, {802, 120}, {66.7f, 10}, {66.6f, 9}, {50, 7}, {10, 1}, {5, 1}, {0, 1}, {-3, 1},
                {NAN, 1},  {INFINITY, 1}};
    for (const auto& row : rows) EXPECT_EQ(curve_label_step(row.span), row.step) << row.span;
}

class CurveEditorFrame : public CurveEditor {
protected:
    // The frame's inner area is kInner.
    static constexpr CRectF kFrame{8, 8, 154, 84.2f};

    void SetUp() override {
        root.reset(new CRootFrame());
        root->setRect({0, 0, 170, 100});
        frame = create_curve_editor_frame(kFrame);
        root->addChild(frame);
        assignCast(editor, frame->getFSM());
        ASSERT_TRUE(editor);
        EXPECT_EQ(curve_editor_fsm(), editor);
    }
    void TearDown() override {
        curve_editor_fsm().reset();
        frame.reset();
        root.reset();
        CurveEditor::TearDown();
    }
    std::vector<std::string> paint() {
        RecordingGraphContext gc;
        gc.clip = root->getRect();
        root->draw(gc, root->getRect());
        return gc.calls;
    }
    void tap(CPointF p, std::vector<CPointF> moves = {}) {
        root->dispatchMouse(1, p);
        for (CPointF m : moves) root->dispatchMouse(3, m);
        root->dispatchMouse(2, moves.empty() ? p : moves.back());
        root->queue().dispatch();
    }
    std::string state() const { return editor->currentState()->getClass()->name; }
    static std::vector<std::string> texts(const std::vector<std::string>& calls) {
        std::vector<std::string> out;
        for (const std::string& c : calls)
            if (c.rfind("showText:", 0) == 0) out.push_back(c.substr(9));
        return out;
    }
    static int count(const std::vector<std::string>& calls, const std::string& prefix) {
        return int(std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
    }

    CRefPtr<CRootFrame> root;
    CRefPtr<CFrame> frame;
};

TEST_F(CurveEditorFrame, TapsSelectDragInsertAndDelete) {
    editBuiltin2D();
    paint();
    EXPECT_EQ(view().viewRect(), kInner) << "the drawers set the view to the frame less its margins";
    root->queue().dispatch();
    EXPECT_EQ(state(), "zozodi.state.framestate.bscmain");

    // A knot tapped: selected.
    tap(screenOf(node(1)->point));
    EXPECT_EQ(state(), "zozodi.state.framestate.bscpointselected");
    EXPECT_EQ(view().selected(), node(1));
    // Dragged: it moves and stays selected.
    const CPointF from = screenOf(node(1)->point);
    tap(from, {{from.x + 2, from.y - 3}, {from.x + 4, from.y - 6}});
    EXPECT_EQ(state(), "zozodi.state.framestate.bscpointselected");
    EXPECT_NEAR(screenOf(node(1)->point).x, from.x + 4, 1e-3);
    EXPECT_NEAR(screenOf(node(1)->point).y, from.y - 6, 1e-3);
    expectSameCurve(*view().spline(), rule);
    // Tapped again without moving: gone.
    tap(screenOf(node(1)->point));
    EXPECT_EQ(state(), "zozodi.state.framestate.bscmain");
    EXPECT_EQ(rule.nodeCount(), 4);

    // A tap on the curve inserts a knot there, selected.
    CPointF on{200, 0};
    bezier_curve_value_at(*view().spline(), on, 0.1f, nullptr);
    tap(screenOf(on));
    EXPECT_EQ(state(), "zozodi.state.framestate.bscpointselected");
    ASSERT_NE(view().selected(), nullptr);
    EXPECT_NEAR(view().selected()->point.x, 200.0f, 0.3f);
    EXPECT_EQ(rule.nodeCount(), 5);
    // Another knot tapped while one is selected: that one.
    tap(screenOf(node(0)->point));
    EXPECT_EQ(view().selected(), node(0));
    EXPECT_EQ(state(), "zozodi.state.framestate.bscpointselected");
    // The selected first knot tapped: it stays, the selection ends.
    tap(screenOf(node(0)->point));
    EXPECT_EQ(state(), "zozodi.state.framestate.bscmain");
    EXPECT_EQ(rule.nodeCount(), 5);

    // A tap at the last knot's x, away from it, counts as on the curve but
    // finds no segment: selected state, nothing selected; the next tap on
    // empty space goes back.
    tap({kInner.x + kInner.width, 50});
    EXPECT_EQ(state(), "zozodi.state.framestate.bscpointselected");
    EXPECT_EQ(view().selected(), nullptr);
    EXPECT_EQ(view().kind(), CBezierSplineView::none);
    EXPECT_EQ(rule.nodeCount(), 5);
    tap({30, 15});
    EXPECT_EQ(state(), "zozodi.state.framestate.bscmain");
    // A new rule ends any selection.
    tap(screenOf(node(2)->point));
    EXPECT_EQ(state(), "zozodi.state.framestate.bscpointselected");
    editBuiltin2D();
    root->queue().dispatch();
    EXPECT_EQ(state(), "zozodi.state.framestate.bscmain");
}

TEST_F(CurveEditorFrame, DrawsGridValuesCurveKnotsAndTheSelection) {
    editBuiltin2D();
    std::vector<std::string> calls = paint();
    // 40 km/h and 120 scale units apart, from the next step above the
    // window's start.
    const std::vector<std::string> values = texts(calls);
    for (const char* v : {"40", "80", "120", "280", "220", "340", "820"})
        EXPECT_NE(std::find(values.begin(), values.end(), v), values.end()) << v;
    EXPECT_EQ(std::find(values.begin(), values.end(), "320"), values.end()) << "within the width less 3 mm";
    EXPECT_EQ(count(calls, "curveTo"), 4);
    EXPECT_EQ(count(calls, "addEllipse"), 5);

    // The selected knot: its coordinates truncated, and no handle where
    // the curve has none.
    node(1)->point = {62.9f, 234.5f};
    const struct {
        int node, dots;
    } rows[] = {{0, 1}, {1, 2}, {4, 1}};
    for (const auto& row : rows) {
        view().select(CBezierSplineView::point, node(row.node));
        root->queue().post(CPointSelectedEvent::shared());
        root->queue().dispatch();
        calls = paint();
        EXPECT_EQ(count(calls, "fillEllipse"), row.dots) << row.node;
        EXPECT_EQ(count(calls, "strokeEllipse"), 1) << row.node;
    }
    view().select(CBezierSplineView::point, node(1));
    const std::vector<std::string> shown = texts(paint());
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[shown.size() - 2], "62");
    EXPECT_EQ(shown.back(), ",234");

    // A rule never given: the grid only, and the paint ends.
    editor->setCurve(nullptr, nullptr);
    calls = paint();
    EXPECT_EQ(count(calls, "curveTo"), 0);
}

TEST_F(CurveEditorFrame, ValuesAreRedrawnOnlyForANewWindow) {
    editBuiltin2D();
    auto* drawer = queryAs<CBSDMainDrawer>(frame->getOwnDrawer().get());
    ASSERT_NE(drawer, nullptr);
    // A window context: the grid and the values come from layers.
    CRefPtr<CGraphContext_WinCE_GDI_AGG_565> window(new CGraphContext_WinCE_GDI_AGG_565());
    ASSERT_TRUE(window->init(170 * 96 / 25.4f, 100 * 96 / 25.4f));
    window->setDPI(96, 96);
    auto paintWindow = [&] {
        window->setClipRect(root->getRect());
        root->draw(*window, root->getRect());
    };
    paintWindow();
    paintWindow();
    EXPECT_EQ(drawer->labelPaints(), 1);
    view().select(CBezierSplineView::point, node(3));
    view().drag({92, 0});
    paintWindow();
    paintWindow();
    EXPECT_EQ(drawer->labelPaints(), 2);
}

}  // namespace
