/*
 * Runs the curve editor as a two-state machine over a CBezierSplineView. With nothing selected, a
 * press and release on a knot, handle or the curve posts a selection event; with something
 * selected, presses drag the selection, delete a tapped inner knot, pick another knot or deselect.
 * The three events are shared single instances re-posted each time. The frame's own drawer is the
 * main drawer, installed before the frame joins a root, and the selected state draws through a
 * second drawer sharing the editor's view and margins.
 */
#include "zozodi/settings/CBezierSplineControl.h"

#include "navcore/global_object.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/settings/CurveEditorDrawers.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CPointSelectedEvent, CEvent, "zozodi.event.pointselected")
ZOZODI_REGISTER_CLASS(CCurveSelectedEvent, CEvent, "zozodi.event.curveselected")
ZOZODI_REGISTER_CLASS(CUnselectedEvent, CEvent, "zozodi.event.unselected")
ZOZODI_REGISTER_CLASS(CBezierSplineControlFSM, CFrameFSM, "zozodi.fsm.beziersplinecontrol")
ZOZODI_REGISTER_CLASS(CBSCMainState, CFrameState, "zozodi.state.framestate.bscmain")
ZOZODI_REGISTER_CLASS(CBSCPointSelectedState, CFrameState, "zozodi.state.framestate.bscpointselected")

namespace {

// The class record is made before the instance, so that it is gone only
// after the instance has been disposed of through it at exit.
template <class T>
const CRefPtr<CEvent>& sharedSplineEvent() {
    // One instance per event class, kept in a global object named after the class.
    static navcore::Global_object<CRefPtr<CEvent>> instance(T::classInfo().name, new T());
    return *instance;
}

// Calls each shared() during this file's static initialization, so the three instances exist
// before any event is posted.
[[maybe_unused]] const bool s_sharedInstancesBuilt =
    (CPointSelectedEvent::shared(), CCurveSelectedEvent::shared(), CUnselectedEvent::shared(), true);

CBezierSplineControlFSM* editorOf(const CFrameState& state) {
    // Null when the state's owner is not a curve editor; the handlers below then do nothing.
    return queryAs<CBezierSplineControlFSM>(static_cast<CFrameFSM*>(state.owner()));
}

}  // namespace

const CRefPtr<CEvent>& CPointSelectedEvent::shared() { return sharedSplineEvent<CPointSelectedEvent>(); }
const CRefPtr<CEvent>& CCurveSelectedEvent::shared() { return sharedSplineEvent<CCurveSelectedEvent>(); }
const CRefPtr<CEvent>& CUnselectedEvent::shared() { return sharedSplineEvent<CUnselectedEvent>(); }

// ---------------------------------------------------------------- machine

void CBezierSplineControlFSM::getInitialState(CRefPtr<CFSMState>& state) {
    // The main state has no drawer of its own and relies on the frame's main drawer.
    CRefPtr<CFSMState> main(new CBSCMainState());
    CRefPtr<CFSMState> selected(new CBSCPointSelectedState());
    CRefPtr<CBSDSelectedPointDrawer> drawer(new CBSDSelectedPointDrawer());
    drawer->setView(&m_View);
    drawer->setMargins(m_MarginX, m_MarginY);
    queryAs<CFrameState>(selected.get())->setDrawer(CRefPtr<CDrawer>(drawer.get()));
    // A curve tap also enters the selected state, whose enter turns it into a new knot; a point
    // event while selected re-enters it, and only an unselect returns to main.
    addTransition(main, &CPointSelectedEvent::classInfo(), selected);
    addTransition(main, &CCurveSelectedEvent::classInfo(), selected);
    addTransition(selected, &CPointSelectedEvent::classInfo(), selected);
    addTransition(selected, &CUnselectedEvent::classInfo(), main);
    state = main;
}

void CBezierSplineControlFSM::installFrameDrawer() {
    // An existing main drawer is left in place, so the calls from create_curve_editor_frame and
    // attachToRoot together install one drawer.
    if (!frame() || queryAs<CBSDMainDrawer>(frame()->getOwnDrawer().get())) return;
    CRefPtr<CBSDMainDrawer> drawer(new CBSDMainDrawer());
    drawer->setView(&m_View);
    drawer->setMargins(m_MarginX, m_MarginY);
    frame()->setDrawer(CRefPtr<CDrawer>(drawer.get()));
}

void CBezierSplineControlFSM::attachToRoot(const CRefPtr<CRootFrame>& root) {
    installFrameDrawer();
    CFrameFSM::attachToRoot(root);
}

void CBezierSplineControlFSM::setCurve(CBezierCurve* rule, navcore::CMutex* ruleLock) {
    m_View.edit(rule, ruleLock);
    // From the selected state the unselect returns the machine to main, matching the view's
    // cleared selection.
    postEvent(CUnselectedEvent::shared());
}

// ---------------------------------------------------------------- nothing selected

bool CBSCMainState::onMouse(int32_t kind, CPointF point) {
    CBezierSplineControlFSM* editor = editorOf(*this);
    CRefPtr<CFrame> frame = getFrame();
    CRefPtr<CDrawer> frameDrawer = getDrawer();
    if (!editor || !frame || !queryAs<CBSDMainDrawer>(frameDrawer.get())) return false;
    CBezierSplineView& view = editor->view();
    // While captured the view is not hit-tested again, so the release reports the kind the press
    // recorded; hitTest also stores the picked knot or curve position.
    const bool hit = frame->isCapturing() || view.hitTest(point) != 0;
    if (kind == 1) {
        if (!hit) return false;
        frame->captureInput();
        return true;
    }
    if (kind == 2 && frame->isCapturing()) {
        frame->releaseInput();
        postEvent(view.kind() == CBezierSplineView::curvePosition ? CCurveSelectedEvent::shared()
                                                                   : CPointSelectedEvent::shared());
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- selected

void CBSCPointSelectedState::enter(CRefPtr<CEvent>& event) {
    CBezierSplineControlFSM* editor = editorOf(*this);
    CRefPtr<CDrawer> own = getStateDrawer();
    // Only a curve tap adds a knot; a point event, including the one posted below on re-entry,
    // leaves the selection as it is.
    if (!editor || !event || !queryAs<CCurveSelectedEvent>(event.get()) || !queryAs<CBSDSelectedPointDrawer>(own.get()))
        return;
    // The new knot comes in selected, as if it had been tapped.
    if (editor->view().addAtCurvePosition()) postEvent(CPointSelectedEvent::shared());
}

bool CBSCPointSelectedState::onMouse(int32_t kind, CPointF point) {
    CBezierSplineControlFSM* editor = editorOf(*this);
    CRefPtr<CFrame> frame = getFrame();
    CRefPtr<CDrawer> own = getStateDrawer();
    if (!editor || !frame || !queryAs<CBSDSelectedPointDrawer>(own.get())) return false;
    CBezierSplineView& view = editor->view();
    const bool captured = frame->isCapturing();
    // hitTestSelected clears the view's selection on a miss, so a press away from the selection
    // drops it before the checks below.
    const bool onSelection = captured || view.hitTestSelected(point) != 0;
    if (!onSelection) {
        CRefPtr<CDrawer> frameDrawer = getDrawer();
        // Another knot: it becomes the selection.
        if (queryAs<CBSDMainDrawer>(frameDrawer.get()) && view.hitTest(point) && view.kind() == CBezierSplineView::point) {
            postEvent(CPointSelectedEvent::shared());
            request_full_redraw();
            return true;
        }
    }
    switch (kind) {
        case 1:
            // Each press starts a new gesture; its release counts as a tap only if no move came
            // between.
            m_Moved = false;
            if (!onSelection) return false;
            frame->captureInput();
            request_full_redraw();
            return true;
        case 2:
            if (captured) {
                frame->releaseInput();
                // A tap on the selected knot removes it (an end knot stays).
                if (!m_Moved && view.kind() == CBezierSplineView::point) {
                    view.deleteSelected();
                    // The unselect is posted even when deleteSelected kept an end knot.
                    postEvent(CUnselectedEvent::shared());
                } else {
                    request_full_redraw();
                }
                return true;
            }
            // A tap that started off the selection ends it.
            if (!onSelection) {
                postEvent(CUnselectedEvent::shared());
                return true;
            }
            return false;
        case 3:
            if (!captured) return false;
            // Drags use the kind recorded at the press, since a captured press skips hit-testing.
            view.drag(point);
            m_Moved = true;
            request_full_redraw();
            return true;
        default: return false;
    }
}

}  // namespace zozodi
