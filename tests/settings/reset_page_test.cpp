// The reset page: it asks the apply page for the confirmation; confirmed,
// settings.db goes and no later save brings one back before the restart;
// cancelled, nothing changes.
#include <gtest/gtest.h>

#include <filesystem>

#include "settings/page_machine.h"
#include "support/log_capture.h"
#include "zozodi/settings/CResetSettingsState.h"
#include "zozodi/settings/SettingsEvents.h"

namespace settingstest {
namespace {

class ResetPage : public PageMachineTest {
protected:
    void SetUp() override {
        PageMachineTest::SetUp();
        settings->setVolume(100);
        ASSERT_TRUE(profile->saveAll());
        page = new CResetSettingsState();
        build(page, nullptr, {&CResetSettingsEvent::classInfo()});
        asks->listenTo(root->queue(), {&CSettingsApplyEvent::classInfo()});
    }
    // The confirmation the page asks for.
    CSettingsApplyEvent::Callback ask() {
        post(CRefPtr<CEvent>(new CResetSettingsEvent()));
        // What the page posted.
        root->queue().dispatch();
        EXPECT_EQ(asks->events.size(), 1u);
        if (asks->events.size() != 1) return {};
        auto* apply = queryAs<CSettingsApplyEvent>(asks->events[0].get());
        CSettingsApplyEvent::Callback callback = apply->m_Callback;
        asks->take();
        return callback;
    }
    std::filesystem::path file() const { return folder.path() / "settings.db"; }

    CResetSettingsState* page = nullptr;
    CRefPtr<EventRecorder> asks{new EventRecorder()};
};

TEST_F(ResetPage, CancelledChangesNothing) {
    CSettingsApplyEvent::Callback answer = ask();
    ASSERT_TRUE(answer);
    answer(0);
    EXPECT_EQ(reset_settings_confirmed(0), 0);
    EXPECT_TRUE(std::filesystem::exists(file()));
    MainSettings reread(*profile);
    EXPECT_EQ(reread.getVolume(), 100);
    EXPECT_FALSE(profile->isReset());
}

TEST_F(ResetPage, ConfirmedDeletesTheStoreAndNoLaterSaveWritesOne) {
    CSettingsApplyEvent::Callback answer = ask();
    ASSERT_TRUE(answer);
    navtest::LogCapture log;
    answer(1);
    EXPECT_FALSE(std::filesystem::exists(file()));
    // What the running program still does until it ends: a change, the
    // autosave asked for again, the save at exit.
    settings->setVolume(20);
    profile->setAutosavePeriod(0.001f);
    EXPECT_EQ(profile->autosave(), nullptr) << "no autosave after a reset";
    settings->save();
    EXPECT_TRUE(profile->saveAll()) << "nothing failed: nothing is to be saved";
    EXPECT_TRUE(profile->saveAll());
    EXPECT_FALSE(std::filesystem::exists(file()));
    int resetLines = 0;
    for (const std::string& line : log.lines())
        if (line.find("the settings were reset") != std::string::npos) ++resetLines;
    EXPECT_EQ(resetLines, 1) << "told once";
}

}  // namespace
}  // namespace settingstest
