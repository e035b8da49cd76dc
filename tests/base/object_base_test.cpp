// Counted objects and counted references.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "zozodi/base/CObjectBase.h"
#include "zozodi/base/CRefPtr.h"

namespace {

using namespace zozodi;

// The virtual base lets CRefPtr<Counted> and CRefPtr<Derived> share the one count in CObjectBase.
// destroyed_ counts destructor runs.
class Counted : public virtual CObjectBase {
public:
    explicit Counted(std::atomic<int>& destroyed) : destroyed_(destroyed) {}
    ~Counted() override { ++destroyed_; }

private:
    std::atomic<int>& destroyed_;
};

class Derived : public Counted {
public:
    using Counted::Counted;
};

TEST(CRefPtr, SelfAssignmentOfTheOnlyReferenceKeepsTheObject) {
    std::atomic<int> destroyed{0};
    CRefPtr<Counted> ref(new Counted(destroyed));
    EXPECT_EQ(ref->refCount(), 1);
    CRefPtr<Counted>& same = ref;
    // Assigning through an alias, resetting to the held pointer and assigning the raw pointer must
    // each leave the count at 1. If a reference were released before it was added, the object
    // would be destroyed here.
    ref = same;
    ref.reset(ref.get());
    ref = ref.get();
    EXPECT_EQ(destroyed.load(), 0);
    EXPECT_EQ(ref->refCount(), 1);
    ref.reset();
    EXPECT_EQ(destroyed.load(), 1);
    EXPECT_TRUE(ref.isNull());
}

TEST(CRefPtr, CopiesMovesAndUpcastsCountOnce) {
    std::atomic<int> destroyed{0};
    CRefPtr<Derived> d(new Derived(destroyed));
    CRefPtr<Counted> base(d);
    CRefPtr<Counted> copy = base;
    // d, base and copy each hold one reference.
    EXPECT_EQ(d->refCount(), 3);
    CRefPtr<Counted> moved(std::move(copy));
    EXPECT_TRUE(copy.isNull());
    EXPECT_EQ(d->refCount(), 3);
    // Move-assigning over base drops base's old reference and takes over moved's, so the count
    // falls from 3 to 2.
    base = std::move(moved);
    EXPECT_EQ(d->refCount(), 2);
    d.reset();
    base.reset();
    EXPECT_EQ(destroyed.load(), 1);
}

TEST(CObjectBase, ConcurrentReleaseDestroysExactlyOnce) {
    for (int round = 0; round < 50; ++round) {
        std::atomic<int> destroyed{0};
        auto* object = new Counted(destroyed);
        const int threads = 4, refsEach = 100;
        // An object made with plain new starts at zero. The 400 addRefs matched by 400 releases
        // spread over four threads therefore reach zero exactly once per round.
        for (int i = 0; i < threads * refsEach; ++i) object->addRef();
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([object] {
                for (int i = 0; i < refsEach; ++i) object->release();
            });
        for (auto& t : pool) t.join();
        ASSERT_EQ(destroyed.load(), 1);
    }
}

TEST(CObjectBase, CopiedObjectStartsUncounted) {
    std::atomic<int> destroyed{0};
    CRefPtr<Counted> a(new Counted(destroyed));
    // Copy-constructing must not copy the source's count. The copy lives on the stack with count
    // 0, so no CRefPtr ever releases it.
    Counted copy(*a);
    EXPECT_EQ(copy.refCount(), 0);
}

}  // namespace
