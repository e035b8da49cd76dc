/*
 * Fills the two address pages' list off the main thread and takes the result back on it. The
 * worker builds a fresh CAddressList per request and posts the request's serial through the shared
 * mailbox. onWorkerDone accepts that serial only while the page is current and only if it matches
 * the page's latest entry; it then adopts the list into the program's list and calls finishFill.
 * enter shows the busy panel and starts its timer before asking for a fill, and finishFill clears
 * the panel again or, on the found page, chooses a lone address at once. The mouse handler records
 * the part pressed and acts on release only when the release falls in that same part. The two
 * subclasses differ in which events fill, how the sort cell is labelled and what choosing an
 * address posts.
 */
#include "zozodi/search/CAddrSrchAddressListStates.h"

#include <algorithm>

#include "platform/log.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CEventQueue.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/search/AddressSearchEvents.h"
#include "zozodi/search/CAddrSrchAddressListDrawer.h"
#include "zozodi/search/CAddressList.h"
#include "zozodi/search/CHierItemList.h"
#include "zozodi/search/CObjectSearchResults.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CAddrSrchAddressFound, CFrameState, "zozodi.frame.state.addrsrch.found")
ZOZODI_REGISTER_CLASS(CAddrSrchNNKeywordFound, CFrameState, "zozodi.frame.state.addrsrch.result.nn_found")

namespace {

using A = CAddrSrchAddressListDrawer;
using W = CAddressListWorker;

// The stores a page uses when none are passed in: the main queue and the program's single address,
// result and house lists.
CAddrSrchAddressListState::Stores programStores() {
    CAddrSrchAddressListState::Stores s;
    s.doneQueue = &mainEQ();
    s.addresses = &CAddressList::instance();
    s.results = &CObjectSearchResults::instance();
    s.houses = &CHierItemList::instance();
    return s;
}

}  // namespace

void fill_showonmap_event(CAddrSrchShowOnMapEvent& event, const Hier_search_item& item) { event.m_Item = item; }

void fill_houses_on_map_event(CHousesOnMapEvent& event, const Hier_search_head& house) { event.m_House = house; }

// --- the worker

CAddressListWorker::CAddressListWorker(const char* threadName, std::shared_ptr<SearchWorkerMailbox> mailbox)
    : CSearchWorker(threadName), m_Mailbox(std::move(mailbox)) {}

CAddressListWorker::~CAddressListWorker() = default;

// Only the latest request is kept: a request not yet stepped is overwritten, and the worker is
// woken after the lock is dropped.
void CAddressListWorker::request(Request request) {
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Request = std::move(request);
    }
    wake();
}

// A serial other than the stored one yields an empty Result, so a late result of an older fill is
// never taken. A match moves the result out, so a second take for the same serial gets nothing.
CAddressListWorker::Result CAddressListWorker::take(uint64_t serial) {
    std::lock_guard<std::mutex> guard(m_Lock);
    if (m_Result.serial != serial) return Result();
    return std::exchange(m_Result, Result());
}

// Releases only the list that has been filled but not yet taken.
void CAddressListWorker::releaseCursors() {
    std::lock_guard<std::mutex> guard(m_Lock);
    if (m_Result.list) m_Result.list->releaseSource();
}

void CAddressListWorker::step() {
    // The request is copied under the lock and the fill runs without it, so a request arriving
    // meanwhile replaces m_Request without disturbing this fill.
    Request r;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        r = m_Request;
    }
    m_Steps.fetch_add(1);
    auto list = std::make_unique<CAddressList>();
    switch (r.fill) {
        case addressesOf: list->startNamed(r.object, r.typeEntry, r.record); break;
        case category: list->fillFromCategory(r.object); break;
        case objectText: list->fillFromObjectText(r.text); break;
        default: break;
    }
    platform::log_printf("%s: filled %d items", threadName().c_str(), int(list->m_Items.size()));
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        // The result carries the serial of the request it filled, not the latest one; take
        // compares against it.
        m_Result.serial = r.serial;
        m_Result.list = std::move(list);
    }
    post_search_worker_done(m_Mailbox, r.serial);
}

// --- both pages

CAddrSrchAddressListState::CAddrSrchAddressListState(const char* threadName, Stores stores)
    : m_Addresses(*stores.addresses),
      m_Results(*stores.results),
      m_Houses(*stores.houses),
      m_Mailbox(std::make_shared<SearchWorkerMailbox>()) {
    // The mailbox holds the done queue and this page, and the worker shares it.
    m_Mailbox->queue = stores.doneQueue;
    m_Mailbox->page.store(this);
    install_search_worker_relay(*stores.doneQueue);
    m_Worker = CRefPtr<CAddressListWorker>(new CAddressListWorker(threadName, m_Mailbox));
    if (!m_Worker->start()) platform::log_printf("%s: no worker thread", threadName);
}

CAddrSrchAddressListState::~CAddrSrchAddressListState() {
    // The mailbox, which the worker also holds, stops pointing at this page before the worker is
    // stopped and joined.
    m_Mailbox->page.store(nullptr);
    m_Worker->stopAndJoin();
}

A* CAddrSrchAddressListState::drawer() const { return queryAs<A>(getStateDrawer().get()); }

void CAddrSrchAddressListState::repaintListAndHeader() const {
    if (const A* d = drawer()) {
        request_redraw(d->area(A::list));
        request_redraw(d->area(A::header));
    }
}

void CAddrSrchAddressListState::enter(CRefPtr<CEvent>& event) {
    m_bCurrent = true;
    const bool back = queryAs<CSettingsBackEvent>(event.get()) != nullptr;
    // Back to a page that would show a single address: passed through.
    if (back && m_Addresses.m_Items.size() < 2) {
        postEvent(event);
        return;
    }
    A* d = drawer();
    if (!d) return;
    // A back entry keeps the row the user left; a new entry starts at row 0.
    if (!back) d->resultList().setFirstRow(0);
    // The indicator is reset only when not already busy, so re-entering during a fill keeps it
    // turning from where it is.
    if (!d->isBusy()) d->resetBusyIndicator();
    d->setBusy(true);
    d->startBusyTimer();
    // A back entry never refills: a default Request is noFill.
    W::Request request = back ? W::Request() : fillFor(event.get());
    if (request.fill == W::noFill) {
        // Nothing to fill: the list held is shown again.
        finishFill(W::noFill);
        return;
    }
    // For example, an entry at serial 3 followed by a leave raises the serial to 4, and the done
    // for 3 is then ignored by onWorkerDone.
    request.serial = ++m_Serial;
    m_PendingFill = request.fill;
    m_Worker->request(std::move(request));
}

void CAddrSrchAddressListState::leave(CRefPtr<CEvent>&) {
    m_bCurrent = false;
    // A fill still running is dropped when it ends.
    ++m_Serial;
    if (A* d = drawer()) d->stopBusyTimer();
}

void CAddrSrchAddressListState::onWorkerDone(uint64_t serial) {
    if (!m_bCurrent || serial != m_Serial) return;
    W::Result result = m_Worker->take(serial);
    // Empty when a newer fill's result has replaced this one.
    if (!result.list) return;
    m_Addresses.adopt(*result.list);
    // The fill kind is that of the latest request, the one whose serial matched.
    finishFill(m_PendingFill);
}

void CAddrSrchAddressListState::finishFill(W::Fill fill) {
    A* d = drawer();
    if (!d) return;
    // showList restarts at the first item, so the row in view before it is put back afterwards.
    const int32_t firstRow = d->resultList().firstRow();
    d->showList(m_Addresses);
    d->resultList().setFirstRow(firstRow);
    labelList(fill);
    // A single address is chosen at once; the busy panel stays meanwhile.
    if (fill != W::noFill && m_Addresses.item(0) && !m_Addresses.item(1) && queryAs<CAddrSrchAddressFound>(this)) {
        d->stopBusyTimer();
        choose(*m_Addresses.item(0));
        return;
    }
    d->setBusy(false);
    d->stopBusyTimer();
    request_full_redraw();
}

void CAddrSrchAddressListState::pageUp() {
    if (A* d = drawer()) {
        CAddressResultList& list = d->resultList();
        // Clamped at the top: firstRow 2 with 3 rows a page gives 0.
        list.setFirstRow(std::max(0, list.firstRow() - list.rowCount()));
    }
}

void CAddrSrchAddressListState::pageDown() {
    if (A* d = drawer()) d->nextPage();
}

void CAddrSrchAddressListState::onReenter(CRefPtr<CEvent>& event) {
    int32_t direction = 0;
    // Returns false unless the scroll repeat fires, and reports its direction.
    if (!m_Scroll.repeat(*this, event.get(), direction)) return;
    if (direction == CScrollingEvent::forward)
        pageDown();
    else
        pageUp();
    repaintListAndHeader();
}

bool CAddrSrchAddressListState::onMouse(int32_t kind, CPointF point) {
    A* d = drawer();
    CRefPtr<CFrame> frame = getFrame();
    if (!d || !frame) return false;
    const int32_t hit = d->partAt(point);
    // Kind 1 is handled as a press and kind 2 as a release; any other kind returns false.
    if (kind == 1) {
        m_PressedPart = hit;
        if (hit == A::none) return false;
        // Input is captured so the release reaches this page even when it falls outside every
        // area.
        frame->captureInput();
        switch (hit) {
            case A::scrollUp:
            case A::scrollDown:
                m_Scroll.press(*this, hit == A::scrollDown ? CScrollingEvent::forward : CScrollingEvent::backward);
                d->scrollButton(hit).setPressed(true, true);
                break;
            case A::list: {
                const int32_t row = d->rowAt(point);
                d->resultList().setSelectedRow(row);
                // Only the pressed row's rectangle is repainted.
                if (row >= 0) request_redraw(d->resultList().pageRowRect(row));
                break;
            }
            case A::buttonBar: d->itemBar().setPressed(d->itemBar().hitTest(point), false); break;
            default: break;
        }
        return true;
    }
    if (kind != 2) return false;
    // A release without a preceding captured press is ignored.
    if (!frame->isCapturing()) return false;
    frame->releaseInput();
    const int32_t pressed = m_PressedPart;
    m_PressedPart = A::none;
    // A release pages only when `once` is set; otherwise paging is left to the repeats.
    const bool once = m_Scroll.release();
    if (pressed == A::scrollUp || pressed == A::scrollDown) d->scrollButton(pressed).setPressed(false, true);
    if (pressed == A::list) {
        const int32_t selected = d->resultList().selectedRow();
        d->resultList().setSelectedRow(-1);
        if (selected >= 0) request_redraw(d->resultList().pageRowRect(selected));
    }
    // The cell is read at the release point before the bar's pressed highlight is cleared.
    const int cell = pressed == A::buttonBar ? d->itemBar().hitTest(point) : -1;
    if (pressed == A::buttonBar) d->itemBar().setPressed(-1, true);
    // A release outside the pressed part only undoes the press state.
    if (hit != pressed) return true;
    // While the list fills, only the bar answers.
    if (d->isBusy() && hit != A::buttonBar) return true;
    switch (hit) {
        case A::scrollUp:
        case A::scrollDown:
            if (once) {
                if (hit == A::scrollDown)
                    pageDown();
                else
                    pageUp();
                repaintListAndHeader();
            }
            break;
        case A::list: {
            const int32_t row = d->rowAt(point);
            // rowAt can return a row past the list's end on the last page, so hasRow checks that
            // it exists.
            if (row >= 0 && d->resultList().hasRow(row))
                if (Hier_search_item* item = m_Addresses.item(row)) choose(*item);
            break;
        }
        case A::buttonBar:
            switch (cell) {
                // Cell 0 is Back, cell 1 goes to the map, cell 3 is the sort switch; cell 2 does
                // nothing.
                case 0: postEvent(CRefPtr<CEvent>(new CSettingsBackEvent)); break;
                case 1: postUnwindRoot(CRefPtr<CEvent>()); break;
                case 3: onSortCell(); break;
                default: break;
            }
            return true;
        default: break;
    }
    if (hit >= 0) request_redraw(d->area(hit));
    return true;
}

// --- the addresses of a chosen result

CAddrSrchAddressFound::CAddrSrchAddressFound() : CAddrSrchAddressFound(programStores()) {}

CAddrSrchAddressFound::CAddrSrchAddressFound(Stores stores)
    : CAddrSrchAddressListState("CAddrSrchAddressFound", stores) {}

// An event of any other kind returns noFill, which keeps the list held.
W::Request CAddrSrchAddressFound::fillFor(CEvent* event) {
    W::Request r;
    if (auto* to = queryAs<CAddrSrchToAddressListEvent>(event)) {
        r.fill = W::addressesOf;
        r.object = to->m_Object;
        r.typeEntry = to->m_TypeEntry;
        r.record = to->m_Record;
    } else if (auto* tag = queryAs<CAddrSrchTagToAddressListEvent>(event)) {
        r.fill = W::category;
        r.object = tag->m_Object;
    } else if (queryAs<CAddrSrchKeywordToNNKeywordEvent>(event)) {
        r.fill = W::objectText;
        r.text = m_Results.text();
    }
    return r;
}

// The objects flag chooses the header's wording, and the sort switch mode is set per fill before
// its caption is shown.
void CAddrSrchAddressFound::labelList(W::Fill fill) {
    A* d = drawer();
    switch (fill) {
        case W::addressesOf:
            d->setObjects(false);
            m_Sort.setMode(CSortModeSwitch::byName);
            break;
        case W::category:
            d->setObjects(true);
            m_Sort.setMode(CSortModeSwitch::none);
            break;
        case W::objectText:
            d->setObjects(true);
            m_Sort.setMode(CSortModeSwitch::byName);
            break;
        default: break;
    }
    d->setSortCaption(m_Sort.caption());
}

void CAddrSrchAddressFound::onSortCell() {
    A* d = drawer();
    // press returns the mode now applied; any mode other than distance or name leaves the order as
    // it is.
    const CSortModeSwitch::Mode applied = m_Sort.press();
    if (applied == CSortModeSwitch::byDistance)
        m_Addresses.sortByDistance();
    else if (applied == CSortModeSwitch::byName)
        m_Addresses.sortByName();
    d->setSortCaption(m_Sort.caption());
    // A re-sorted list is shown again from its first row.
    d->resultList().setFirstRow(0);
    request_redraw(d->itemBar().cellRect(3));
    repaintListAndHeader();
}

void CAddrSrchAddressFound::choose(const Hier_search_item& item) {
    // A street found with house numbers: its houses of that number.
    if (!item.record.house_numbers.empty() &&
        m_Houses.search(CString(item.record.house_keyword.c_str()), item.id) && m_Houses.item(0)) {
        if (!m_Houses.item(1)) {
            CRefPtr<CHousesOnMapEvent> house = houses_on_map_event_instance();
            fill_houses_on_map_event(*house, *m_Houses.item(0));
            house->m_Street = item.id;
            postEvent(CRefPtr<CEvent>(house.get()));
        } else {
            CRefPtr<CHousesRequestEvent> request = houses_request_event_instance();
            request->m_Street = item.id;
            request->m_Text = CString(item.record.house_keyword.c_str());
            postEvent(CRefPtr<CEvent>(request.get()));
        }
        return;
    }
    CRefPtr<CAddrSrchShowOnMapEvent> show = showonmap_event_instance();
    fill_showonmap_event(*show, item);
    postEvent(CRefPtr<CEvent>(show.get()));
}

// --- the keyword results by distance

CAddrSrchNNKeywordFound::CAddrSrchNNKeywordFound() : CAddrSrchNNKeywordFound(programStores()) {}

CAddrSrchNNKeywordFound::CAddrSrchNNKeywordFound(Stores stores)
    : CAddrSrchAddressListState("CAddrSrchNNKeywordFound", stores) {}

// Only the keyword event fills; any other entry keeps the list.
W::Request CAddrSrchNNKeywordFound::fillFor(CEvent* event) {
    W::Request r;
    if (queryAs<CAddrSrchKeywordToNNKeywordEvent>(event)) {
        r.fill = W::objectText;
        r.text = m_Results.text();
    }
    return r;
}

void CAddrSrchNNKeywordFound::labelList(W::Fill fill) {
    A* d = drawer();
    if (fill == W::objectText) d->setObjects(true);
    // The caption here is fixed and does not follow a sort mode.
    d->setSortCaption(CString("T_ID_SORT_ALPHABET"));
}

void CAddrSrchNNKeywordFound::onSortCell() {
    A* d = drawer();
    d->resultList().setFirstRow(0);
    request_redraw(d->itemBar().cellRect(3));
    // Nothing is sorted here: the cell posts a found event and leaves the rest to the page that
    // takes it.
    postEvent(CRefPtr<CEvent>(found_event_instance().get()));
}

void CAddrSrchNNKeywordFound::choose(const Hier_search_item& item) {
    CRefPtr<CAddrSrchShowOnMapEvent> show = showonmap_event_instance();
    fill_showonmap_event(*show, item);
    postEvent(CRefPtr<CEvent>(show.get()));
}

}  // namespace zozodi
