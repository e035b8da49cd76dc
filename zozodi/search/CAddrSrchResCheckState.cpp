/*
 * Runs an address search off the main thread and turns its outcome into the page's next event.
 * enter clears the lists, starts the busy indicator, raises m_Serial and hands the text and its
 * kind to the worker. The worker's step copies the request under the lock, runs a keyword search
 * or a coordinate parse, stores the result under the lock and posts a done note through the shared
 * mailbox with that serial. onWorkerDone, on the done queue, acts only while the page is current
 * and the serial is the latest, takes the result and posts found, coordinate-found or not-found.
 */
#include "zozodi/search/CAddrSrchResCheckState.h"

#include "platform/log.h"
#include "zozodi/framework/CEventQueue.h"
#include "zozodi/search/AddressSearchEvents.h"
#include "zozodi/search/CAddrSrchResultTextDrawer.h"
#include "zozodi/search/CAddressList.h"
#include "zozodi/search/CCoordinateParser.h"
#include "zozodi/search/CObjectSearchResults.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CAddrSrchResCheckState, CFrameState, "zozodi.frame.state.addrsrch.result.check")

// --- the worker

CAddrSrchResCheckWorker::CAddrSrchResCheckWorker(std::shared_ptr<SearchWorkerMailbox> mailbox)
    : CSearchWorker("AddrSrchResCheckState"), m_Mailbox(std::move(mailbox)) {}

CAddrSrchResCheckWorker::~CAddrSrchResCheckWorker() = default;

// A request not yet picked up by step is overwritten, so only the latest counts; wake comes after
// the lock is released.
void CAddrSrchResCheckWorker::request(uint64_t serial, const CString& text, int32_t action) {
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Serial = serial;
        m_Text = text;
        m_Action = action;
    }
    wake();
}

// A stored result of another serial is left in place and an empty one returned; otherwise the
// result is moved out and an empty one stays.
CAddrSrchResCheckWorker::Result CAddrSrchResCheckWorker::take(uint64_t serial) {
    std::lock_guard<std::mutex> guard(m_Lock);
    if (m_Result.serial != serial) return Result();
    return std::exchange(m_Result, Result());
}

void CAddrSrchResCheckWorker::releaseCursors() {
    std::lock_guard<std::mutex> guard(m_Lock);
    // Only a held, not yet taken result has its cursor released.
    if (m_Result.results) m_Result.results->releaseCursor();
}

void CAddrSrchResCheckWorker::logWaiting() { platform::log_printf("CAddrSrchResCheckState::run(): step"); }

void CAddrSrchResCheckWorker::logExit() { platform::log_printf("CAddrSrchResCheckState::run(): timeout, exiting"); }

// The request is copied under the lock so the search runs without it while new requests arrive.
void CAddrSrchResCheckWorker::step() {
    uint64_t serial;
    CString text;
    int32_t action;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        serial = m_Serial;
        text = m_Text;
        action = m_Action;
    }
    platform::log_printf("CAddrSrchResCheckState::run(): m_Action %d", int(action));
    // The step count rises even for an action that yields no result.
    m_Steps.fetch_add(1);
    Result result;
    result.serial = serial;
    if (action == keyword)
        onKeyword(text, result);
    else if (action == coordinate)
        onCoordinate(text, result);
    else
        return;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        // The result is stored before the done note is posted, so take finds it.
        m_Result = std::move(result);
    }
    post_search_worker_done(m_Mailbox, serial);
}

void CAddrSrchResCheckWorker::onKeyword(const CString& text, Result& result) {
    platform::log_printf("CAddrSrchResCheckState::onKeyword(): %s", text.c_str());
    auto results = std::make_unique<CObjectSearchResults>();
    // The first rows are fetched here, so that the keyword page paints at
    // once.
    if (results->search(text, navcore::invalid_obj_id) && results->item(0)) {
        result.outcome = found;
        result.results = std::move(results);
    } else {
        result.outcome = notFound;
    }
}

void CAddrSrchResCheckWorker::onCoordinate(const CString& text, Result& result) {
    platform::log_printf("CAddrSrchResCheckState::onCoordinate(): %s", text.c_str());
    CCoordinateParser parser;
    parser.reset();
    float lat = 0, lon = 0;
    // Both the parse and the finish must succeed; otherwise the text is not found.
    if (parser.parse(text.c_str()) && parser.finish(lat, lon)) {
        result.outcome = coordinateFound;
        result.lat = lat;
        result.lon = lon;
    } else {
        result.outcome = notFound;
    }
}

// --- the page

CAddrSrchResCheckState::CAddrSrchResCheckState()
    : CAddrSrchResCheckState(mainEQ(), CObjectSearchResults::instance(), CAddressList::instance()) {}

// The mailbox's queue and page are set before the worker starts, so its first note has somewhere
// to go; a failed start is only logged.
CAddrSrchResCheckState::CAddrSrchResCheckState(CEventQueue& doneQueue, CObjectSearchResults& results,
                                               CAddressList& addresses)
    : m_Results(results), m_Addresses(addresses), m_Mailbox(std::make_shared<SearchWorkerMailbox>()) {
    m_Mailbox->queue = &doneQueue;
    m_Mailbox->page.store(this);
    install_search_worker_relay(doneQueue);
    m_Worker = CRefPtr<CAddrSrchResCheckWorker>(new CAddrSrchResCheckWorker(m_Mailbox));
    if (!m_Worker->start()) platform::log_printf("CAddrSrchResCheckState: no worker thread");
}

CAddrSrchResCheckState::~CAddrSrchResCheckState() {
    // A done event still queued finds no one.
    m_Mailbox->page.store(nullptr);
    // The worker is stopped and joined only after the page pointer is cleared.
    m_Worker->stopAndJoin();
}

CAddrSrchResultTextDrawer* CAddrSrchResCheckState::drawer() const {
    return queryAs<CAddrSrchResultTextDrawer>(getStateDrawer().get());
}

void CAddrSrchResCheckState::enter(CRefPtr<CEvent>& event) {
    // The page counts as current even when entered by another event, which starts no search.
    m_bCurrent = true;
    auto* request = queryAs<CAddrSrchRequestEvent>(event.get());
    if (!request) return;
    m_Addresses.clear();
    m_Results.reset();
    if (CAddrSrchResultTextDrawer* d = drawer()) d->startBusyTimer();
    // The new serial makes any earlier request's result count as stale.
    ++m_Serial;
    m_Worker->request(m_Serial, request->m_Text,
                      request->m_bCoordinate ? CAddrSrchResCheckWorker::coordinate : CAddrSrchResCheckWorker::keyword);
}

void CAddrSrchResCheckState::leave(CRefPtr<CEvent>&) {
    m_bCurrent = false;
    // The indicator's timer ends with the page; it starts again next time.
    if (CAddrSrchResultTextDrawer* d = drawer()) d->stopBusyTimer();
}

void CAddrSrchResCheckState::onWorkerDone(uint64_t serial) {
    // Left, or an older request's: the outcome is not this page's to show.
    if (!m_bCurrent || serial != m_Serial) return;
    CAddrSrchResCheckWorker::Result result = m_Worker->take(serial);
    switch (result.outcome) {
        case CAddrSrchResCheckWorker::found:
            // The found rows move into the program's results before the found event is posted.
            m_Results.adopt(*result.results);
            postEvent(CRefPtr<CEvent>(found_event_instance().get()));
            break;
        case CAddrSrchResCheckWorker::coordinateFound:
            postEvent(CRefPtr<CEvent>(new CAddrSrchCoordFoundEvent(result.lat, result.lon)));
            break;
        case CAddrSrchResCheckWorker::notFound:
            postEvent(CRefPtr<CEvent>(notfound_event_instance().get()));
            break;
        default: break;
    }
}

}  // namespace zozodi
