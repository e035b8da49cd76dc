// The curve editor of the auto-zoom rules: the cost of one step of a drag
// (the drag rules, the window's top following the curve, the change handed
// to the rule under its lock) and of the repaint that follows, with the grid
// and the axis values from their cached layers. The built-in 2D rule in a
// 154 x 70 mm editor on a 480 x 272 window context at 96 dpi.
#include <benchmark/benchmark.h>

#include "navcore/mutex.h"
#include "zozodi/framework/CFrame.h"
#include "zozodi/graphics/CGraphContext_WinCE_GDI_AGG_565.h"
#include "zozodi/mapscreen/CNavParamsCalcBezier.h"
#include "zozodi/settings/CAutoScalePage.h"
#include "zozodi/settings/CurveEditorDrawers.h"

namespace {

using namespace zozodi;

struct Editor {
    CRefPtr<CRootFrame> root{new CRootFrame()};
    CRefPtr<CFrame> frame;
    CRefPtr<CBezierSplineControlFSM> editor;
    CBezierCurve rule;
    navcore::CMutex lock;
    CRefPtr<CGraphContext_WinCE_GDI_AGG_565> window{new CGraphContext_WinCE_GDI_AGG_565()};
    CRectF screen{0, 0, 127, 72};

    Editor() {
        builtin_autoscale_rule(false, rule);
        rule.m_Bounds = {0, 5, 300, 499995};
        root->setRect(screen);
        frame = create_curve_editor_frame({2.2f, 8.6f, 122.7f, 52.6f});
        root->addChild(frame);
        assignCast(editor, frame->getFSM());
        editor->setCurve(&rule, &lock);
        window->init(480, 272);
        window->setDPI(96, 96);
        paint();  // the layers made once
        CBezierSplineView& view = editor->view();
        view.select(CBezierSplineView::point, view.spline()->first()->next->next);
    }
    ~Editor() { curve_editor_fsm().reset(); }
    void paint() {
        window->setClipRect(screen);
        root->draw(*window, screen);
    }
};

// The knot moved up and down by a few millimetres, as a stylus does.
void BM_CurveEditorDragStep(benchmark::State& state) {
    Editor e;
    CBezierSplineView& view = e.editor->view();
    const CPointF start = view.toScreen(view.selected()->point);
    int i = 0;
    for (auto _ : state) {
        view.drag({start.x + float(i % 7) * 0.3f, start.y - float(i % 11) * 0.5f});
        ++i;
    }
}
BENCHMARK(BM_CurveEditorDragStep);

void BM_CurveEditorDragStepAndRepaint(benchmark::State& state) {
    Editor e;
    CBezierSplineView& view = e.editor->view();
    const CPointF start = view.toScreen(view.selected()->point);
    int i = 0;
    for (auto _ : state) {
        view.drag({start.x + float(i % 7) * 0.3f, start.y - float(i % 11) * 0.5f});
        e.paint();
        ++i;
    }
}
BENCHMARK(BM_CurveEditorDragStepAndRepaint)->Unit(benchmark::kMicrosecond);

}  // namespace
