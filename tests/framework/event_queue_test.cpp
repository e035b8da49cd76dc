// Event queues: delivery order, the handled bit, delays, handler changes
// during delivery, posting from other threads.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "zozodi/framework/CEventQueue.h"

namespace {

using namespace zozodi;

class CPing : public CEvent {
    ZOZODI_CLASS(CPing)
public:
    int m_Id = 0;
};
class CPingChild : public CPing {
    ZOZODI_CLASS(CPingChild)
};
class CPong : public CEvent {
    ZOZODI_CLASS(CPong)
};

}  // namespace

ZOZODI_REGISTER_CLASS(CPing, CEvent, "zozodi.test.event.ping")
ZOZODI_REGISTER_CLASS(CPingChild, CPing, "zozodi.test.event.ping.child")
ZOZODI_REGISTER_CLASS(CPong, CEvent, "zozodi.test.event.pong")

namespace {

using Log = std::vector<std::string>;

// Records "<name>:<event id>" and runs an optional action.
class CRecorder : public CEventHandler {
public:
    CRecorder(std::string name, Log& log) : m_Name(std::move(name)), m_Log(log) {}
    void handle(CRefPtr<CEvent>& event) override {
        CPing* ping = queryAs<CPing>(event.get());
        m_Log.push_back(m_Name + ":" + std::to_string(ping ? ping->m_Id : -1));
        if (action) action(event);
    }
    std::function<void(CRefPtr<CEvent>&)> action;

private:
    std::string m_Name;
    Log& m_Log;
};

const CClassInfo* const ping[] = {&CPing::classInfo()};
const CClassInfo* const pong[] = {&CPong::classInfo()};

CRefPtr<CEvent> makePing(int id) {
    auto* e = new CPing;
    e->m_Id = id;
    return CRefPtr<CEvent>(e);
}

int64_t g_now = 5000;
int64_t fakeClock() { return g_now; }

// Trace: ping 1 reaches a, b and c; for ping 2, b marks the event handled, so c is skipped. The
// pong has no handler for its class, so it logs nothing.
TEST(CEventQueue, DeliversInPostingOrderToHandlersInInstallOrderUntilHandled) {
    Log log;
    CEventQueue queue;
    CRefPtr<CRecorder> a(new CRecorder("a", log)), b(new CRecorder("b", log)), c(new CRecorder("c", log));
    // The install order a, b, c is the order in which each event reaches the handlers.
    for (auto* h : {&a, &b, &c}) queue.installHandler(*h, 1, ping);
    b->action = [](CRefPtr<CEvent>& e) {
        if (queryAs<CPing>(e.get())->m_Id == 2) e->setHandled();
    };
    queue.post(makePing(1));
    queue.post(makePing(2));
    queue.post(CRefPtr<CEvent>(new CPong));  // no handlers: dropped
    queue.dispatch();
    EXPECT_EQ(log, (Log{"a:1", "b:1", "c:1", "a:2", "b:2"}));
}

TEST(CEventQueue, InstallIsIdempotentAndUninstallRemovesClassesLeftEmpty) {
    Log log;
    CEventQueue queue;
    CRefPtr<CRecorder> a(new CRecorder("a", log)), b(new CRecorder("b", log)), c(new CRecorder("c", log));
    queue.installHandler(a, 1, ping);
    queue.installHandler(b, 1, ping);
    queue.installHandler(c, 1, ping);
    // Again as the first, a middle and the last handler: each stays once.
    for (auto* h : {&a, &b, &c}) queue.installHandler(*h, 1, ping);
    queue.post(makePing(1));
    queue.dispatch();
    EXPECT_EQ(log, (Log{"a:1", "b:1", "c:1"}));

    const CClassInfo* both[] = {&CPing::classInfo(), &CPong::classInfo()};
    // a now also covers pong, which adds a second class; uninstalling a from every class leaves
    // pong empty, so it is dropped and the count goes down to 1.
    queue.installHandler(a, 2, both);
    EXPECT_EQ(queue.classCount(), 2);
    queue.uninstallHandler(a, 0, nullptr);  // from every class
    EXPECT_EQ(queue.classCount(), 1);
    queue.uninstallHandler(b, 1, ping);
    queue.uninstallHandler(c, 1, ping);
    queue.uninstallHandler(c, 1, pong);  // not installed: ignored
    EXPECT_EQ(queue.classCount(), 0);
    // The count is back to the test's own reference, so the queue dropped a on uninstall.
    EXPECT_EQ(a->refCount(), 1);  // the queue let go
    queue.installHandler(b, 1, ping);
    EXPECT_EQ(queue.classCount(), 1);
}

// CPingChild derives from CPing, yet the handler installed for CPing hears nothing of it.
TEST(CEventQueue, EventsGoOnlyToHandlersOfTheirExactClass) {
    Log log;
    CEventQueue queue;
    CRefPtr<CRecorder> parent(new CRecorder("parent", log));
    queue.installHandler(parent, 1, ping);
    auto* child = new CPingChild;
    child->m_Id = 7;
    queue.post(CRefPtr<CEvent>(child));
    queue.dispatch();
    EXPECT_TRUE(log.empty());
}

TEST(CEventQueue, EventsPostedDuringDispatchWaitForTheNextCall) {
    Log log;
    CEventQueue queue;
    CRefPtr<CRecorder> a(new CRecorder("a", log));
    a->action = [&](CRefPtr<CEvent>& e) {
        // The post happens in the middle of dispatch, so the first call delivers only ping 1 and
        // ping 2 waits for the next call.
        if (queryAs<CPing>(e.get())->m_Id == 1) queue.post(makePing(2));
    };
    queue.installHandler(a, 1, ping);
    queue.post(makePing(1));
    queue.dispatch();
    EXPECT_EQ(log, (Log{"a:1"}));
    queue.dispatch();
    EXPECT_EQ(log, (Log{"a:1", "a:2"}));
}

TEST(CEventQueue, DelayedEventsWaitForTheirTime) {
    Log log;
    CEventQueue queue(fakeClock);
    CRefPtr<CRecorder> a(new CRecorder("a", log));
    queue.installHandler(a, 1, ping);
    g_now = 5000;
    // Stamped at 5000 with 1000, the event is due at 6000: it is held at 5999 and delivered at
    // exactly 6000.
    queue.postDelayed(makePing(1), 1000);
    CRefPtr<CEvent> unstamped = makePing(2);
    // The delay is set on the event but it goes through post, not postDelayed, and it is delivered
    // by the first dispatch.
    unstamped->m_Delay = 1000;  // a delay without a stamp: due at once
    queue.post(unstamped);
    queue.dispatch();
    EXPECT_EQ(log, (Log{"a:2"}));
    g_now = 5999;
    queue.dispatch();
    EXPECT_EQ(log, (Log{"a:2"}));
    g_now = 6000;
    queue.dispatch();
    EXPECT_EQ(log, (Log{"a:2", "a:1"}));
}

TEST(CEventQueue, HandlerMayUninstallItselfAndInstallAnotherDuringDelivery) {
    Log log;
    CEventQueue queue;
    CRefPtr<CRecorder> a(new CRecorder("a", log)), b(new CRecorder("b", log)), c(new CRecorder("c", log));
    CRefPtr<CRecorder> d(new CRecorder("d", log)), late(new CRecorder("late", log));
    queue.installHandler(a, 1, ping);
    queue.installHandler(b, 1, ping);
    queue.installHandler(c, 1, ping);
    queue.installHandler(d, 1, ping);
    CRecorder* self = b.get();
    // The lambda captures a raw pointer instead of the CRefPtr b, because b is reset below and the
    // queue then holds the only reference.
    b->action = [&, self](CRefPtr<CEvent>&) {
        // b goes, takes c with it, and brings in `late`; the recycled node of
        // c may become late's node, which must not derail the walk.
        queue.uninstallHandler(CRefPtr<CEventHandler>(self), 1, ping);
        queue.uninstallHandler(c, 1, ping);
        queue.installHandler(late, 1, ping);
    };
    b.reset();  // the queue holds the only reference to b now
    queue.post(makePing(1));
    queue.post(makePing(2));
    queue.dispatch();
    // Trace: for ping 1, b removes itself and c and adds late at the end, and the walk goes on to
    // d and late; ping 2 reaches a, d and late.
    EXPECT_EQ(log, (Log{"a:1", "b:1", "d:1", "late:1", "a:2", "d:2", "late:2"}));
}

class CPinger : public CEventHandler {
public:
    // handle runs only inside dispatch on the test's own thread, so the poster threads never touch
    // m_Count.
    void handle(CRefPtr<CEvent>&) override { ++m_Count; }
    int m_Count = 0;
};

TEST(CEventQueue, AnyThreadMayPostWhileTheOwnerDispatches) {
    CEventQueue queue;
    CRefPtr<CPinger> counter(new CPinger);
    queue.installHandler(counter, 1, ping);
    const int threads = 4, each = 200;
    std::vector<std::thread> posters;
    for (int t = 0; t < threads; ++t)
        posters.emplace_back([&] {
            for (int i = 0; i < each; ++i) queue.post(makePing(i));
        });
    // Four threads each post 200 pings while the owner dispatches 50 rounds; after join, one last
    // dispatch delivers what is left, 800 in all.
    for (int rounds = 0; rounds < 50; ++rounds) queue.dispatch();
    for (auto& t : posters) t.join();
    queue.dispatch();
    EXPECT_EQ(counter->m_Count, threads * each);
}

TEST(CEventQueue, DestroyingAQueueReleasesQueuedEventsAndHandlers) {
    Log log;
    CRefPtr<CRecorder> a(new CRecorder("a", log));
    CRefPtr<CEvent> e = makePing(1);
    {
        CEventQueue queue;
        queue.installHandler(a, 1, ping);
        queue.post(e);
        // Each count is 2: the test's own reference and the one held by the queue.
        EXPECT_EQ(e->refCount(), 2);
        EXPECT_EQ(a->refCount(), 2);
    }
    // Destroying the queue drops its references, so the undelivered event and the handler are back
    // to 1.
    EXPECT_EQ(e->refCount(), 1);
    EXPECT_EQ(a->refCount(), 1);
}

}  // namespace
