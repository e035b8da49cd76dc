/*
 * Tests navcore's Shared_ptr and Weak_ptr: use counts across copies, moves and resets, and one
 * destruction when the last owner goes. The control block outlives the object for as long as weak
 * observers remain. Failed checks throw navcore::E_assertion_failed with the failed condition in
 * the message, and building an owner from an expired observer throws bad_weak_ptr. Tracked counts
 * its destructor runs through a pointer and marks itself dead, so the race test can spot a locked
 * object that was already destroyed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "navcore/shared_ptr.h"

namespace {

using navcore::Shared_ptr;
using navcore::Weak_ptr;

struct Tracked {
    explicit Tracked(int* deaths, int value = 7) : deaths(deaths), value(value) {}
    virtual ~Tracked() {
        ++*deaths;
        alive = false;
    }
    int* deaths;
    int value;
    bool alive = true;
};

struct Derived : Tracked {
    using Tracked::Tracked;
};

TEST(SharedPtr, CountsCopiesAndDisposesOnLastOwner) {
    int deaths = 0;
    {
        Shared_ptr<Tracked> a(new Tracked(&deaths));
        EXPECT_EQ(a.use_count(), 1);
        Shared_ptr<Tracked> b = a;
        EXPECT_EQ(a.use_count(), 2);
        Shared_ptr<Tracked> c = std::move(b);
        EXPECT_FALSE(b);
        // A moved-from pointer owns nothing and reports a use_count of 0.
        EXPECT_EQ(b.use_count(), 0);
        EXPECT_EQ(c.use_count(), 2);
        EXPECT_EQ(c->value, 7);
        a.reset();
        EXPECT_EQ(deaths, 0);
        // After a is reset, c is the only owner and the object is still alive.
        EXPECT_TRUE(c.unique());
    }
    EXPECT_EQ(deaths, 1);
}

TEST(SharedPtr, WeakObserverOutlivesObjectButNotBlock) {
    int deaths = 0;
    Weak_ptr<Tracked> w;
    {
        Shared_ptr<Tracked> s(new Tracked(&deaths));
        w = s;
        Weak_ptr<Tracked> w2 = w;
        // Weak observers add nothing to use_count.
        EXPECT_EQ(w.use_count(), 1);
        Shared_ptr<Tracked> locked = w2.lock();
        EXPECT_EQ(locked.get(), s.get());
        EXPECT_EQ(s.use_count(), 2);
    }
    EXPECT_EQ(deaths, 1);  // object gone while the block lives on for w
    EXPECT_TRUE(w.expired());
    EXPECT_FALSE(w.lock());
    // Building an owner from an expired or empty Weak_ptr throws, whereas lock() returns null.
    EXPECT_THROW(Shared_ptr<Tracked>{w}, navcore::detail::bad_weak_ptr);
    EXPECT_THROW(Shared_ptr<Tracked>{Weak_ptr<Tracked>()}, navcore::detail::bad_weak_ptr);
    w.reset();  // frees the block (the leak checker notices if it did not)
}

TEST(SharedPtr, ResetAndDereferenceChecks) {
    int deaths = 0;
    Tracked* raw = new Tracked(&deaths);
    Shared_ptr<Tracked> s(raw);
    try {
        // Resetting to the pointer already owned trips the assertion and must leave the object
        // alive, so deaths stays 0.
        s.reset(raw);
        FAIL() << "no exception";
    } catch (const navcore::E_assertion_failed& e) {
        EXPECT_NE(std::string(e.what()).find("Assertion \"p == 0 || p != px\" failed"), std::string::npos);
    }
    EXPECT_EQ(deaths, 0);

    // Resetting to a null object releases the old one and leaves an owner of
    // nothing with a block of its own.
    Shared_ptr<Tracked> other = s;
    s.reset(static_cast<Tracked*>(nullptr));
    // Both report 1: other now owns the object alone, and s holds a new block with nothing in it.
    EXPECT_EQ(s.use_count(), 1);
    EXPECT_EQ(other.use_count(), 1);
    EXPECT_FALSE(s);
    try {
        (void)s->value;
        FAIL() << "no exception";
    } catch (const navcore::E_assertion_failed& e) {
        EXPECT_NE(std::string(e.what()).find("Assertion \"px != 0\" failed"), std::string::npos);
    }
    EXPECT_THROW((void)*Shared_ptr<Tracked>(), navcore::E_assertion_failed);
}

TEST(SharedPtr, ConversionsCastsAndDestroyRange) {
    int deaths = 0;
    Shared_ptr<Derived> d(new Derived(&deaths, 3));
    Shared_ptr<Tracked> base = d;
    Weak_ptr<Tracked> wb = Weak_ptr<Derived>(d);
    EXPECT_EQ(wb.lock().get(), base.get());
    EXPECT_EQ(navcore::static_pointer_cast<Derived>(base), d);
    EXPECT_EQ(navcore::dynamic_pointer_cast<Derived>(base).use_count(), 3);  // d, base and the result itself
    // owner_equal compares ownership, so a Derived owner and a Tracked observer of the same object
    // match.
    EXPECT_TRUE(d.owner_equal(wb));

    alignas(Shared_ptr<Tracked>) unsigned char storage[3 * sizeof(Shared_ptr<Tracked>)];
    auto* array = reinterpret_cast<Shared_ptr<Tracked>*>(storage);
    // Three copies are placement-new'd into raw storage, raising base's count from 2 to 5.
    for (int i = 0; i < 3; ++i) new (array + i) Shared_ptr<Tracked>(base);
    EXPECT_EQ(base.use_count(), 5);
    // destroy_range runs each destructor without freeing the storage, taking the count back to 2.
    Shared_ptr<Tracked>::destroy_range(array, array + 3);
    EXPECT_EQ(base.use_count(), 2);
    d.reset();
    base.reset();
    EXPECT_EQ(deaths, 1);
}

// One thread upgrades a weak observer while another drops the last owner:
// every upgrade either fails or yields a live object, and the object dies
// exactly once.
TEST(SharedPtr, LockRacesLastRelease) {
    constexpr int rounds = 2000;
    for (int round = 0; round < rounds; ++round) {
        int deaths = 0;
        // The owner lives on the heap so that delete drops the last strong reference at a chosen
        // moment while the locker loops.
        auto* owner = new Shared_ptr<Tracked>(new Tracked(&deaths));
        Weak_ptr<Tracked> weak = *owner;
        std::atomic<bool> go{false};
        bool saw_dead = false;
        std::thread locker([&] {
            // Spins until the main thread is about to drop the owner, so that the locking and the
            // release overlap.
            while (!go.load(std::memory_order_acquire)) {
            }
            for (;;) {
                Shared_ptr<Tracked> s = weak.lock();
                if (!s) break;
                // A locked object must never be one whose destructor has already run.
                if (!s->alive) saw_dead = true;
            }
        });
        go.store(true, std::memory_order_release);
        delete owner;
        locker.join();
        ASSERT_FALSE(saw_dead) << "round " << round;
        ASSERT_EQ(deaths, 1) << "round " << round;
    }
}

}  // namespace
