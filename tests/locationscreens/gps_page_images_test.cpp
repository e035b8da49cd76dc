// The replay page, the serial receiver's page and its search panel in
// English at 800 x 480 with the program's font and density, against their
// reference images.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "graphics/support/surface_image.h"
#include "serial_page_fixture.h"
#include "support/app_directory_guard.h"
#include "support/temp_dir.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/graphics/CFontEngine.h"
#include "zozodi/graphics/CGraphContext_WinCE_GDI_AGG_565.h"
#include "zozodi/location/CNMEAfileProvider.h"
#include "zozodi/locationscreens/NMEAfileSettingsPage.h"

namespace locationtest {
namespace {

// Paints `page` over a grey screen twice (the first paint lays it out, the
// second is one of the whole screen) and compares the screen with `name`.
testing::AssertionResult pageImage(const char* name, const std::function<void(const CRectF&, CGraphContext&)>& page) {
    navtest::TempDir tmp;
    navtest::AppDirectoryGuard folder(tmp.str());
    std::filesystem::create_directories(tmp.path() / "langres");
    std::filesystem::copy_file(std::filesystem::path(NAV_SOURCE_DIR) / "resources/langres/en.lang",
                               tmp.path() / "langres/en.lang");
    CStrResMgr::instance().init("strres.db");
    CFontEngine::setFontFile(CFontEngine::kDefaultFontFile);
    CRefPtr<CGraphContext_WinCE_GDI_AGG_565> window(new CGraphContext_WinCE_GDI_AGG_565());
    if (!window->init(800, 480)) return testing::AssertionFailure() << "no 800 x 480 surface";
    const float dpi = float(std::hypot(800.0, 480.0) / 4.3);
    window->setDPI(dpi, dpi);
    const CRectF screen = window->getDrawingArea();
    const CRectF rect{screen.x, screen.y + 0.09f * screen.height, screen.width, 0.79f * screen.height};
    window->setFillColor(0.6f, 0.6f, 0.6f, 1);
    window->fillRect(screen);
    page(rect, *window);
    page(rect, *window);
    const CGraphBuffer s = window->getSurface();
    testing::AssertionResult result =
        graphtest::matchesReference(name, graphtest::from565(s.pixels, s.width, s.height, s.stride));
    // Back to no language for the tests after this one.
    std::filesystem::remove_all(tmp.path() / "langres");
    CStrResMgr::instance().init("strres.db");
    return result;
}

TEST(GpsPageImages, TheReplayPage) {
    neutralTheme();
    CRefPtr<CNMEAfileSettingsDrawer> d(new CNMEAfileSettingsDrawer());
    d->fileName = CPath("tracks\\drive.nmea");
    d->speedIndex = CNMEAfileSettingsDrawer::lastSpeed;
    EXPECT_TRUE(pageImage("nmea_file_page", [&](const CRectF& r, CGraphContext& gc) { d->draw(r, gc); }));
}

TEST_F(SerialPageTest, PageImages) {
    tap(arrow(drawer().portRect, true));
    for (int i = 0; i < 4; ++i) tap(arrow(drawer().baudRect, true));
    EXPECT_TRUE(pageImage("serial_port_page", [&](const CRectF& r, CGraphContext& gc) { drawer().draw(r, gc); }));

    // A search probing COM2: at 38400.
    const CString probed("COM2:");
    CGPSScanDrawer& panel = scanDrawer();
    panel.scanning = 1;
    panel.portName = &probed;
    panel.baud = 38400;
    EXPECT_TRUE(pageImage("port_search_panel", [&](const CRectF& r, CGraphContext& gc) { panel.draw(r, gc); }));
    panel.portName = nullptr;
    panel.baud = 0;
}

}  // namespace
}  // namespace locationtest
