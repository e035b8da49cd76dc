/*
 * Runs the list page the families share. Root activation and deactivation arrive through
 * onReenter; a deactivation or a delete arrives through enter. onMouse captures input on a press
 * and acts on the release only when it falls in the area of the press. A held scroll button drives
 * a chain of the one shared scrolling event, and m_StepDue tells the chain's own deliveries from
 * stale ones.
 */
#include "zozodi/bookmarks/ListScreenState.h"

#include "zozodi/framework/AnimationEvents.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CBaseApp.h"
#include "zozodi/framework/CTitlePath.h"
#include "zozodi/framework/MainSettings.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/mapscreen/CHazeDrawer.h"
#include "zozodi/mapscreen/CNavcoreDrawer.h"
#include "zozodi/mapscreen/CNavcoreRoot.h"
#include "zozodi/mapscreen/MapScreenEvents.h"

namespace zozodi {
namespace {

// The kinds onMouse reacts to; any other kind returns false.
enum : int32_t { mousePress = 1, mouseRelease = 2 };

// Position dispatch on the map screen pauses while the list screens are
// current.
void pauseMapPositions(bool pause) {
    const CRefPtr<CPauseDispatchGpsPosEvent>& event = pause_dispatch_gps_pos_event();
    // The one shared event is changed in place before each broadcast to the CNavcoreRoot class.
    // Without an app instance nothing is sent.
    event->m_bPause = pause ? 1 : 0;
    if (CRefPtr<CBaseApp> app = CBaseApp::getInstance())
        app->broadcast(CRefPtr<CEvent>(event.get()), &CNavcoreRoot::classInfo(), true);
}

}  // namespace

ListScreenDrawer* ListScreenState::listDrawer() const { return queryAs<ListScreenDrawer>(getStateDrawer().get()); }

int64_t ListScreenState::now() const {
    CRefPtr<CFrame> frame = getFrame();
    CRefPtr<CRootFrame> root = frame ? frame->getRoot() : CRefPtr<CRootFrame>();
    return root ? root->queue().now() : 0;
}

void ListScreenState::onReenter(CRefPtr<CEvent>& event) {
    CEvent* e = event.get();
    if (!e) return;
    if (queryAs<CActivateRootEvent>(e))
        activate();
    else if (queryAs<CDeactivateRootEvent>(e))
        deactivate();
    else if (auto* scrolling = queryAs<CScrollingEvent>(e))
        scrolled(*scrolling);
}

void ListScreenState::enter(CRefPtr<CEvent>& event) {
    CEvent* e = event.get();
    if (!e) return;
    // When the list is reached through a deactivation from another page, the page only deactivates
    // and the list is not refreshed.
    if (queryAs<CDeactivateRootEvent>(e)) {
        deactivate();
        return;
    }
    // After a delete the list starts again at its first page; back from the
    // map it keeps its page.
    if (deleteItemOf(e)) {
        showFirstPage();
        if (ListScreenDrawer* d = listDrawer()) request_redraw(d->area(ListScreenDrawer::list));
    }
}

void ListScreenState::activate() {
    push_screen_title(CString(caption()));
    pauseMapPositions(true);
    showFirstPage();
}

void ListScreenState::deactivate() {
    pauseMapPositions(false);
    pop_screen_title();
    // The map page may have turned the map behind the screens to 2D: it
    // goes back to the mode of the settings.
    CHazeDrawer* haze = queryAs<CHazeDrawer>(getDrawer().get());
    CNavcoreDrawer* map = haze ? queryAs<CNavcoreDrawer>(haze->background().get()) : nullptr;
    if (!map) return;
    // Only a setting of 1 means 3D. The mode is set, and a render requested for an open map, only
    // when the view differs from it.
    const bool is3D = MainSettings::instance().getView3D() == 1;
    if (map->view().is3D() != is3D) {
        map->setViewMode(is3D);
        if (map->mapOpen()) map->requestRender(false);
    }
}

void ListScreenState::scrolled(CScrollingEvent& event) {
    // A delivery before the due time is left from a press that has ended.
    if (!m_Held || now() < m_StepDue) return;
    if (event.m_Direction == CScrollingEvent::backward)
        pageBack();
    else
        pageOn();
    if (ListScreenDrawer* d = listDrawer()) CBaseApp::SetNeedsDisplay(d->area(ListScreenDrawer::list));
    m_StepDue = now() + kRepeatMs;
    postEvent(CRefPtr<CEvent>(&event), kRepeatMs);
    m_Repeated = true;
}

bool ListScreenState::onMouse(int32_t kind, CPointF point) {
    ListScreenDrawer* d = listDrawer();
    CRefPtr<CFrame> frame = getFrame();
    if (!d || !frame) return false;
    const int32_t area = d->areaAt(point);
    if (kind == mousePress) {
        m_PressedArea = area;
        // A press outside every area captures nothing and returns false.
        if (area < 0) return false;
        frame->captureInput();
        if (area == ListScreenDrawer::scrollUp || area == ListScreenDrawer::scrollDown) {
            m_Held = true;
            m_Repeated = false;
            CRefPtr<CScrollingEvent> scrolling = scrolling_event_instance();
            scrolling->m_Direction = area == ListScreenDrawer::scrollUp ? CScrollingEvent::backward
                                                                         : CScrollingEvent::forward;
            // The first step waits kFirstStepMs. A release before then leaves m_Repeated false, so
            // the release pages once itself.
            m_StepDue = now() + kFirstStepMs;
            postEvent(CRefPtr<CEvent>(scrolling.get()), kFirstStepMs);
            d->scrollButton(area).setPressed(true, true);
        } else if (area == ListScreenDrawer::list) {
            const CRectF& list = d->area(ListScreenDrawer::list);
            const bool inside = CRectF::contains(list, point.x, point.y);
            // A point in the list's area that CRectF::contains rejects selects no row. The -1
            // clears the selection without a repaint.
            const int32_t row = inside ? rowAt(point) : -1;
            setSelectedRow(row);
            if (row != -1) request_redraw(d->listLayout().rowRect(row));
        } else if (area == ListScreenDrawer::bar) {
            d->buttonBar().setPressed(d->buttonBar().hitTest(point), false);
        }
        return true;
    }
    // A release counts only while the frame is capturing input.
    if (kind != mouseRelease || !frame->isCapturing()) return false;
    frame->releaseInput();
    m_Held = false;
    // Both scroll buttons and the bar are unpressed whatever the release's area. Clearing m_Held
    // ends the held chain.
    for (int32_t direction : {0, 1})
        if (d->scrollButton(direction).isPressed()) d->scrollButton(direction).setPressed(false, true);
    if (d->buttonBar().pressedIndex() != -1) d->buttonBar().setPressed(-1, true);
    // Press and release must fall in the same area. A scroll click pages once only when the held
    // chain never stepped.
    if (area == m_PressedArea) {
        if (area == ListScreenDrawer::scrollUp && !m_Repeated) {
            pageBack();
            CBaseApp::SetNeedsDisplay(d->area(ListScreenDrawer::list));
        } else if (area == ListScreenDrawer::scrollDown && !m_Repeated) {
            pageOn();
            CBaseApp::SetNeedsDisplay(d->area(ListScreenDrawer::list));
        } else if (area == ListScreenDrawer::list) {
            showItemAt(point);
        } else if (area == ListScreenDrawer::bar) {
            const int32_t item = d->buttonBar().hitTest(point);
            // Item 0 (Back) leaves the root and item 1 (To map) unwinds it. Later items, such as
            // RECORD on the tracks page, go to barItem. This branch returns before the pressed
            // area is repainted.
            if (item == 0)
                postLeaveRoot(CRefPtr<CEvent>());
            else if (item == 1)
                postUnwindRoot(CRefPtr<CEvent>());
            else
                barItem(item);
            return true;
        }
    }
    if (m_PressedArea >= 0) request_redraw(d->area(m_PressedArea));
    return true;
}

}  // namespace zozodi
