// The auto-scale page with its curve editor laid over the graph area: it
// opens on the 3D rule, switches to 2D saving the rule it leaves, resets
// both rules, pauses the map while shown and saves on the way out; taps in
// the graph area go to the editor. Then the editor changing a rule while
// the auto-zoom reads it on another thread, and the editor as a picture.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <thread>

#include "framework/recording_graph_context.h"
#include "graphics/support/test_surfaces.h"
#include "settings/page_fixture.h"
#include "settings/settings_test_support.h"
#include "support/wait_for.h"
#include "zozodi/framework/CTitlePath.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/graphics/CFontEngine.h"
#include "zozodi/graphics/CGraphContext_WinCE_GDI_AGG_565.h"
#include "zozodi/mapscreen/CNavParamsCalcBezier.h"
#include "zozodi/mapscreen/MapScreenEvents.h"
#include "zozodi/settings/CAutoScalePage.h"
#include "zozodi/settings/SettingsEvents.h"

namespace settingstest {
namespace {

// Nodes are compared in step, with exact float equality for the knot and both handles. The counts
// are compared first because the loop stops at the shorter list.
bool sameCurve(const CBezierCurve& a, const CBezierCurve& b) {
    if (a.nodeCount() != b.nodeCount()) return false;
    for (const CBezierNode *m = a.first(), *n = b.first(); m && n; m = m->next, n = n->next)
        if (m->point.x != n->point.x || m->point.y != n->point.y || m->forward.x != n->forward.x ||
            m->forward.y != n->forward.y || m->backward.x != n->backward.x || m->backward.y != n->backward.y)
            return false;
    return true;
}

// A fresh built-in rule is built on each call and compared exactly, so any drag away from it
// counts as a change.
bool builtin(bool is3D, const CBezierCurve& curve) {
    CBezierCurve expected;
    builtin_autoscale_rule(is3D, expected);
    return sameCurve(expected, curve);
}

// The page and its curve editor share one root, with the editor frame as a child laid over the
// graph area. Pauses to the map root are recorded as in the About dialog tests.
class AutoScalePage : public PageTest {
protected:
    static constexpr CRectF kScreen{0, 0, 160, 96};

    void SetUp() override {
        PageTest::SetUp();
        // The rules are a process-wide instance that outlives each fixture, so it is reset here
        // and again in TearDown; edits do not carry into another test.
        rules().reset_autoscale_rules();
        app = std::make_unique<ScopedTestApp>(kScreen);
        assignCast(mapRoot, findClass("zozodi.root.navcore")->createInstance());
        ASSERT_TRUE(mapRoot);
        pauses->listenTo(mapRoot->queue(), {&CPauseDispatchGpsPosEvent::classInfo()});
        app->app().addRoot(mapRoot);
        app->app().changeRoot(mapRoot->getClass(), CRefPtr<CEvent>());
        // As the program's wiring builds it.
        assignCast(root, findClass("zozodi.root.autoscale")->createInstance());
        ASSERT_TRUE(root);
        root->setRect(kScreen);
        assignCast(machine, createFSM(findClass("zozodi.fsm.autoscalefsm")));
        ASSERT_TRUE(machine);
        root->setFSM(CRefPtr<CFrameFSM>(machine.get()));
        const float H = kScreen.height, W = kScreen.width;
        // With a height of 96 the editor rectangle is {2.88, 11.52, 154.24, 70.08}: margins of 3%
        // of the height, starting 12% down.
        editorFrame = create_curve_editor_frame({0.03f * H, 0.12f * H, W - 0.06f * H, 0.73f * H});
        // As a child of the page root the editor receives taps in the graph area that the page's
        // state passes on.
        root->addChild(editorFrame);
        app->app().addRoot(root);
        app->takeChanges();
        pauseValues();
    }
    void TearDown() override {
        // curve_editor_fsm() is a shared reference set when the editor frame is created. It is
        // cleared before the frame and root it belongs to are released.
        curve_editor_fsm().reset();
        if (root) root->setFSM(nullptr);
        editorFrame.reset();
        machine.reset();
        root.reset();
        mapRoot.reset();
        app.reset();
        rules().reset_autoscale_rules();
        PageTest::TearDown();
    }
    static CNavParamsCalcBezier& rules() { return CNavParamsCalcBezier::instance(); }
    void enter() {
        // The page handles this entry event when the root queue is dispatched, before the first
        // paint; it opens on the 3D rule.
        app->app().enterRoot(&CAutoScaleRoot::classInfo(), CRefPtr<CEvent>(new CAutoScaleEvent(1)));
        root->queue().dispatch();
        paint();
    }
    void paint() {
        frametest::RecordingGraphContext gc;
        gc.clip = kScreen;
        root->draw(gc, kScreen);
    }
    void tap(CPointF p) {
        root->dispatchMouse(1, p);
        root->dispatchMouse(2, p);
        root->queue().dispatch();
        app->takeChanges();  // carried out
        root->queue().dispatch();
        if (app->app().currentRoot() == root) paint();
    }
    void tapItem(int item) {
        const CRectF r = page()->bar().cellRect(item);
        tap({r.x + r.width / 2, r.y + r.height / 2});
    }
    std::vector<int> pauseValues() {
        std::vector<int> values;
        mapRoot->queue().dispatch();
        for (const CRefPtr<CEvent>& e : pauses->events) values.push_back(queryAs<CPauseDispatchGpsPosEvent>(e.get())->m_bPause);
        pauses->take();
        return values;
    }
    CAutoScaleDrawer* page() const {
        return queryAs<CAutoScaleDrawer>(machine->currentFrameState()->getStateDrawer().get());
    }
    CAutoScaleState* pageState() const { return queryAs<CAutoScaleState>(machine->currentFrameState()); }
    // The view of the shared editor, whose spline is the editor's copy of the rule being shown.
    CBezierSplineView& editorView() { return curve_editor_fsm()->view(); }
    // Moves the editor's second knot 3 mm up.
    void raiseSecondKnot() {
        CBezierSplineView& view = editorView();
        CBezierNode* knot = view.spline()->first()->next;
        view.select(CBezierSplineView::point, knot);
        const CPointF s = view.toScreen(knot->point);
        // The screen's y grows downward, so 3 less is 3 mm up; the knot follows the stylus within
        // the editor's limits.
        view.drag({s.x, s.y - 3});
    }
    std::string savedText() const {
        return navtest::read_text(std::filesystem::path(folder.str()) / CNavParamsCalcBezier::customFile);
    }
    // Tells whether any save has happened; nothing is written before the first switch or leave.
    bool saved() const { return std::filesystem::exists(std::filesystem::path(folder.str()) / "custom.scales"); }

    std::unique_ptr<ScopedTestApp> app;
    CRefPtr<CRootFrame> mapRoot;
    CRefPtr<CRootFrame> root;
    CRefPtr<CAutoScaleFSM> machine;
    CRefPtr<CFrame> editorFrame;
    CRefPtr<EventRecorder> pauses{new EventRecorder()};
};

TEST_F(AutoScalePage, OpensOnThe3DRuleAndSwitchesTo2DSavingIt) {
    enter();
    ASSERT_NE(page(), nullptr);
    EXPECT_EQ(screen_title_depth(), 1u);
    EXPECT_TRUE(pageState()->is3D());
    // The mode cell names the mode it switches to, so it reads 2D while the 3D rule is shown.
    EXPECT_EQ(page()->bar().itemText(CAutoScaleDrawer::itemMode).str(), "T_ID_2D");
    EXPECT_EQ(page()->bar().itemText(CAutoScaleDrawer::itemReset).str(), "T_ID_RESET");
    EXPECT_TRUE(builtin(true, *editorView().spline()));
    EXPECT_FALSE(saved());

    raiseSecondKnot();
    // A drag reaches the shared rule at once, with nothing held back until a save.
    EXPECT_TRUE(sameCurve(*editorView().spline(), rules().get_autoscale_rule(true)));
    tapItem(CAutoScaleDrawer::itemMode);
    EXPECT_FALSE(pageState()->is3D());
    EXPECT_EQ(screen_title_depth(), 1u) << "one title, the 2D one in place of the 3D one";
    EXPECT_EQ(page()->bar().itemText(CAutoScaleDrawer::itemMode).str(), "T_ID_3D");
    EXPECT_TRUE(builtin(false, *editorView().spline()));
    // Switching saves the rule being left, so after leaving 3D only the 3D rule is in the file.
    ASSERT_TRUE(saved());
    EXPECT_NE(savedText().find("AutoScale3D"), std::string::npos);
    EXPECT_EQ(savedText().find("AutoScale2D"), std::string::npos);
    // The saved rule is the edited one.
    CNavParamsCalcBezier reread(folder.str());
    EXPECT_TRUE(sameCurve(reread.get_autoscale_rule(true), rules().get_autoscale_rule(true)));
    EXPECT_FALSE(builtin(true, reread.get_autoscale_rule(true)));
    // And back.
    tapItem(CAutoScaleDrawer::itemMode);
    EXPECT_TRUE(pageState()->is3D());
    // Leaving the 2D rule saves it as well.
    EXPECT_NE(savedText().find("AutoScale2D"), std::string::npos);
}

TEST_F(AutoScalePage, ResetDiscardsBothRules) {
    enter();
    raiseSecondKnot();
    tapItem(CAutoScaleDrawer::itemMode);
    raiseSecondKnot();
    // Both rules now differ from the built-in ones.
    ASSERT_FALSE(builtin(false, rules().get_autoscale_rule(false)));
    const CRectF reset = page()->bar().cellRect(CAutoScaleDrawer::itemReset);
    const CPointF at{reset.x + reset.width / 2, reset.y + reset.height / 2};
    root->dispatchMouse(1, at);
    root->dispatchMouse(2, at);
    // Before the page's own event comes round the editor has let go of the
    // old rule: a drag now cannot bring it back.
    EXPECT_TRUE(builtin(false, *editorView().spline()));
    root->queue().dispatch();
    paint();
    // A reset writes no file; the rules go back to the built-in ones only in memory.
    EXPECT_FALSE(saved());
    EXPECT_TRUE(builtin(true, rules().get_autoscale_rule(true)));
    EXPECT_TRUE(builtin(false, rules().get_autoscale_rule(false)));
    EXPECT_FALSE(pageState()->is3D()) << "the rule shown stays the 2D one";
    EXPECT_TRUE(builtin(false, *editorView().spline()));
    EXPECT_EQ(screen_title_depth(), 1u);
}

TEST_F(AutoScalePage, TheMapPausesWhileShownAndTheRuleIsSavedOnLeaving) {
    enter();
    EXPECT_EQ(pauseValues(), std::vector<int>{1});
    raiseSecondKnot();
    // Leaving by Back saves the edited rule and sends the unpause.
    tapItem(CAutoScaleDrawer::itemBack);
    EXPECT_EQ(app->app().currentRoot(), mapRoot);
    EXPECT_EQ(pauseValues(), std::vector<int>{0});
    EXPECT_EQ(screen_title_depth(), 0u);
    ASSERT_TRUE(saved());
    CNavParamsCalcBezier reread(folder.str());
    EXPECT_TRUE(sameCurve(reread.get_autoscale_rule(true), rules().get_autoscale_rule(true)));
    // To map leaves the same way.
    enter();
    EXPECT_EQ(pauseValues(), std::vector<int>{1});
    tapItem(CAutoScaleDrawer::itemToMap);
    EXPECT_EQ(app->app().currentRoot(), mapRoot);
    EXPECT_EQ(pauseValues(), std::vector<int>{0});
    EXPECT_EQ(screen_title_depth(), 0u);
}

TEST_F(AutoScalePage, ATapInTheGraphAreaReachesTheEditor) {
    enter();
    const CRectF graph = page()->graphRect();
    CBezierSplineView& view = editorView();
    const CPointF knot = view.toScreen(view.spline()->first()->next->point);
    // The knot lies inside the page's graph area, where the editor sits.
    ASSERT_TRUE(CRectF::contains(graph, knot.x, knot.y));
    // The page's state declines the press, which leaves it for the editor frame.
    EXPECT_FALSE(pageState()->onMouse(1, knot)) << "the page leaves it";
    tap(knot);
    // After the tap the editor is in its point-selected state with that knot selected, and the
    // page stays current.
    EXPECT_STREQ(curve_editor_fsm()->currentState()->getClass()->name, "zozodi.state.framestate.bscpointselected");
    EXPECT_EQ(view.selected(), view.spline()->first()->next);
    EXPECT_EQ(app->app().currentRoot(), root);
}

// What the program's census builds by name, built and let go here too.
TEST_F(AutoScalePage, EveryClassOfThePageAndTheEditorBuildsByName) {
    for (const char* key : {"zozodi.root.autoscale", "zozodi.fsm.autoscalefsm", "zozodi.state.autoscale",
                            "zozodi.drawer.autoscale", "zozodi.fsm.beziersplinecontrol", "zozodi.state.framestate.bscmain",
                            "zozodi.state.framestate.bscpointselected", "zozodi.drawer.bsdmain",
                            "zozodi.drawer.bsdselectedpoint", "zozodi.event.pointselected", "zozodi.event.curveselected",
                            "zozodi.event.unselected"}) {
        // Each key must build an object whose class carries that same name.
        CRefPtr<CObject> built(BuildByName(key));
        ASSERT_TRUE(built) << key;
        EXPECT_STREQ(built->getClass()->name, key);
        // Drawn and tapped without their owners: nothing happens.
        if (auto* drawer = queryAs<CDrawer>(built.get())) {
            frametest::RecordingGraphContext gc;
            drawer->draw(kScreen, gc);
        }
        // A state with no machine or frame declines any press.
        if (auto* state = queryAs<CFrameState>(built.get())) EXPECT_FALSE(state->onMouse(1, {50, 50})) << key;
    }
}

// The auto-zoom evaluates the rule on the GPS thread while the user edits
// it: the editor changes only its copy and hands it over under the rules
// lock (run under ThreadSanitizer as well).
TEST_F(AutoScalePage, EditingWhileTheAutoZoomReads) {
    // A separate instance from the folder stands in for the auto-zoom's rules, with its own lock,
    // apart from the shared instance.
    CNavParamsCalcBezier calc(folder.str());
    CRefPtr<CBezierSplineControlFSM> editor;
    assignCast(editor, createFSM(&CBezierSplineControlFSM::classInfo()));
    ASSERT_TRUE(editor);
    // The editor gets the 2D rule and the lock it must hold whenever it writes to that rule.
    editor->setCurve(&calc.get_autoscale_rule(false), &calc.lock());
    CBezierSplineView& view = editor->view();
    view.setViewRect({0, 0, 150, 80});

    std::atomic<bool> stop{false};
    std::atomic<int> reads{0}, bad{0};
    std::thread gps([&] {
        // The speed runs 0, 7, …, 294, 301 and then starts again at 0; 301 is the first value at
        // or above 299.
        for (float speed = 0; !stop.load(); speed = speed >= 299 ? 0 : speed + 7) {
            const float scale = calc.calc_scale(speed, false);
            // A scale that is NaN, infinite or negative is counted as a bad read.
            if (!std::isfinite(scale) || scale < 0) bad.fetch_add(1);
            reads.fetch_add(1);
        }
    });
    // Editing begins only once the reader is running, so the edits overlap with reads.
    ASSERT_TRUE(navtest::wait_for([&] { return reads.load() > 0; }));
    for (int i = 0; i < 200; ++i) {
        CBezierNode* knot = view.spline()->first()->next;
        view.select(CBezierSplineView::point, knot);
        // The drag targets cycle over x from 30 to 49 and y from 40 down to 11.
        view.drag({30.0f + float(i % 20), 40.0f - float(i % 30)});
        // A knot in and out again.
        CPointF on{200, 0};
        bezier_curve_value_at(*view.spline(), on, 0.1f, nullptr);
        // A knot is inserted where the curve crosses x = 200 and then deleted, but only when the
        // tap hits the curve and the insert succeeds.
        if (view.hitTest(view.toScreen(on)) && view.addAtCurvePosition()) view.deleteSelected();
    }
    const int before = reads.load();
    // At least one more read after the last edit proves the reader ran on the final rule.
    EXPECT_TRUE(navtest::wait_for([&] { return reads.load() > before; }));
    stop = true;
    gps.join();
    EXPECT_EQ(bad.load(), 0);
    navcore::Mutex_guard guard(calc.lock());
    // After the edits the editor's copy equals the rule, compared under the same lock the editor
    // uses to hand changes over.
    EXPECT_TRUE(sameCurve(*view.spline(), calc.m_Rule2D));
}

// Painted through the AGG window context (grid and values in layers) and
// compared with tests/settings/reference (NAV_UPDATE_REFERENCE=1 rewrites
// it): the built-in 2D rule with its third knot selected.
TEST_F(AutoScalePage, ReferenceImage) {
    enter();
    // Switches to the 2D rule, which the picture shows.
    tapItem(CAutoScaleDrawer::itemMode);
    CFontEngine::setFontFile(CFontEngine::kDefaultFontFile);
    CBezierSplineView& view = editorView();
    view.select(CBezierSplineView::point, view.spline()->first()->next->next);
    // The editor would post this event itself on a tap; here it is posted directly so the drawers
    // show the selected knot.
    root->queue().post(CPointSelectedEvent::shared());
    root->queue().dispatch();
    CRefPtr<CGraphContext_WinCE_GDI_AGG_565> window(new CGraphContext_WinCE_GDI_AGG_565());
    // At 50.8 dots per inch, 2 pixels a millimetre, the 160 x 96 screen fills 320 x 192 pixels.
    ASSERT_TRUE(window->init(320, 192));
    window->setDPI(50.8f, 50.8f);
    graphtest::fillBackground(*window, 0.2f, 0.3f, 0.4f);
    window->setClipRect(kScreen);
    root->draw(*window, kScreen);
    const CGraphBuffer s = window->getSurface();
    // The window's 565 pixels are converted before the comparison with the stored "auto_scale_2d"
    // picture.
    EXPECT_TRUE(graphtest::matchesReference("auto_scale_2d", graphtest::from565(s.pixels, s.width, s.height, s.stride),
                                            32, 0.02));
}

}  // namespace
}  // namespace settingstest
