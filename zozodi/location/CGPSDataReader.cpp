#include "zozodi/location/CGPSDataReader.h"

#include "navcore/global_object.h"
#include "platform/log.h"
#include "zozodi/framework/CNodePool.h"

namespace zozodi {

struct CGPSDataReader::ListenerNode {
    INMEAListener* listener = nullptr;
    bool owned = false;
    ListenerNode* next = nullptr;
    ListenerNode* poolLink = nullptr;
    void reset() { *this = ListenerNode(); }
};

namespace {

using ListenerPool = CNodePool<CGPSDataReader::ListenerNode, 5>;

// Lives as long as the process: a reader thread deletes itself after its
// owner saw it finish, and so may give its nodes back while the process is
// already running its exit handlers.
ListenerPool& gpsReaderListenerPool() {
    static ListenerPool* const pool = navcore::kept_global_object("pool.gps-data-reader.listeners", new ListenerPool);
    return *pool;
}
// Made before main, as every global object of the program.
[[maybe_unused]] const bool s_listenerPoolMade = (gpsReaderListenerPool(), true);

}  // namespace

CGPSDataReader::CGPSDataReader(CReaderPause::Hook pauseHook) : m_Pause(new CReaderPause(std::move(pauseHook))) {
    gpsReaderListenerPool();
}

namespace {

// Leaves the parser's listener slot if it is ours; a later reader thread
// may hold it by now.
void leaveParser(CNMEAparser& parser, INMEAListener* self) {
    INMEAListener* previous = parser.setListener(nullptr);
    if (previous != self) parser.setListener(previous);
}

}  // namespace

CGPSDataReader::~CGPSDataReader() {
    while (m_Listeners) {
        ListenerNode* next = m_Listeners->next;
        if (m_Listeners->owned) delete m_Listeners->listener;
        gpsReaderListenerPool().release(m_Listeners);
        m_Listeners = next;
    }
}

void CGPSDataReader::setParser(const CRefPtr<CNMEAparser>& parser) {
    if (isRunning()) return;
    if (m_Parser) leaveParser(*m_Parser, this);
    m_Parser = parser;
    if (m_Parser) m_Parser->setListener(this);
}

void CGPSDataReader::setReader(const CRefPtr<INMEAReader>& reader) {
    if (isRunning()) return;
    m_Reader = reader;
    if (m_Reader) m_Reader->setPause(m_Pause);
}

void CGPSDataReader::addListener(INMEAListener* listener, bool owned) {
    if (!listener || isRunning()) return;
    ListenerNode* node = gpsReaderListenerPool().allocate();
    node->listener = listener;
    node->owned = owned;
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    // Heard in the order added.
    if (m_Tail) {
        m_Tail->next = node;
    } else {
        m_Listeners = node;
    }
    m_Tail = node;
}

bool CGPSDataReader::isReaderThread() const {
    return m_ThreadId.load(std::memory_order_acquire) == std::this_thread::get_id();
}

int CGPSDataReader::run() {
    int result = 0;
    if (m_Parser && m_Reader) {
        m_ThreadId.store(std::this_thread::get_id(), std::memory_order_release);
        markRunning();  // a stop asked for before the thread got here still wins
        int emptyReads = 0;
        while (isRunning()) {
            const int n = m_Reader->readInto(*m_Parser);
            if (n < 0) {
                platform::log_printf("CGPSDataReader::run(): the reader ended");
                result = -1;
                break;
            }
            // Counted over the thread's life, not reset by reads that bring data.
            if (n == 0 && isRunning() && ++emptyReads % empty_reads_per_pause == 0) {
                m_Pause->wait(empty_read_pause_ms);
            }
        }
    }
    // Stopped from outside, the owner closes the reader once we are gone.
    if (m_Parser) leaveParser(*m_Parser, this);
    m_Running.store(false, std::memory_order_release);
    {
        std::lock_guard<std::mutex> guard(m_FinishLock);
        m_Finished = true;
    }
    m_FinishWake.notify_all();
    return result;
}

void CGPSDataReader::waitUntilFinished() {
    std::unique_lock<std::mutex> lock(m_FinishLock);
    m_FinishWake.wait(lock, [this] { return m_Finished || !m_Running.load(std::memory_order_acquire); });
}

void CGPSDataReader::requestStop() {
    clearRunning();
    m_Pause->interrupt();
    // Written before the thread started, never changed while it runs.
    if (m_Reader) m_Reader->interrupt();
}

CNMEAData CGPSDataReader::lastRecord() const {
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    return m_Last;
}

void CGPSDataReader::onNMEAData(const CNMEAData& data) {
    if (!isRunning()) return;
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_Last = data;
    for (ListenerNode* node = m_Listeners; node; node = node->next) node->listener->onNMEAData(data);
}

}  // namespace zozodi
