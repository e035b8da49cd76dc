// Class records, the registry, creation by name and class tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "zozodi/framework/CClassInfo.h"
#include "zozodi/framework/CEvent.h"
#include "zozodi/framework/CFSM.h"
#include "zozodi/framework/CInputEvents.h"
#include "zozodi/framework/CObject.h"

namespace {

using namespace zozodi;

// A small tree: shape (abstract) <- circle <- ring, shape <- polygon (abstract) <- square.
class CShape : public virtual CObject {
    // Registered as abstract, so it has no factory: building it by name gives null, and
    // creatable-only listings skip it.
    ZOZODI_CLASS(CShape)
};
class CCircle : public CShape {
    ZOZODI_CLASS(CCircle)
public:
    ~CCircle() override { ++destroyed; }
    // Counts destructions of circles and rings, so tests can see when an object really is
    // destroyed.
    static inline int destroyed = 0;
};
class CRing : public CCircle {
    ZOZODI_CLASS(CRing)
};
class CPolygon : public CShape {
    ZOZODI_CLASS(CPolygon)
};
class CSquare : public CPolygon {
    ZOZODI_CLASS(CSquare)
};

}  // namespace

ZOZODI_REGISTER_ABSTRACT_CLASS(CShape, CObject, "zozodi.test.shape")
ZOZODI_REGISTER_CLASS(CCircle, CShape, "zozodi.test.shape.circle")
ZOZODI_REGISTER_CLASS(CRing, CCircle, "zozodi.test.shape.circle.ring")
ZOZODI_REGISTER_ABSTRACT_CLASS(CPolygon, CShape, "zozodi.test.shape.polygon")
ZOZODI_REGISTER_CLASS(CSquare, CPolygon, "zozodi.test.shape.polygon.square")

namespace {

// Factory for records that are only registered and looked up, never built.
CObject* noFactory() { return nullptr; }

std::vector<std::string> names(const CClassRegistry& r) {
    std::vector<std::string> out;
    // Names in the registry's index order.
    for (int i = 0; i < r.count(); ++i) out.push_back(r.at(i)->name);
    return out;
}

TEST(ClassRegistry, KeepsNamesInDescendingOrderWithoutDuplicatesAndGrowsBySixteen) {
    CClassRegistry registry;
    CClassInfo a("zozodi.test.order.a", noFactory, nullptr, nullptr);
    CClassInfo c("zozodi.test.order.c", noFactory, nullptr, nullptr);
    CClassInfo b("zozodi.test.order.b", noFactory, nullptr, nullptr);
    CClassInfo b2("zozodi.test.order.b", noFactory, nullptr, nullptr);
    for (const CClassInfo* r : {&a, &c, &b}) EXPECT_TRUE(registry.add(r));
    // b2 has a name that is already held, so add returns false.
    EXPECT_FALSE(registry.add(&b2));
    // Stored in descending name order whatever the order of adding, so a, c, b comes out as c, b,
    // a.
    EXPECT_EQ(names(registry), (std::vector<std::string>{"zozodi.test.order.c", "zozodi.test.order.b",
                                                         "zozodi.test.order.a"}));
    EXPECT_EQ(registry.find("zozodi.test.order.b"), &b);
    EXPECT_EQ(registry.at(1), &b);
    EXPECT_FALSE(registry.remove(&b2));  // the record that stayed out removes nothing
    EXPECT_EQ(registry.find("zozodi.test.order.b"), &b);

    EXPECT_EQ(registry.capacity(), 16);
    std::vector<std::string> keys;
    for (int i = 0; i < 14; ++i) keys.push_back("zozodi.test.grow." + std::to_string(100 + i));
    std::vector<std::unique_ptr<CClassInfo>> more;
    for (const auto& k : keys) {
        more.push_back(std::make_unique<CClassInfo>(k.c_str(), noFactory, nullptr, nullptr));
        registry.add(more.back().get());
    }
    EXPECT_EQ(registry.count(), 17);
    // 3 + 14 = 17 records pass the capacity of 16, which grows by 16 to 32.
    EXPECT_EQ(registry.capacity(), 32);
    const auto all = names(registry);
    // Read in reverse, the names are ascending, which checks the descending order across the
    // growth.
    EXPECT_TRUE(std::is_sorted(all.rbegin(), all.rend()));
    for (const auto& r : more) EXPECT_TRUE(registry.remove(r.get()));
    EXPECT_EQ(registry.count(), 3);
    EXPECT_EQ(registry.capacity(), 32);  // never shrinks
}

TEST(ClassRegistry, RecordsRegisterThemselvesAndTheFirstOfANameWins) {
    const CClassInfo* circle = &CCircle::classInfo();
    {
        // Its name is already taken by CCircle's record, so it stays out of the global registry.
        CClassInfo impostor("zozodi.test.shape.circle", noFactory, nullptr, nullptr);
        EXPECT_EQ(findClass("zozodi.test.shape.circle"), circle);
        // With a null parent the record counts no parents; with a parent given, it counts one.
        EXPECT_EQ(impostor.parentCount, 0);
    }
    // Destroying the impostor must not unregister the real record.
    EXPECT_EQ(findClass("zozodi.test.shape.circle"), circle);
    {
        CClassInfo late("zozodi.test.late", noFactory, nullptr, &CObject::classInfo());
        EXPECT_EQ(findClass("zozodi.test.late"), &late);
        EXPECT_EQ(late.parentCount, 1);
    }
    // Destroying the record removed its name from the registry.
    EXPECT_EQ(findClass("zozodi.test.late"), nullptr);
}

TEST(ClassRegistry, BuildsByNameAndByRecordAndGivesNullOtherwise) {
    CObject* ring = BuildByName("zozodi.test.shape.circle.ring");
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->getClass(), &CRing::classInfo());
    // BuildByName hands back an object with a count of 0, so it is freed here by destroyInstance
    // through its class record.
    EXPECT_EQ(ring->refCount(), 0);
    const int before = CCircle::destroyed;
    destroyInstance(ring->getClass(), ring);
    // A ring is a circle, so destroying it runs ~CCircle and bumps the counter.
    EXPECT_EQ(CCircle::destroyed, before + 1);

    CObject* square = CSquare::classInfo().createInstance();
    ASSERT_NE(square, nullptr);
    destroyInstance(&CSquare::classInfo(), square);
    // Passing a null object is allowed.
    destroyInstance(&CSquare::classInfo(), nullptr);

    const char* nulls[] = {nullptr, "zozodi.test.shape", "zozodi.event", "zozodi.test.nowhere", ""};
    // Each of these names gives null, the null pointer included.
    for (const char* name : nulls) EXPECT_EQ(BuildByName(name), nullptr) << (name ? name : "null");
    EXPECT_EQ(findClass(nullptr), nullptr);
}

TEST(ClassRegistry, ClassTestsWalkTheParentChain) {
    CRefPtr<CRing> ring(queryAs<CRing>(BuildByName("zozodi.test.shape.circle.ring")));
    ASSERT_TRUE(ring);
    EXPECT_TRUE(isKindOf(ring.get(), &CCircle::classInfo()));
    EXPECT_TRUE(isKindOf(ring.get(), &CObject::classInfo()));
    EXPECT_FALSE(isKindOf(ring.get(), &CSquare::classInfo()));
    // A null class or a null object is never matched.
    EXPECT_FALSE(isKindOf(ring.get(), nullptr));
    EXPECT_FALSE(isKindOf(nullptr, &CObject::classInfo()));

    CRefPtr<CEvent> mouse(new CMouseEvent);
    EXPECT_TRUE(isKindOf(mouse.get(), &CObject::classInfo()));

    // A class counts as derived from itself.
    EXPECT_TRUE(isDerivedFrom(&CRing::classInfo(), &CRing::classInfo()));
    EXPECT_TRUE(isDerivedFrom(&CRing::classInfo(), &CShape::classInfo()));
    EXPECT_FALSE(isDerivedFrom(&CShape::classInfo(), &CRing::classInfo()));
    EXPECT_FALSE(isDerivedFrom(&CRing::classInfo(), nullptr));
}

std::vector<std::string> listed(const CClassInfo* base, bool creatableOnly, bool allDescendants) {
    CClassList list;
    listDerived(list, base, creatableOnly, allDescendants);
    std::vector<std::string> out;
    // Walks the list from its current entry until current() is null.
    for (; list.current(); list.next()) out.push_back(list.current()->name);
    return out;
}

TEST(ClassRegistry, ListsDerivedClassesInRegistryOrder) {
    using V = std::vector<std::string>;
    const CClassInfo* shape = &CShape::classInfo();
    // Only direct children are listed unless allDescendants is set. Polygon comes before circle
    // because the registry order is descending by name.
    EXPECT_EQ(listed(shape, false, false), (V{"zozodi.test.shape.polygon", "zozodi.test.shape.circle"}));
    // creatableOnly drops the abstract polygon.
    EXPECT_EQ(listed(shape, true, false), (V{"zozodi.test.shape.circle"}));
    EXPECT_EQ(listed(shape, false, true), (V{"zozodi.test.shape.polygon.square", "zozodi.test.shape.polygon",
                                            "zozodi.test.shape.circle.ring", "zozodi.test.shape.circle"}));
    EXPECT_EQ(listed(shape, true, true), (V{"zozodi.test.shape.polygon.square", "zozodi.test.shape.circle.ring",
                                           "zozodi.test.shape.circle"}));
    const V objects = listed(&CObject::classInfo(), false, false);
    EXPECT_NE(std::find(objects.begin(), objects.end(), "zozodi.test.shape"), objects.end());
    EXPECT_EQ(std::find(objects.begin(), objects.end(), "zozodi.object"), objects.end());
    // A null base lists nothing.
    EXPECT_EQ(listed(nullptr, false, true), V{});
}

TEST(ClassRegistry, CastingAssignmentCountsTheNewObjectFirst) {
    CRefPtr<CCircle> circle(new CCircle);
    CRefPtr<CShape> shape;
    assignCast(shape, circle);
    EXPECT_EQ(shape.get(), static_cast<CShape*>(circle.get()));
    // The cast shares the circle, so there are now two counted references.
    EXPECT_EQ(circle->refCount(), 2);

    CRefPtr<CSquare> square;
    assignCast(square, circle);
    // A circle is not a square, so the cast leaves null; casting a null pointer does the same.
    EXPECT_FALSE(square);
    assignCast(square, CRefPtr<CShape>());
    EXPECT_FALSE(square);

    // The only reference cast onto itself keeps the object.
    const int before = CCircle::destroyed;
    circle.reset();
    CRefPtr<CCircle> back;
    assignCast(back, shape);
    shape.reset();
    // Trace: back holds the only reference, a count of 1. Counting the new object first takes it
    // to 2 before the old reference is released, bringing it back to 1. Releasing first would take
    // it to 0 and destroy the circle.
    assignCast(back, back);
    EXPECT_EQ(CCircle::destroyed, before);
    EXPECT_EQ(back->refCount(), 1);
}

}  // namespace
