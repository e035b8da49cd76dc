// The route manager's work queue: run order, what a sent item aborts and
// supersedes, done events, failures inside items, and the listeners an
// item reports to.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "navcore/router/work_queue.h"

namespace {

using namespace navcore;

// Lines are appended under the mutex because items can run on a consumer thread while the test
// thread waits. Tests read lines without the lock, and only once no thread writes.
struct Log {
    std::vector<std::string> lines;
    std::mutex m;
    void add(const std::string& s) {
        std::lock_guard<std::mutex> g(m);
        lines.push_back(s);
    }
};

// Each event becomes one line headed by the listener's name, so sequences compare as strings. For
// example, a refusal with code 3 reads "l error 1 3 refused".
struct Recording_listener : Work_listener {
    Log& log;
    std::string name;
    Recording_listener(Log& l, std::string n) : log(l), name(std::move(n)) {}
    void started(int32_t kind) override { log.add(name + " started " + std::to_string(kind)); }
    void progress(int32_t kind, double total) override {
        log.add(name + " progress " + std::to_string(kind) + " " + std::to_string(total));
    }
    void finished(int32_t kind) override { log.add(name + " finished " + std::to_string(kind)); }
    void error(int32_t kind, int32_t code, const std::string& message) override {
        log.add(name + " error " + std::to_string(kind) + " " + std::to_string(code) + " " + message);
    }
};

// Each value chooses one path through should_run or handle below.
enum class Behaviour { run, refuse_silently, refuse_with_code, throw_std, throw_other, end_thread };

struct Fake_item : Work_item {
    Log& log;
    std::string name;
    int32_t prio, kind_;
    Behaviour behaviour;
    Fake_item(Log& l, std::string n, int32_t p, int32_t k = 1, Behaviour b = Behaviour::run)
        : log(l), name(std::move(n)), prio(p), kind_(k), behaviour(b) {}
    int32_t kind() const override { return kind_; }
    int32_t priority() const override { return prio; }
    // A silent refusal returns false without touching code or message, and the case table expects
    // no event for it.
    bool should_run(int32_t& code, std::string& message) override {
        if (behaviour == Behaviour::refuse_silently) return false;
        if (behaviour == Behaviour::refuse_with_code) {
            code = 3;
            message = "refused";
            return false;
        }
        return true;
    }
    // "run <name>" is logged before any throw, so the log shows handle was reached. throw_other
    // throws an int, which is not a std::exception. end_thread returns false, which the case table
    // expects step to pass on.
    bool handle(Work_queue&) override {
        log.add("run " + name);
        if (behaviour == Behaviour::throw_std) throw std::runtime_error("bad " + name);
        if (behaviour == Behaviour::throw_other) throw 42;
        return behaviour != Behaviour::end_thread;
    }
};

// The item is returned typed as Fake_item so tests keep it and check name and done() after the
// queue has let go.
Shared_ptr<Fake_item> item(Log& log, const std::string& name, int32_t priority, int32_t kind = 1,
                           Behaviour b = Behaviour::run) {
    return Shared_ptr<Fake_item>(new Fake_item(log, name, priority, kind, b));
}

// Steps until nothing is pending. Every step must return true, and the ASSERT returns from this
// function on the first false.
void run_all(Work_queue& q) {
    while (q.pending_count() > 0) ASSERT_TRUE(q.step(false));
}

TEST(Work_queue, RunOrderAndOutcomes) {
    Log log;
    Work_queue q;
    // Placed in the order three, one, two, one-b. The expected order runs the smaller priority
    // number first and equal numbers in the order placed.
    for (auto [name, p] : std::vector<std::pair<std::string, int32_t>>{{"three", 3}, {"one", 1}, {"two", 2}, {"one-b", 1}})
        q.place(item(log, name, p));
    run_all(q);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"run one", "run one-b", "run two", "run three"}));
    EXPECT_FALSE(q.has_pending());

    struct Case {
        const char* what;
        Behaviour b;
        bool step_result;
        std::vector<std::string> heard;
    } cases[] = {
        {"runs", Behaviour::run, true, {"l started 1", "run x", "l finished 1"}},
        {"refused with code 0: silent", Behaviour::refuse_silently, true, {}},
        {"refused with a code", Behaviour::refuse_with_code, true, {"l error 1 3 refused"}},
        {"a standard exception", Behaviour::throw_std, true, {"l started 1", "run x", "l error 1 1 bad x"}},
        {"another exception", Behaviour::throw_other, true, {"l started 1", "run x", "l error 1 1 exception"}},
        {"handle false ends the thread", Behaviour::end_thread, false, {"l started 1", "run x", "l finished 1"}},
    };
    // Each case gets a fresh queue. The listener and the item write to the same log, so "run x"
    // falls between the listener's events.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Log heard;
        Work_queue queue;
        queue.add_listener(Shared_ptr<Work_listener>(new Recording_listener(heard, "l")));
        auto x = item(heard, "x", 2, 1, c.b);
        queue.send(x);
        // The item is not done once sent, and it is done after its single step whether it ran, was
        // refused or threw.
        EXPECT_FALSE(x->done());
        EXPECT_EQ(queue.step(false), c.step_result);
        EXPECT_TRUE(x->done());
        EXPECT_EQ(heard.lines, c.heard);
        EXPECT_FALSE(queue.running());
    }
}

// What a sent item does to the running and the pending items.
TEST(Work_queue, SendAbortsAndSupersedes) {
    // The priorities follow the case names: 1 re-route, 2 new route, 3 removal, -1 stop item.
    struct Case {
        const char* what;
        int32_t running;  // 0: none
        std::vector<int32_t> pending;
        int32_t sent;
        bool abort;
        std::vector<std::string> run_order;  // by name "p<priority>#<index>", the sent item "sent"
        std::vector<std::string> dropped;
    } cases[] = {
        {"new route: aborts a running new route", 2, {}, 2, true, {"sent"}, {}},
        {"new route: aborts a running re-route", 1, {}, 2, true, {"sent"}, {}},
        {"new route: not a running removal", 3, {}, 2, false, {"sent"}, {}},
        {"new route: drops pending new routes and removals, a pending re-route first", 0, {2, 3, 1}, 2, false,
         {"p1#2", "sent"}, {"p2#0", "p3#1"}},
        {"removal: aborts whatever runs", 1, {}, 3, true, {"sent"}, {}},
        {"removal: a pending new route runs first", 2, {2, 3}, 3, true, {"p2#0", "sent"}, {"p3#1"}},
        {"re-route: aborts only a running re-route", 1, {}, 1, true, {"sent"}, {}},
        {"re-route: not a running new route", 2, {}, 1, false, {"sent"}, {}},
        {"re-route: drops only pending re-routes", 0, {2, 3, 1}, 1, false, {"sent", "p2#0", "p3#1"}, {"p1#2"}},
        {"stop item: drops everything and runs next", 2, {1, 2, 3}, -1, false, {"sent"}, {"p1#0", "p2#1", "p3#2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Log log;
        Work_queue q;
        std::vector<Shared_ptr<Fake_item>> pending;
        for (size_t i = 0; i < c.pending.size(); ++i)
            pending.push_back(item(log, "p" + std::to_string(c.pending[i]) + "#" + std::to_string(i), c.pending[i]));
        // The running item sends the rest from inside its handle.
        struct Sender : Fake_item {
            std::function<void()> on_run;
            using Fake_item::Fake_item;
            bool handle(Work_queue&) override {
                if (on_run) on_run();
                return true;
            }
        };
        auto sent = item(log, "sent", c.sent);
        auto place_and_send = [&](Work_queue& queue) {
            for (auto& p : pending) queue.place(p);
            queue.send(sent);
        };
        // The running item is placed and stepped. Inside its handle it places the pending items
        // and sends, so the send sees it running, and abort_requested then shows whether the send
        // aborted it.
        if (c.running) {
            Shared_ptr<Sender> r(new Sender(log, "running", c.running));
            r->on_run = [&] { place_and_send(q); };
            q.place(r);
            ASSERT_TRUE(q.step(false));
            EXPECT_EQ(r->abort_requested(), c.abort);
        } else {
            place_and_send(q);
        }
        // Before run_all, a pending item can only be done if the send dropped it.
        std::vector<std::string> dropped;
        for (auto& p : pending)
            if (p->done()) dropped.push_back(p->name);
        EXPECT_EQ(dropped, c.dropped);
        log.lines.clear();
        run_all(q);
        std::vector<std::string> order;
        // substr(4) strips "run ", leaving the name.
        for (const std::string& line : log.lines) order.push_back(line.substr(4));
        EXPECT_EQ(order, c.run_order);
        // By the end, every pending item is done, whether it ran or was dropped.
        for (auto& p : pending) EXPECT_TRUE(p->done()) << p->name;
        EXPECT_TRUE(sent->done());
    }
}

// After set_stopped, a sent item is done at once and never queued. The item sent before stays
// pending until drop_pending marks it done. The empty log shows neither item ran.
TEST(Work_queue, StoppedQueueDropsWithDoneEvents) {
    Log log;
    Work_queue q;
    auto pending = item(log, "pending", 2);
    q.send(pending);
    q.set_stopped();
    auto late = item(log, "late", 2);
    q.send(late);
    EXPECT_TRUE(late->done());
    EXPECT_EQ(q.pending_count(), 1u);
    q.drop_pending();
    EXPECT_TRUE(pending->done());
    EXPECT_TRUE(log.lines.empty());
}

// The listeners an item reports to are those it had, plus the queue's at send. Removing "before"
// afterwards still lets it hear, and "later" hears nothing. The names are sorted because the order
// among listeners is not checked.
TEST(Work_queue, ListenersAreCopiedAtSend) {
    Log log;
    Work_queue q;
    Shared_ptr<Work_listener> before(new Recording_listener(log, "before"));
    Shared_ptr<Work_listener> queue_listener(new Recording_listener(log, "queue"));
    Shared_ptr<Work_listener> later(new Recording_listener(log, "later"));
    Shared_ptr<Work_listener> own(new Recording_listener(log, "own"));
    q.add_listener(before);
    q.add_listener(queue_listener);
    auto x = item(log, "x", 2, 2);
    x->add_listener(own);
    q.send(x);
    q.add_listener(later);
    q.remove_listener(before);
    ASSERT_TRUE(q.step(false));
    std::vector<std::string> started;
    for (const std::string& line : log.lines)
        if (line.find("started") != std::string::npos) started.push_back(line.substr(0, line.find(' ')));
    std::sort(started.begin(), started.end());
    EXPECT_EQ(started, (std::vector<std::string>{"before", "own", "queue"}));
}

TEST(Work_queue, ProgressShares) {
    Log log;
    auto x = item(log, "x", 2, 1);
    x->add_listener(Shared_ptr<Work_listener>(new Recording_listener(log, "l")));
    x->notify_progress(1, 0.5);
    // Here 0.1 x 1.5 / 4 = 0.0375, so the listener hears 0.8375, reported under the item's kind 1.
    x->notify_progress_step(2, 1, 4, 0.5);  // 0.8 + 0.1 x 1.5 / 4
    x->notify_progress(4, 0.5);             // ignored
    x->notify_progress(-1, 0.5);            // ignored
    // Here 0.6 x 0.75 = 0.45, so the listener hears 0.65.
    x->notify_leg_progress(1, 1, 2, 0.5);   // 0.2 + 0.6 x 0.75
    EXPECT_EQ(log.lines, (std::vector<std::string>{"l progress 1 " + std::to_string(0.5),
                                                   "l progress 1 " + std::to_string(0.8 + 0.1 * 1.5 / 4),
                                                   "l progress 1 " + std::to_string(0.2 + 0.6 * 0.75)}));
}

// Four threads each send 200 items while one consumer steps. Sends can drop pending items, so each
// item must end done whether it ran or was dropped.
TEST(Work_queue, FourSendersWhileTheQueueRuns) {
    Log log;
    Work_queue q;
    std::atomic<bool> stop{false};
    std::thread consumer([&] {
        while (!stop.load()) q.step(false);
    });
    std::vector<std::thread> senders;
    std::vector<Shared_ptr<Fake_item>> all[4];
    for (int t = 0; t < 4; ++t)
        senders.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // Priorities cycle through 1 to 3, offset by thread. For example, t = 1 and i = 0
                // gives 2.
                auto x = item(log, "t", 1 + (i + t) % 3);
                all[t].push_back(x);
                q.send(x);
            }
        });
    for (auto& s : senders) s.join();
    while (q.pending_count() > 0 || q.running()) std::this_thread::yield();
    stop.store(true);
    consumer.join();
    for (auto& list : all)
        for (auto& x : list) EXPECT_TRUE(x->done());
}

}  // namespace
