#include "zozodi/location/TripStat.h"

#include <atomic>

#include "navcore/geo_math.h"
#include "navcore/global_object.h"
#include "platform/event.h"
#include "platform/log.h"
#include "platform/wait.h"
#include "zozodi/base/CThread.h"
#include "zozodi/framework/CNodePool.h"
#include "zozodi/location/CLocationManager.h"

namespace zozodi {

struct TripStat::ListenerNode {
    ITripStatListener* listener = nullptr;
    ListenerNode* next = nullptr;
    ListenerNode* poolLink = nullptr;
    void reset() {
        listener = nullptr;
        next = nullptr;
    }
};

namespace {

using CListNodePool = CNodePool<TripStat::ListenerNode, 5>;

CListNodePool& listenerPool() {
    static navcore::Global_object<CListNodePool> pool("pool.trip-stat.listeners");
    return *pool;
}
// Made before main, as every global object of the program.
[[maybe_unused]] const bool s_listenerPoolMade = (listenerPool(), true);

// The program's collector once made; cleared when it goes.
std::atomic<TripStat*> g_Instance{nullptr};
// Set by the exit step.
std::atomic<bool> g_ExitStepRan{false};

bool waitOnEvent(platform::Handle event, uint32_t ms) { return platform::wait_for(event, ms); }

}  // namespace

TripStat& TripStat::instance() {
    static TripStat stat(&CLocationManager::instance());
    // The collector counts itself, so that its worker thread, which holds a
    // counted reference while it runs, never frees a static object.
    static const bool counted = [] {
        stat.addRef();
        g_Instance.store(&stat, std::memory_order_release);
        // Made after the exit step: it never starts a worker.
        if (g_ExitStepRan.load(std::memory_order_acquire)) stat.shutdown();
        return true;
    }();
    (void)counted;
    return stat;
}

void TripStat::shutdownInstance() {
    g_ExitStepRan.store(true, std::memory_order_release);
    if (TripStat* stat = g_Instance.load(std::memory_order_acquire)) stat->shutdown();
}

TripStat::TripStat(CLocationManager* manager, Wait wait)
    : m_pManager(manager), m_Wait(wait ? std::move(wait) : Wait(&waitOnEvent)) {
    // The pool exists before the collector, so that it is still there when
    // a static collector goes at exit and returns its nodes.
    listenerPool();
    if (m_pManager) m_pManager->addListener(this);
}

TripStat::~TripStat() {
    // No fix comes in any more, then the worker ends before anything it
    // reads goes.
    if (m_pManager) m_pManager->removeListener(this);
    shutdown();
    TripStat* self = this;
    g_Instance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    navcore::Mutex_guard guard(m_Lock);
    while (m_Listeners) {
        ListenerNode* next = m_Listeners->next;
        listenerPool().release(m_Listeners);
        m_Listeners = next;
    }
}

void TripStat::addListener(ITripStatListener* listener) {
    navcore::Mutex_guard guard(m_Lock);
    ListenerNode* node = listenerPool().allocate();
    node->listener = listener;
    node->next = m_Listeners;
    m_Listeners = node;
}

void TripStat::removeListener(ITripStatListener* listener) {
    navcore::Mutex_guard guard(m_Lock);
    for (ListenerNode** link = &m_Listeners; *link; link = &(*link)->next) {
        if ((*link)->listener != listener) continue;
        ListenerNode* node = *link;
        *link = node->next;
        listenerPool().release(node);
        return;
    }
}

void TripStat::reset(bool notify) {
    navcore::Mutex_guard guard(m_Lock);
    m_bResetRequested = true;
    m_Record.distance = 0;
    m_Record.time = 0;
    if (notify) notifyLocked();
}

TripStatRecord TripStat::record() const {
    navcore::Mutex_guard guard(m_Lock);
    return m_Record;
}

bool TripStat::isWorkerRunning() const {
    navcore::Mutex_guard guard(m_Lock);
    return m_bRunning;
}

void TripStat::notifyLocked() {
    for (ListenerNode* node = m_Listeners; node; node = node->next) node->listener->onTripStat(m_Record);
}

void TripStat::onLocation(const CLocationFix& fix) {
    if (!(fix.horizontalAccuracy > 0)) return;
    // The delivery thread never waits here: a busy collector misses a fix.
    navcore::Unique_lock lock(m_Lock, std::try_to_lock);
    if (!lock) return;
    if (m_bShutDown) return;
    m_LastTick = fix.receiveTick;
    if (fix.speed * 3.6 > moving_speed_kmh) m_MovingFix = fix;
    if (!m_bRunning || m_bResetRequested) {
        m_Record.startTime = fix.fixTime;
        m_PreviousFix = fix;
        m_MovingFix = fix;
        m_PreviousTick = fix.receiveTick;
        m_Record.distance = 0;
        m_Record.time = 0;
        m_bResetRequested = false;
    }
    if (!m_bRunning) {
        if (!m_WakeEvent) m_WakeEvent = CWinHandle::createEvent(false, false);
        m_bRunning = true;
        // Kept, not self-deleting: the exit waits for the thread to end.
        m_pThread = CThread::create(this, CString("TripStat"), false, 0, 0);
        if (!m_pThread) {
            m_bRunning = false;
            return;
        }
    }
    m_bFixPending = true;
    platform::event_set(m_WakeEvent->handle());
}

int TripStat::run() {
    const platform::Handle wake = m_WakeEvent->handle();
    for (;;) {
        const bool signalled = m_Wait(wake, wake_timeout_ms);
        navcore::Mutex_guard guard(m_Lock);
        if (!m_bRunning) break;
        if (!m_bFixPending) continue;
        const double step = navcore::great_circle_distance(m_PreviousFix.longitude, m_PreviousFix.latitude,
                                                           m_MovingFix.longitude, m_MovingFix.latitude);
        if (step <= max_step_m) m_Record.distance += step;
        m_PreviousFix = m_MovingFix;
        const int64_t ticks = static_cast<int64_t>(static_cast<uint64_t>(m_LastTick) - static_cast<uint64_t>(m_PreviousTick));
        const double dt = static_cast<double>(ticks) * 0.001;
        // A wake-up by time-out means the fix waited: its gap is not known.
        if (signalled && dt >= 0 && dt <= max_gap_s) m_Record.time += dt;
        m_PreviousTick = m_LastTick;
        notifyLocked();
        m_bFixPending = false;
    }
    return 0;
}

void TripStat::shutdown() {
    CThread* thread = nullptr;
    {
        navcore::Mutex_guard guard(m_Lock);
        if (m_bShutDown) return;
        m_bShutDown = true;
        m_bRunning = false;
        std::swap(thread, m_pThread);
        if (m_WakeEvent) platform::event_set(m_WakeEvent->handle());
    }
    if (thread && CThread::Destroy(thread, false, platform::infinite) != 0)
        platform::log_printf("TripStat::shutdown(): the worker did not end");
}

}  // namespace zozodi
