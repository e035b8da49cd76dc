// The traffic settings screen's classes under their keys.
#include <gtest/gtest.h>

#include "zozodi/framework/CFrame.h"
#include "zozodi/framework/CDrawer.h"
#include "zozodi/online/JamSettingsEvents.h"

namespace {

using namespace zozodi;

// Each key must resolve to a registry record, and building by that key must give an object whose
// class is exactly that record and which derives from the listed base.
TEST(JamSettingsClasses, RegisteredUnderTheirKeys) {
    const struct {
        const char* key;
        const CClassInfo* base;
    } cases[] = {
        {"zozodi.root.jam_settings", &CRootFrame::classInfo()},
        {"zozodi.drawer.jamsettings.main", &CDrawer::classInfo()},
        {"zozodi.event.settings.jams", &CEvent::classInfo()},
        {"zozodi.event.settings.jams.update", &CEvent::classInfo()},
        {"zozodi.event.settings.jams.light.update", &CEvent::classInfo()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const CClassInfo* record = findClass(c.key);
        ASSERT_NE(record, nullptr);
        // BuildByName makes a fresh object from the key alone, so a class registered under one key
        // but built as another fails the class check below.
        CRefPtr<CObject> made(BuildByName(c.key));
        ASSERT_TRUE(made);
        EXPECT_EQ(made->getClass(), record);
        EXPECT_NE(made->queryClass(c.base), nullptr);
        // Only the three event keys reach this check; the root and the drawer do not cast to
        // CEvent.
        if (auto* event = queryAs<CEvent>(made.get())) EXPECT_TRUE(event->isStateMachineEvent());
    }
}

// shared() must hand back the same instance on every call; setting one flag and then calling
// clearFlags must leave all three change flags summing to zero.
TEST(JamSettingsClasses, OneSharedUpdateEvent) {
    CJamSettingsUpdateEvent& shared = CJamSettingsUpdateEvent::shared();
    EXPECT_EQ(&shared, &CJamSettingsUpdateEvent::shared());
    EXPECT_TRUE(shared.isStateMachineEvent());
    shared.periodChanged = 1;
    shared.clearFlags();
    EXPECT_EQ(shared.regionChanged + shared.freeJamsChanged + shared.periodChanged, 0);
}

}  // namespace
