// The splash picture: where its band and emblem go, that the band is worked
// out once from the first rectangle with an area, and what it looks like.
#include <gtest/gtest.h>

#include "framework/recording_graph_context.h"
#include "graphics/support/test_surfaces.h"
#include "zozodi/framework/CObject.h"
#include "zozodi/settings/CLoaderDrawer.h"

namespace settingstest {
namespace {

using frametest::RecordingGraphContext;
using namespace zozodi;

TEST(LoaderDrawer, BandAndEmblemOnA240By320Screen) {
    CRefPtr<CObject> object(BuildByName("zozodi.drawer.loader"));
    auto* drawer = queryAs<CLoaderDrawer>(object.get());
    ASSERT_NE(drawer, nullptr);
    RecordingGraphContext gc;
    drawer->draw({0, 0, 240, 320}, gc);
    const CRectF box = drawer->box();
    EXPECT_FLOAT_EQ(box.x, 0);
    EXPECT_NEAR(box.y, 105.6, 1e-4);
    EXPECT_FLOAT_EQ(box.width, 240);
    EXPECT_NEAR(box.height, 105.6, 1e-4);
    const CRectF square = loader_emblem_square(box);
    EXPECT_NEAR(square.x, 95.712, 1e-3);
    EXPECT_NEAR(square.y, 134.112, 1e-3);
    EXPECT_NEAR(square.width, 48.576, 1e-3);
    EXPECT_NEAR(square.height, 48.576, 1e-3);

    // The ground, the disc, two closed blades of three curves and the dot;
    // no text.
    EXPECT_EQ(gc.named("addRect"), (std::vector<std::string>{"addRect(0,0,240,320)"}));
    EXPECT_EQ(gc.named("addEllipse").size(), 2u);
    EXPECT_EQ(gc.named("curveTo").size(), 6u);
    EXPECT_EQ(gc.named("closePath").size(), 2u);
    EXPECT_TRUE(gc.named("showText").empty());
    EXPECT_TRUE(gc.named("setFontSize").empty());
}

TEST(LoaderDrawer, TheBandComesFromTheFirstRectangleWithAnArea) {
    CLoaderDrawer drawer;
    RecordingGraphContext empty;
    drawer.draw({0, 0, 0, 320}, empty);
    EXPECT_FALSE(drawer.box().width > 0) << "no area: the band stays empty";
    EXPECT_TRUE(empty.named("addEllipse").empty());

    RecordingGraphContext first;
    drawer.draw({0, 0, 240, 320}, first);
    const CRectF band = drawer.box();
    EXPECT_FLOAT_EQ(band.width, 240);

    // A later, larger rectangle: the ground follows it, the band does not.
    RecordingGraphContext later;
    drawer.draw({0, 0, 800, 480}, later);
    EXPECT_EQ(drawer.box(), band);
    EXPECT_EQ(later.named("addRect"), (std::vector<std::string>{"addRect(0,0,800,480)"}));
    EXPECT_EQ(later.named("addEllipse"), first.named("addEllipse"));
}

TEST(LoaderDrawer, ReferenceImage) {
    // 240 x 320 pixels at 25.4 dpi: one millimetre a pixel.
    graphtest::Surface565 s(240, 320, 25.4f);
    s.gc->setClipRect({0, 0, 240, 320});
    CLoaderDrawer drawer;
    drawer.draw({0, 0, 240, 320}, *s.gc);
    // The ground's colour away from the emblem, black inside the disc.
    EXPECT_TRUE(graphtest::near(s.at(5, 5), {36, 48, 64}, 10));
    EXPECT_TRUE(graphtest::near(s.at(120, 140), {0, 0, 0}, 6));
    EXPECT_TRUE(graphtest::matchesReference("loader_splash", s.image()));
}

}  // namespace
}  // namespace settingstest
