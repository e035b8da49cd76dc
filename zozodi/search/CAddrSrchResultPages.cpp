/*
 * Handles entry and touch for three result pages, all reading one CObjectSearchResults store. Each
 * page finds its drawer by querying the state's drawer, and every handler copes with a missing
 * one. A touch is a press (kind 1) and then a release (kind 2). The press records the area hit,
 * captures input and shows a pressed look. The release drops the capture and the pressed look, and
 * acts only when it lands in the area that was pressed. Entering may post the next event at once.
 * Entering by Back re-posts the same Back event when that page was skipped on the way in.
 */
#include "zozodi/search/CAddrSrchResultPages.h"

#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/ButtonPairHitTest.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/search/AddressSearchEvents.h"
#include "zozodi/search/CAddrSrchKeywordListDrawer.h"
#include "zozodi/search/CAddrSrchNotFoundDrawer.h"
#include "zozodi/search/CAddrSrchSelectObjectDrawer.h"
#include "zozodi/search/CObjectSearchResults.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CAddrSrchResFoundState, CFrameState, "zozodi.frame.state.addrsrch.result.found")
ZOZODI_REGISTER_CLASS(CAddrSrchSelectObjectState, CFrameState, "zozodi.frame.state.addrsrch.select_object")
ZOZODI_REGISTER_CLASS(CAddrSrchResNotFoundState, CFrameState, "zozodi.frame.state.addrsrch.result.notfound")

namespace {

using K = CAddrSrchKeywordListDrawer;
using S = CAddrSrchSelectObjectDrawer;

// Both the Back button and the not-found page's tap go out through this.
void postBack(CFrameState& page) { page.postEvent(CRefPtr<CEvent>(new CSettingsBackEvent)); }

}  // namespace

int32_t toolbar_hit_test(const CAddrSrchKeywordListDrawer& drawer, CPointF point) { return drawer.partAt(point); }

int32_t five_area_hit_test(const CAddrSrchSelectObjectDrawer& drawer, CPointF point) { return drawer.partAt(point); }

CRectF cell_rect(const CAddrSrchSelectObjectDrawer& drawer, int32_t index) { return drawer.cellRect(index); }

// True only when row 0 exists and row 1 does not, the row is no category, and its record lists no
// house numbers. Two rows give false, and so does one category row.
bool single_plain_object(CObjectSearchResults& results) {
    const Object_search_group* first = results.item(0);
    return first && !results.item(1) && !first->categoryRow && first->record.house_numbers.empty();
}

// --- the keyword results

CAddrSrchResFoundState::CAddrSrchResFoundState() : CAddrSrchResFoundState(CObjectSearchResults::instance()) {}

CAddrSrchResFoundState::CAddrSrchResFoundState(CObjectSearchResults& results) : m_Results(results) {}

K* CAddrSrchResFoundState::drawer() const { return queryAs<K>(getStateDrawer().get()); }

void CAddrSrchResFoundState::repaintList() const {
    if (const K* d = drawer()) request_redraw(d->area(K::list));
}

// Moves one page back, clamped at the top: first row 2 with 3 rows a page gives max(0, -1) = 0.
void CAddrSrchResFoundState::pageUp() {
    if (K* d = drawer()) {
        CKeywordResultList& list = d->resultList();
        list.setFirstRow(std::max(0, list.firstRow() - list.rowCount()));
    }
}

// The drawer's nextPage decides where the last page ends.
void CAddrSrchResFoundState::pageDown() {
    if (K* d = drawer()) d->nextPage();
}

void CAddrSrchResFoundState::enter(CRefPtr<CEvent>& event) {
    CEvent* e = event.get();
    K* d = drawer();
    if (queryAs<CAddrSrchFoundEvent>(e)) {
        // One plain object: chosen at once.
        const bool chosen = single_plain_object(m_Results);
        // When the row is chosen at once, the full redraw is skipped because the page is passed on
        // to the select-object page. The list is still filled, so the results are in place for
        // later.
        if (chosen) {
            CRefPtr<CAddrSrchSelectObjectEvent> select = select_object_event_instance();
            select->m_Index = 0;
            postEvent(CRefPtr<CEvent>(select.get()));
        }
        if (d) d->showResults(m_Results);
        if (!chosen) request_full_redraw();
        return;
    }
    if (queryAs<CSettingsBackEvent>(e)) {
        // Back from a result this page chose by itself, or from nothing:
        // on to the query page.
        if (!m_Results.item(0) || single_plain_object(m_Results)) {
            postEvent(event);
            return;
        }
    }
    // Any other event, or Back to a list with more than one choice, repaints the whole page.
    request_full_redraw();
}

void CAddrSrchResFoundState::onReenter(CRefPtr<CEvent>& event) {
    int32_t direction = 0;
    // A page step happens only when m_Scroll.repeat accepts the event and sets `direction`.
    // Forward pages down.
    if (!m_Scroll.repeat(*this, event.get(), direction)) return;
    if (direction == CScrollingEvent::forward)
        pageDown();
    else
        pageUp();
    repaintList();
}

bool CAddrSrchResFoundState::onMouse(int32_t kind, CPointF point) {
    K* d = drawer();
    CRefPtr<CFrame> frame = getFrame();
    if (!d || !frame) return false;
    const int32_t hit = toolbar_hit_test(*d, point);
    // The hit is recorded even when it is none, so the release compares against this press and not
    // an older one.
    if (kind == 1) {
        m_PressedPart = hit;
        if (hit == K::none) return false;
        frame->captureInput();
        switch (hit) {
            case K::scrollUp:
            case K::scrollDown:
                // A held scroll button goes on through onReenter while m_Scroll repeats.
                m_Scroll.press(*this, hit == K::scrollDown ? CScrollingEvent::forward : CScrollingEvent::backward);
                d->scrollButton(hit).setPressed(true, true);
                break;
            case K::list: {
                // rowAt can give -1, which clears the selection. Only the touched row's rect is
                // repainted.
                const int32_t row = d->rowAt(point);
                d->resultList().setSelectedRow(row);
                if (row >= 0) request_redraw(d->resultList().pageRowRect(row));
                break;
            }
            case K::buttonBar: d->itemBar().setPressed(d->itemBar().hitTest(point), false); break;
            default: break;
        }
        return true;
    }
    if (kind != 2) return false;
    // A press that hit nothing returned before capturing, so its release is ignored here.
    if (!frame->isCapturing()) return false;
    frame->releaseInput();
    const int32_t pressed = m_PressedPart;
    m_PressedPart = K::none;
    // The release pages once only when m_Scroll.release() returns true.
    const bool once = m_Scroll.release();
    // The pressed look and the list selection are cleared wherever the release lands.
    if (pressed == K::scrollUp || pressed == K::scrollDown) d->scrollButton(pressed).setPressed(false, true);
    if (pressed == K::buttonBar) d->itemBar().setPressed(-1, true);
    if (pressed == K::list) {
        const int32_t selected = d->resultList().selectedRow();
        d->resultList().setSelectedRow(-1);
        if (selected >= 0) request_redraw(d->resultList().pageRowRect(selected));
    }
    // A release outside the pressed area does nothing more than the reset above.
    if (hit != pressed) return true;
    switch (hit) {
        case K::scrollUp:
            if (once) {
                pageUp();
                repaintList();
            }
            break;
        case K::scrollDown:
            if (once) {
                pageDown();
                repaintList();
            }
            break;
        case K::list: {
            const int32_t row = d->rowAt(point);
            // hasRow rejects a row on a short last page that has no result behind it.
            if (row >= 0 && d->resultList().hasRow(row)) {
                CRefPtr<CAddrSrchSelectObjectEvent> select = select_object_event_instance();
                select->m_Index = row;
                postEvent(CRefPtr<CEvent>(select.get()));
                // The page is left for the chosen row, so no area is repainted.
                return true;
            }
            break;
        }
        case K::buttonBar:
            // Bar item 0 is Back, 1 unwinds to the root, and 3 posts the keyword-to-NN event. Any
            // other item does nothing.
            switch (d->itemBar().hitTest(point)) {
                case 0: postBack(*this); break;
                case 1: postUnwindRoot(CRefPtr<CEvent>()); break;
                case 3: postEvent(CRefPtr<CEvent>(new CAddrSrchKeywordToNNKeywordEvent)); break;
                default: break;
            }
            return true;
        default: break;
    }
    // What is left (a scroll step or a release on a list spot without a row) repaints the released
    // area.
    if (hit >= 0) request_redraw(d->area(hit));
    return true;
}

// --- the chosen result

CAddrSrchSelectObjectState::CAddrSrchSelectObjectState()
    : CAddrSrchSelectObjectState(CObjectSearchResults::instance()) {}

CAddrSrchSelectObjectState::CAddrSrchSelectObjectState(CObjectSearchResults& results) : m_Results(results) {}

S* CAddrSrchSelectObjectState::drawer() const { return queryAs<S>(getStateDrawer().get()); }

// Callers keep `entry` below result.entries.size(). The event takes the object id, that entry's id
// and a copy of the record.
void CAddrSrchSelectObjectState::postAddressesOf(const Object_search_group& result, size_t entry) {
    CRefPtr<CAddrSrchToAddressListEvent> to = to_address_list_event_instance();
    to->m_Object = result.id;
    to->m_TypeEntry = result.entries[entry].id;
    to->m_Record = result.record;
    postEvent(CRefPtr<CEvent>(to.get()));
}

void CAddrSrchSelectObjectState::enter(CRefPtr<CEvent>& event) {
    S* d = drawer();
    if (!d) return;
    CEvent* e = event.get();
    bool posted = false;
    // The index is kept even when item() gives null for it, so a later Back looks up the same row.
    if (auto* select = queryAs<CAddrSrchSelectObjectEvent>(e)) {
        m_ResultIndex = select->m_Index;
        if (const Object_search_group* r = m_Results.item(m_ResultIndex)) {
            // A category row goes to its objects and a row with exactly one entry goes to its
            // addresses, both without showing the grid. setShownResult still runs, so the drawer
            // holds the row when the user returns.
            if (r->categoryRow) {
                CRefPtr<CAddrSrchTagToAddressListEvent> tag = tag_to_address_list_event_instance();
                tag->m_Object = r->id;
                postEvent(CRefPtr<CEvent>(tag.get()));
                posted = true;
            } else if (r->entries.size() == 1) {
                postAddressesOf(*r, 0);
                posted = true;
            }
            d->setShownResult(r);
        }
    } else if (queryAs<CSettingsBackEvent>(e)) {
        // Back from a result this page passed on by itself: on to the list.
        const Object_search_group* r = m_Results.item(m_ResultIndex);
        // Back passes through when there are no results, or the kept row is a category or has
        // fewer than two entries.
        if (!m_Results.item(0) || (r && (r->categoryRow || r->entries.size() < 2))) {
            postEvent(event);
            posted = true;
        }
    }
    // A page that posted an event is being left, so it is not repainted.
    if (!posted) request_full_redraw();
    // Every entry starts the grid at its first cell.
    d->setFirstCell(0);
}

bool CAddrSrchSelectObjectState::onMouse(int32_t kind, CPointF point) {
    S* d = drawer();
    CRefPtr<CFrame> frame = getFrame();
    if (!d || !frame) return false;
    const int32_t hit = five_area_hit_test(*d, point);
    // Unlike the keyword page, scroll buttons do not repeat here: a press only shows the pressed
    // look, and paging happens on release.
    if (kind == 1) {
        m_PressedPart = hit;
        if (hit == S::none) return false;
        frame->captureInput();
        switch (hit) {
            case S::scrollUp:
            case S::scrollDown: d->scrollButton(hit).setPressed(true, true); break;
            case S::buttonBar: d->itemBar().setPressed(d->itemBar().hitTest(point), false); break;
            case S::grid: {
                const int32_t cell = d->cellAt(point);
                d->setSelectedCell(cell);
                if (cell >= 0) request_redraw(cell_rect(*d, cell));
                break;
            }
            default: break;
        }
        return true;
    }
    if (kind != 2) return false;
    if (!frame->isCapturing()) return false;
    frame->releaseInput();
    const int32_t pressed = m_PressedPart;
    m_PressedPart = S::none;
    if (pressed == S::scrollUp || pressed == S::scrollDown) d->scrollButton(pressed).setPressed(false, true);
    if (pressed == S::buttonBar) d->itemBar().setPressed(-1, true);
    // A release outside the pressed area drops any grid selection and repaints that cell.
    if (hit != pressed) {
        if (d->selectedCell() >= 0) request_redraw(cell_rect(*d, d->selectedCell()));
        d->setSelectedCell(-1);
        return true;
    }
    switch (hit) {
        case S::scrollUp:
            // The grid is clamped at its first cell: first cell 4 with a page of 6 cells gives
            // max(0, -2) = 0.
            d->setFirstCell(std::max(0, d->firstCell() - d->cellsPerPage()));
            request_redraw(d->area(S::grid));
            break;
        case S::scrollDown:
            d->nextPage();
            request_redraw(d->area(S::grid));
            break;
        case S::grid: {
            const Object_search_group* r = m_Results.item(m_ResultIndex);
            const int32_t cell = d->cellAt(point);
            if (cell >= 0) request_redraw(cell_rect(*d, cell));
            d->setSelectedCell(-1);
            // The cell is checked again against the row in m_Results, from which the event is
            // built.
            if (r && cell >= 0 && size_t(cell) < r->entries.size()) postAddressesOf(*r, size_t(cell));
            break;
        }
        case S::buttonBar:
            switch (d->itemBar().hitTest(point)) {
                // Item 0 is Back and item 1 unwinds to the root.
                case 0: postBack(*this); break;
                case 1: postUnwindRoot(CRefPtr<CEvent>()); break;
                default: break;
            }
            return true;
        default: break;
    }
    if (hit >= 0) request_redraw(d->area(hit));
    return true;
}

// --- nothing found

CAddrSrchNotFoundDrawer* CAddrSrchResNotFoundState::drawer() const {
    return queryAs<CAddrSrchNotFoundDrawer>(getStateDrawer().get());
}

bool CAddrSrchResNotFoundState::onMouse(int32_t kind, CPointF point) {
    CAddrSrchNotFoundDrawer* d = drawer();
    CRefPtr<CFrame> frame = getFrame();
    // Only the frame is required. Without a drawer, a tap still captures input and still goes
    // back.
    if (!frame) return false;
    if (kind == 1) {
        // The press is recorded against drawer areas 0 and 1. Only a press on the button bar shows
        // a pressed bar item.
        m_PressedPart = d ? button_pair_hit_test(d->area(0), d->area(1), point) : -1;
        frame->captureInput();
        if (d && m_PressedPart == CAddrSrchNotFoundDrawer::buttonBar)
            d->itemBar().setPressed(d->itemBar().hitTest(point), false);
        return true;
    }
    if (kind != 2 || !frame->isCapturing()) return false;
    frame->releaseInput();
    if (d) d->itemBar().setPressed(-1, true);
    m_PressedPart = -1;
    // Wherever the tap ends: back to the query, which can be edited.
    postBack(*this);
    return true;
}

}  // namespace zozodi
