#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "graphics/support/test_surfaces.h"
#include "guidance_fixture.h"
#include "zozodi/graphics/CFontEngine.h"
#include "zozodi/graphics/CGraphContext_WinCE_GDI_AGG_565.h"
#include "zozodi/mapscreen/CTripWidget.h"
#include "zozodi/mapscreen/NavModeLayout.h"

// The trip widget where the navigation view puts it, drawn with the
// program's font on screens of the sizes the program is run at: its two
// lines keep apart and inside the widget.
namespace {

using namespace guidancetest;

struct Screen {
    int width, height;
};

// The density the program gives a window of that size without a "Screen
// Size" setting (a 4.3 inch diagonal).
float defaultDpi(const Screen& s) { return float(std::hypot(double(s.width), double(s.height)) / 4.3); }

class TripWidgetLayout : public GuidanceWidgets {
protected:
    void SetUp() override {
        GuidanceWidgets::SetUp();
        CFontEngine::setFontFile(CFontEngine::kDefaultFontFile);
    }
    // A window of that size and the trip widget's rectangle in the
    // navigation view over the whole of it.
    CRectF tripRect(CGraphContext_WinCE_GDI_AGG_565& window, const Screen& s) {
        EXPECT_TRUE(window.init(float(s.width), float(s.height)));
        const float dpi = defaultDpi(s);
        window.setDPI(dpi, dpi);
        const CRectF frame = window.getDrawingArea();
        return NavModeLayout::compute(frame, frame.height * 0.01f).items[NavModeLayout::kTrip];
    }
};

TEST_F(TripWidgetLayout, LinesKeepApartAndInsideAtEveryScreenSize) {
    const Screen screens[] = {{800, 480}, {480, 800}, {480, 272}, {320, 240}, {640, 480}, {1024, 600}, {1280, 720}};
    const TripStatRecord records[] = {
        {1500, 90061, {}},            // "1,5 km" (a comma reaching below the line) over "1:01:01"
        {974, 3599, {}},              // "950 m" over "00:59"
        {123456, 12 * 86400.0, {}},   // "123 km" over "12:00:00"
    };
    for (const Screen& s : screens) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
        CRefPtr<CGraphContext_WinCE_GDI_AGG_565> window{new CGraphContext_WinCE_GDI_AGG_565()};
        const CRectF rect = tripRect(*window, s);
        ASSERT_GT(rect.height, 0);
        const CTripWidget::Lines lines = CTripWidget::lines(rect.width, rect.height);
        const float lineHeight = (CTripWidget::kAscent + CTripWidget::kDescent) * lines.size;
        EXPECT_LE(lines.distance.y + lines.distance.height, lines.time.y);
        EXPECT_GE(lines.distance.y, 0);
        EXPECT_LE(lines.time.y + lines.time.height, rect.height);
        EXPECT_LE(lineHeight, lines.distance.height);
        EXPECT_LE(lineHeight, lines.time.height);

        for (const TripStatRecord& record : records) {
            SCOPED_TRACE(record.distance);
            CTripWidget widget(values);
            widget.setRect(rect, CInfoWidget::kDockLeft);
            values.trip = record;
            widget.paint(*window);
            // Every drawn pixel of the value layer lies in one of the two
            // bands, within the widget's width: the gap between them stays
            // empty and neither line is cut.
            CGraphBuffer b;
            widget.contentLayer()->getBuffer(b);
            ASSERT_NE(b.pixels, nullptr);
            const float mm = 25.4f / defaultDpi(s), slack = mm;
            int inked = 0, strays = 0;
            for (int y = 0; y < b.height; ++y)
                for (int x = 0; x < b.width; ++x) {
                    if (b.pixels[size_t(y) * b.stride + size_t(x) * 4 + 3] < 64) continue;
                    ++inked;
                    const float px = (float(x) + 0.5f) * mm, py = (float(y) + 0.5f) * mm;
                    auto in = [&](const CRectF& band) {
                        return py >= band.y - slack && py <= band.y + band.height + slack;
                    };
                    if (!(in(lines.distance) || in(lines.time)) || px < 0.02f * rect.width ||
                        px > 0.98f * rect.width)
                        ++strays;
                }
            widget.contentLayer()->endAccess();
            EXPECT_GT(inked, 0);
            EXPECT_EQ(strays, 0) << "pixels outside the bands of " << rect.width << " x " << rect.height << " mm";
        }
    }
}

TEST_F(TripWidgetLayout, ImageAt800x480) {
    CRefPtr<CGraphContext_WinCE_GDI_AGG_565> window{new CGraphContext_WinCE_GDI_AGG_565()};
    const CRectF rect = tripRect(*window, {800, 480});
    graphtest::fillBackground(*window, 0.45f, 0.55f, 0.7f);
    CTripWidget widget(values);
    widget.setRect(rect, CInfoWidget::kDockLeft);
    values.trip = TripStatRecord{1500, 90061, {}};
    widget.paint(*window);
    // The widget and a few pixels around it.
    const CGraphBuffer s = window->getSurface();
    const graphtest::RgbaImage screen = graphtest::from565(s.pixels, s.width, s.height, s.stride);
    const CPointF topLeft = window->mmToPixel(rect.x, rect.y);
    const CPointF bottomRight = window->mmToPixel(rect.x + rect.width, rect.y + rect.height);
    const int x0 = std::max(0, int(topLeft.x) - 4), y0 = std::max(0, int(topLeft.y) - 4);
    const int x1 = std::min(screen.width, int(bottomRight.x) + 4), y1 = std::min(screen.height, int(bottomRight.y) + 4);
    graphtest::RgbaImage crop;
    crop.width = x1 - x0;
    crop.height = y1 - y0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) crop.rgba.insert(crop.rgba.end(), screen.at(x, y), screen.at(x, y) + 4);
    EXPECT_TRUE(graphtest::matchesReference("trip_widget", crop));
}

}  // namespace
