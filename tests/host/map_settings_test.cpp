#include "host/host_fixture.h"

namespace hosttest {
namespace {

TEST_F(HostTest, PerMapSettingsFollowTheActiveMap) {
    MapSettingsList list(*profile);
    list.load();

    // First start: one active record without a path or position.
    MapSettings* first = MapSettings::getActive(list);
    EXPECT_EQ(list.m_Count, 1);
    EXPECT_EQ(first->m_Active.get(), 1);
    EXPECT_TRUE(first->m_Path.get().empty());
    EXPECT_EQ(first->m_MapX.get(), MapSettings::kNoPosition);
    EXPECT_EQ(first->m_Rotation.get(), 1);
    EXPECT_EQ(MapSettings::getActive(list), first);

    // The first map takes it over.
    MapSettings* a = MapSettings::setActive(list, CString("maps/a.ndb"));
    EXPECT_EQ(a, first);
    EXPECT_EQ(list.m_Count, 1);
    a->m_MapX.set(100);
    a->m_MapY.set(200);

    struct Step {
        const char* path;
        int count;          // records afterwards
        bool isA;           // the active record is A's
    };
    const Step steps[] = {
        {"maps/b.ndb", 2, false},
        {"maps/a.ndb", 2, true},   // found again, with its position
        {"maps/a.ndb", 2, true},   // already active
        {"maps/A.ndb", 3, false},  // another letter case is another map
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.path);
        MapSettings* active = MapSettings::setActive(list, CString(s.path));
        EXPECT_EQ(list.m_Count, s.count);
        EXPECT_EQ(active, MapSettings::getActive(list));
        EXPECT_EQ(active->m_Path.get().str(), s.path);
        EXPECT_EQ(active == a, s.isA);
        int activeCount = 0;
        for (int i = 0; i < list.m_Count; ++i) activeCount += list.at(i)->m_Active.get();
        EXPECT_EQ(activeCount, 1);
        EXPECT_EQ(a->m_MapX.get(), 100);
        EXPECT_EQ(a->m_MapY.get(), 200);
    }
}

}  // namespace
}  // namespace hosttest
