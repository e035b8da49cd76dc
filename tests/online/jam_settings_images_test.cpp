// The traffic settings page painted through the RGB565 graph context and
// compared with references kept in tests/online/reference
// (NAV_UPDATE_REFERENCE=1 rewrites them): idle on its first opening, with
// data, and while downloading with the light's sector drawn.
#include <gtest/gtest.h>

#include "graphics/support/test_surfaces.h"
#include "online/jam_page_machine.h"
#include "zozodi/graphics/CFontEngine.h"

namespace jampage {
namespace {

using namespace graphtest;

class JamPageImages : public JamPageMachineTest {
protected:
    // 320 x 240 pixels at 96 dpi: the frame is 84.67 x 63.5 mm.
    RgbaImage paintPage() {
        Surface565 s(320, 240);
        fillBackground(*s.gc, 0.93f, 0.93f, 0.93f);
        s.gc->setClipRect({0, 0, 84.67f, 63.5f});
        root->draw(*s.gc, {0, 0, 84.67f, 63.5f});
        return s.image();
    }
    void buildPage() {
        CFontEngine::setFontFile(CFontEngine::kDefaultFontFile);
        install(makeService(true));
        root.reset(new CRootFrame(&testClock));
        root->setRect({0, 0, 84.67f, 63.5f});
        assignCast(fsm, createFSM(findClass("zozodi.fsm.jam_settings")));
        root->setFSM(CRefPtr<CFrameFSM>(fsm.get()));
        page = queryAs<CJamSettingsMainState>(fsm->currentFrameState());
        drawer = queryAs<CJamSettingsMainDrawer>(page->getStateDrawer().get());
        activate();
    }
};

TEST_F(JamPageImages, IdleOnTheFirstOpening) {
    buildPage();
    EXPECT_TRUE(matchesReference("jam_settings_idle", paintPage(), 32, 0.01));
}

TEST_F(JamPageImages, WithDataSevenPointsYellow) {
    buildPage();
    paintPage();
    drawer->m_HasData = true;
    drawer->m_State = CMainJamTransfer::kDataReceived;
    drawer->m_Status = 0;
    drawer->m_LightColor = 2;
    drawer->m_Points = 7;
    drawer->m_DataTime = 1700000000;
    drawer->setKilobytes(12288, 1536);
    EXPECT_TRUE(matchesReference("jam_settings_data", paintPage(), 32, 0.01));
}

TEST_F(JamPageImages, DownloadingWithTheSector) {
    buildPage();
    paintPage();
    drawer->m_State = CMainJamTransfer::kDownloading;
    drawer->m_Status = 0;
    drawer->m_Animating = true;
    drawer->m_LightPhase = true;
    drawer->m_Angle = 1.0f;
    drawer->setKilobytes(4096, 2048);
    EXPECT_TRUE(matchesReference("jam_settings_downloading", paintPage(), 32, 0.01));
}

}  // namespace
}  // namespace jampage
