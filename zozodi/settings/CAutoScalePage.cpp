/*
 * Runs the auto-scale page as one state whose drawer lays out a title strip, a black graph area
 * and a four-item bar, with the editor frame made by create_curve_editor_frame and reached through
 * curve_editor_fsm. Each CAutoScaleEvent re-enters the state, which picks the 2D or 3D rule and
 * hands it, with the rules' lock, to the editor. Activating the root pauses position dispatch;
 * deactivating it saves the shown rule and resumes dispatch. Presses outside the title and bar are
 * refused so that they reach the editor.
 */
#include "zozodi/settings/CAutoScalePage.h"

#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/framework/CTitlePath.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/mapscreen/CNavParamsCalcBezier.h"
#include "zozodi/mapscreen/PauseGpsDispatch.h"
#include "zozodi/settings/SettingsEvents.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CAutoScaleRoot, CRootFrame, "zozodi.root.autoscale")
ZOZODI_REGISTER_CLASS(CAutoScaleFSM, CFrameFSM, "zozodi.fsm.autoscalefsm")
ZOZODI_REGISTER_CLASS(CAutoScaleState, CFrameState, "zozodi.state.autoscale")
ZOZODI_REGISTER_CLASS(CAutoScaleDrawer, CDrawer, "zozodi.drawer.autoscale")

namespace {

// Left edge in, right edge out; top and bottom edges out.
bool inside(const CRectF& r, CPointF p) { return r.x <= p.x && p.x < r.x + r.width && r.y < p.y && p.y < r.y + r.height; }

// Resolves the resource id through a temporary handle, which is released before drawing because
// only the string copy is used.
void showTextOf(CGraphContext& gc, const char* id, float x, float y) {
    TextId handle = nullptr;
    make_text_id(handle, id);
    const CString text = text_id_string(handle);
    release_text_id(handle);
    gc.setTextPosition(x, y);
    show_text(gc, text);
}

// Returns the label of the other mode: with the 3D rule shown the item offers 2D, and the reverse.
const char* modeItem(bool is3D) { return is3D ? "T_ID_2D" : "T_ID_3D"; }

}  // namespace

// A function-local static, so the page and the editor frame share one slot for the whole program;
// it holds an empty pointer until an editor frame is made.
CRefPtr<CBezierSplineControlFSM>& curve_editor_fsm() {
    static CRefPtr<CBezierSplineControlFSM> editor;
    return editor;
}

CRefPtr<CFrame> create_curve_editor_frame(const CRectF& rect) {
    CRefPtr<CFrame> frame(new CFrame());
    frame->setRect(rect);
    frame->setVisible(true, false);
    CRefPtr<CBezierSplineControlFSM> editor;
    assignCast(editor, createFSM(&CBezierSplineControlFSM::classInfo()));
    // The slot is assigned before the null check, so a failed creation also empties it and the
    // page then skips its setCurve calls.
    curve_editor_fsm() = editor;
    if (!editor) return frame;
    frame->setFSM(CRefPtr<CFrameFSM>(editor.get()));
    // Whole before it joins a root.
    editor->installFrameDrawer();
    return frame;
}

// ---------------------------------------------------------------- machine

void CAutoScaleFSM::getInitialState(CRefPtr<CFSMState>& state) {
    CRefPtr<CFSMState> page(new CAutoScaleState());
    queryAs<CFrameState>(page.get())->setDrawer(CRefPtr<CDrawer>(new CAutoScaleDrawer()));
    // All three events lead from the page back to itself, and onReenter tells them apart.
    addTransition(page, &CActivateRootEvent::classInfo(), page);
    addTransition(page, &CAutoScaleEvent::classInfo(), page);
    addTransition(page, &CDeactivateRootEvent::classInfo(), page);
    state = page;
}

// ---------------------------------------------------------------- drawer

void CAutoScaleDrawer::layout(const CRectF& r) {
    // Heights split 9, 79 and 12 percent: for a rect 100 high the title spans 0 to 9, the graph 9
    // to 88 and the bar 88 to 100.
    m_Title = {r.x, r.y, r.width, 0.09f * r.height};
    m_TitlePanel.setRect(m_Title);
    m_BarRect = {r.x, r.y + r.height - 0.12f * r.height, r.width, 0.12f * r.height};
    // The bar is rebuilt from empty on each layout, so its four items land at indices 0 to 3 in
    // Item order, with the mode item last.
    m_Bar = CItemList();
    m_Bar.setRect(m_BarRect);
    for (const char* id : {"T_ID_BACK", "T_ID_TO_MAP", "T_ID_RESET"}) m_Bar.addItem(CString(id));
    m_Bar.addItem(CString(modeItem(m_Is3D)));
    m_Graph = {r.x, r.y + 0.09f * r.height, r.width, 0.79f * r.height};
    m_LaidOut = true;
}

int CAutoScaleDrawer::hitTest(CPointF point) const {
    // The title is tested first; any point in neither strip, the graph included, is outside.
    if (inside(m_Title, point)) return titleArea;
    if (inside(m_BarRect, point)) return barArea;
    return outside;
}

void CAutoScaleDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    const CRectF clip = gc.getClipRect();
    gc.setAntialias(true);
    // Lays out only at the first paint; a later, different rect keeps the first layout.
    if (!m_LaidOut) layout(rect);
    // The item names the rule it switches to.
    m_Bar.setItemText(itemMode, CString(modeItem(m_Is3D)));
    // The graph is filled and labelled on every paint, while the title and bar are drawn only
    // where they meet the clip.
    gc.setFillColor(0, 0, 0, 1);
    gc.fillRect(m_Graph);
    gc.setFontSize("Arial", 3.0f);
    gc.setFillColor(1, 1, 0.6f, 1);
    gc.setLineWidth(0.2f);
    showTextOf(gc, "T_ID_METER_SHORT", m_Graph.x + 1.0f, m_Graph.y + 5.0f);
    showTextOf(gc, "T_ID_KMH", m_Graph.x + m_Graph.width - 10.0f, m_Graph.y + m_Graph.height - 1.0f);
    if (CRectF::intersects(clip, m_Title)) m_TitlePanel.draw(gc);
    if (CRectF::intersects(clip, m_BarRect)) m_Bar.draw(gc);
}

// ---------------------------------------------------------------- state

CAutoScaleDrawer* CAutoScaleState::page() const {
    CRefPtr<CDrawer> drawer = getStateDrawer();
    return queryAs<CAutoScaleDrawer>(drawer.get());
}

void CAutoScaleState::onReenter(CRefPtr<CEvent>& event) {
    CNavParamsCalcBezier& rules = CNavParamsCalcBezier::instance();
    if (auto* opening = queryAs<CAutoScaleEvent>(event.get())) {
        // Any nonzero flag picks the 3D rule; the drawer gets the same flag so its mode item names
        // the other one.
        m_Is3D = opening->m_Flag != 0;
        if (CAutoScaleDrawer* drawer = page()) drawer->set3D(m_Is3D);
        CBezierCurve& rule = rules.get_autoscale_rule(m_Is3D);
        if (const CRefPtr<CBezierSplineControlFSM>& editor = curve_editor_fsm()) editor->setCurve(&rule, &rules.lock());
        // Every bar action pops this title before it posts, so a reset or a switch leaves one
        // entry for the page.
        push_screen_title(CString(m_Is3D ? "T_ID_AUTOSCALE_3D" : "T_ID_AUTOSCALE_2D"));
        request_full_redraw();
    } else if (queryAs<CActivateRootEvent>(event.get())) {
        post_pause_dispatch_gps_pos(true);
    } else if (queryAs<CDeactivateRootEvent>(event.get())) {
        // Only the rule being edited is saved here; the other one was saved when the page switched
        // away from it.
        rules.save_autoscale_rule(m_Is3D);
        post_pause_dispatch_gps_pos(false);
    }
}

bool CAutoScaleState::onMouse(int32_t kind, CPointF point) {
    CAutoScaleDrawer* drawer = page();
    CRefPtr<CFrame> frame = getFrame();
    if (!drawer || !frame) return false;
    const int area = drawer->hitTest(point);
    // A press (kind 1) on the title or bar captures input, so the following moves (kind 3) and
    // release (kind 2) come back here.
    if (kind == 1) {
        if (area == CAutoScaleDrawer::outside) return false;  // the editor's
        frame->captureInput();
        if (area == CAutoScaleDrawer::barArea) drawer->bar().setPressed(drawer->bar().hitTest(point), false);
        return true;
    }
    // Moves are consumed only while this page holds the capture.
    if (kind == 3) return frame->isCapturing();
    // A release counts only after a press captured here, and acts only when it ends over the bar;
    // releasing elsewhere cancels.
    if (kind != 2 || !frame->isCapturing()) return false;
    frame->releaseInput();
    if (area != CAutoScaleDrawer::barArea) return false;
    CNavParamsCalcBezier& rules = CNavParamsCalcBezier::instance();
    switch (drawer->bar().hitTest(point)) {
        case CAutoScaleDrawer::itemBack:
            pop_screen_title();
            drawer->bar().setPressed(-1, false);
            postLeaveRoot(CRefPtr<CEvent>());
            break;
        case CAutoScaleDrawer::itemToMap:
            pop_screen_title();
            drawer->bar().setPressed(-1, true);
            postUnwindRoot(CRefPtr<CEvent>());
            break;
        case CAutoScaleDrawer::itemReset:
            pop_screen_title();
            drawer->bar().setPressed(-1, true);
            // Both rules, not only the one shown.
            rules.reset_autoscale_rules();
            // The editor lets go of its copy of the old rule at once: a drag
            // before the event below would bring the old rule back.
            if (const CRefPtr<CBezierSplineControlFSM>& editor = curve_editor_fsm())
                editor->setCurve(&rules.get_autoscale_rule(m_Is3D), &rules.lock());
            // Re-posting the same mode re-enters the state, which hands the rule to the editor
            // again, pushes the title back and redraws.
            postEvent(CRefPtr<CEvent>(new CAutoScaleEvent(m_Is3D ? 1 : 0)));
            break;
        case CAutoScaleDrawer::itemMode:
            pop_screen_title();
            drawer->bar().setPressed(-1, true);
            // The rule being left is saved before the opposite mode is posted.
            rules.save_autoscale_rule(m_Is3D);
            postEvent(CRefPtr<CEvent>(new CAutoScaleEvent(m_Is3D ? 0 : 1)));
            break;
        default: break;
    }
    return true;
}

}  // namespace zozodi
