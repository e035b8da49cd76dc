// The context menus' drawer: rows laid out in a rectangle, which row a
// point hits, the text fitted into a row and the backgrounds all rows of
// one size share.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/recording_graph_context.h"
#include "platform/paths.h"
#include "support/app_directory_guard.h"
#include "support/temp_dir.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/framework/ColorSettings.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/routescreens/CContextMenuDrawer.h"

namespace {

using namespace zozodi;
using frametest::RecordingGraphContext;

// A layer whose drawing is recorded.
struct RecordedLayer : CGraphLayer {
    CRefPtr<RecordingGraphContext> gc{new RecordingGraphContext()};
    CRefPtr<CGraphContext> getGraphContext() override { return CRefPtr<CGraphContext>(gc.get()); }
    void getBuffer(CGraphBuffer& out) override { out = {}; }
};

// The recording context with layers and paths, and the blends it was asked for.
struct MenuContext : RecordingGraphContext {
    std::vector<CRefPtr<RecordedLayer>> layers;
    std::vector<CGraphLayer*> blended;
    CRefPtr<CGraphLayer> createLayer(CPointF, bool) override {
        layers.push_back(CRefPtr<RecordedLayer>(new RecordedLayer()));
        return CRefPtr<CGraphLayer>(layers.back().get());
    }
    CRefPtr<CGraphPath> createPath() override { return CRefPtr<CGraphPath>(new CGraphPath()); }
    void blendLayer(CRefPtr<CGraphLayer> layer, CPointF at, const CRectF&) override {
        blended.push_back(layer.get());
        record("blendLayer", {at.x, at.y});
    }
};

std::string langFile(const std::string& locale, const std::string& strings) {
    return "{ \"Usage\": \"UI language\", \"Locale id\": \"" + locale + "\", \"Language name\": \"" + locale +
           "\", \"Strings\": {" + strings + "} }";
}

struct Redraws : CRedrawSink {
    std::vector<CRectF> rects;
    int full = 0;
    void setNeedsDisplay(const CRectF& r) override { rects.push_back(r); }
    void setNeedsDisplay() override { ++full; }
};

// Two languages in a program folder of the test's own, the day scheme.
class ContextMenuDrawerTest : public testing::Test {
protected:
    void SetUp() override {
        platform::set_app_directory(tmp.str());
        // Text is measured at half the font size per byte: at 6.6 mm an
        // 8-letter label is 26.4 mm wide and fits a 30 mm row (27 mm room).
        tmp.write("langres/en.lang", langFile("en_US", R"("T_A": "FITS", "T_B": "ABCDEFGHIJ KLMNOPQRSTU",
                                                       "T_C": "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
                                                       "T_D": "ABCDEFGHIJKLMNOPQ RS")"));
        tmp.write("langres/ru.lang", langFile("ru_RU", R"("T_A": "XY")"));
        CStrResMgr::instance().init("strres.db");
        CStrResMgr::instance().setLanguage(languageIndex("en_US"));
        ColorSettingsList::instance().setActiveScheme(ColorSettings::kDayScheme);
        theme_set_brightness(ColorSettings::kNeutralBrightness);
        savedSink = redraw_sink();
        set_redraw_sink(&redraws);
    }
    void TearDown() override {
        set_redraw_sink(savedSink);
        ColorSettingsList::instance().setActiveScheme(ColorSettings::kDayScheme);
    }
    static int languageIndex(const char* locale) {
        for (int i = 0; i < CStrResMgr::instance().count(); ++i)
            if (CStrResMgr::instance().localeId(i).str() == locale) return i;
        return -1;
    }
    // One row of 30 x 10 mm at (0, 10) with the text of `id`.
    CRefPtr<CContextMenuDrawer> oneRow(const char* id) {
        CRefPtr<CContextMenuDrawer> d(new CContextMenuDrawer());
        d->setup({0, 10, 30, 10}, 1);
        TextId text = nullptr;
        make_text_id(text, id);
        d->setText(0, text);
        release_text_id(text);
        return d;
    }

    navtest::TempDir tmp;
    navtest::AppDirectoryGuard appDir;  // restores the program folder
    CRedrawSink* savedSink = nullptr;
    Redraws redraws;
};

TEST_F(ContextMenuDrawerTest, RowsTileTheRectangleAndBordersBelongToNoRow) {
    CRefPtr<CContextMenuDrawer> d(new CContextMenuDrawer());
    d->setup({2, 10, 20, 40}, 4);
    ASSERT_EQ(d->rowCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(d->row(i).rect().y, 10 + 10.0f * i);
        EXPECT_FLOAT_EQ(d->row(i).rect().height, 10);
        EXPECT_FLOAT_EQ(d->row(i).rect().x, 2);
        EXPECT_FLOAT_EQ(d->row(i).rect().width, 20);
    }
    struct Case {
        CPointF point;
        int32_t row;
    } cases[] = {
        {{10, 15}, 0},  {{10, 20}, -1},  // the border between rows 0 and 1
        {{2, 25}, 1},                    // left edge
        {{22, 25}, -1},                  // right edge
        {{10, 10}, -1}, {{10, 49.9f}, 3}, {{10, 50}, -1}, {{1.9f, 25}, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.point.x << "," << k.point.y);
        EXPECT_EQ(d->hitTest(k.point), k.row);
    }
    d->setActive(false);
    for (const Case& k : cases) EXPECT_EQ(d->hitTest(k.point), -1);
    MenuContext gc;
    d->draw({}, gc);
    EXPECT_TRUE(gc.calls.empty());
    EXPECT_TRUE(gc.layers.empty());
}

TEST_F(ContextMenuDrawerTest, TextIsShrunkOrBrokenToFitTheRow) {
    struct Case {
        const char* id;
        std::vector<std::string> lines;
        float size;        // 0: only below the smallest label size, at least 1
        float baseline;
    } cases[] = {
        // Fits at 0.66 h, one line centred vertically.
        {"T_A", {"FITS"}, 6.6f, 10 + 10 - (10 - 6.6f) * 0.5f - 0.66f},
        // Too wide even at the smallest size (2.8 mm): two lines, broken at
        // the space, at 0.747 h / 2.
        {"T_B", {"ABCDEFGHIJ", "KLMNOPQRSTU"}, 3.735f, 10 + 0.5f + 3.735f},
        // No space to break at: one line below the smallest size.
        {"T_C", {"ABCDEFGHIJKLMNOPQRSTUVWXYZ"}, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.id);
        CRefPtr<CContextMenuDrawer> d = oneRow(k.id);
        MenuContext gc;
        d->draw({}, gc);
        const CContextMenuItem& row = d->row(0);
        ASSERT_EQ(row.lines().size(), k.lines.size());
        for (size_t i = 0; i < k.lines.size(); ++i) EXPECT_EQ(row.lines()[i].str(), k.lines[i]);
        std::vector<std::string> shown;
        for (const std::string& c : gc.named("showText:")) shown.push_back(c.substr(9));
        EXPECT_EQ(shown, k.lines);
        if (k.size > 0) {
            EXPECT_NEAR(row.fontSize(), k.size, 1e-4);
            EXPECT_NEAR(row.firstBaseline(), k.baseline, 1e-4);
        } else {
            EXPECT_LT(row.fontSize(), 2.8f);
            EXPECT_GE(row.fontSize(), 1.0f);
            EXPECT_LT(0.5f * row.fontSize() * 26, 27);  // it fits the room
            EXPECT_NEAR(row.firstBaseline(), 20 - (10 - row.fontSize()) * 0.5f - 0.1f * row.fontSize(), 1e-4);
        }
        // Each line centred horizontally, 1.1 sizes below the one before.
        const std::vector<std::string> positions = gc.named("setTextPosition");
        ASSERT_EQ(positions.size(), k.lines.size());
        for (size_t i = 0; i < k.lines.size(); ++i) {
            const float width = 0.5f * row.fontSize() * float(k.lines[i].size());
            const float y = row.firstBaseline() + 1.1f * row.fontSize() * float(i);
            EXPECT_EQ(positions[i], "setTextPosition(" + RecordingGraphContext::num((30 - width) * 0.5f) + "," +
                                        RecordingGraphContext::num(y) + ")");
        }
    }
}

// Broken in two, a line much longer than the other would be wider than
// the row at the lines' size: both are made smaller so that each stays in
// the row.
TEST_F(ContextMenuDrawerTest, BrokenLinesStayInTheRow) {
    CRefPtr<CContextMenuDrawer> d = oneRow("T_D");
    MenuContext gc;
    d->draw({}, gc);
    const CContextMenuItem& row = d->row(0);
    ASSERT_EQ(row.lines().size(), 2u);
    EXPECT_LT(row.fontSize(), 3.735f);
    for (const CString& line : row.lines()) {
        const float width = 0.5f * row.fontSize() * float(line.str().size());
        EXPECT_LE(width, 27.0f) << line.str() << " at " << row.fontSize() << " mm";
    }
    EXPECT_NEAR(row.firstBaseline(), 10 + 0.5f + row.fontSize(), 1e-4);
}

TEST(ContextMenuTextBreaks, AtTheLastSpaceBeforeEachTarget) {
    struct Case {
        const char* text;
        float measured;
        std::vector<std::string> lines;
    } cases[] = {
        {"AB CD", 9, {"AB CD"}},                  // fits: no break
        {"AB CD", 10, {"AB", "CD"}},              // one break, target at the end
        {"A BCDEFGH", 10, {"A", "BCDEFGH"}},      // the only space lies before the target
        {"ABCDEFG H", 10, {"ABCDEFG", "H"}},
        {"AB CD EF GH", 10, {"AB CD EF", "GH"}},  // the last space before the end
        {"AB CD EF GH", 20, {"AB CD", "EF", "GH"}},  // two breaks: targets 5 and 10
        {"ABCDEF", 30, {"ABCDEF"}},               // no space at all
        {"ÉÉ ÉÉ ÉÉ", 20, {"ÉÉ", "ÉÉ", "ÉÉ"}},     // positions count characters
        {"", 10, {""}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        std::vector<std::string> got;
        for (const CString& line : break_context_menu_text(CString(k.text), k.measured, 10)) got.push_back(line.str());
        EXPECT_EQ(got, k.lines);
    }
}

TEST_F(ContextMenuDrawerTest, HighlightRedrawsTheRowsThatChange) {
    CRefPtr<CContextMenuDrawer> d(new CContextMenuDrawer());
    d->setup({0, 0, 20, 30}, 3);
    d->setHighlight(1, true, true);
    d->setHighlight(2, true, true);
    d->setHighlight(-1, true, true);
    ASSERT_EQ(redraws.rects.size(), 4u);
    EXPECT_EQ(redraws.rects[0], d->row(1).rect());
    EXPECT_EQ(redraws.rects[1], d->row(1).rect());
    EXPECT_EQ(redraws.rects[2], d->row(2).rect());
    EXPECT_EQ(redraws.rects[3], d->row(2).rect());
    EXPECT_FALSE(d->row(2).isHighlighted());
    // The highlighted row blends the second layer.
    d->setHighlight(0, false, false);
    MenuContext gc;
    d->draw({}, gc);
    ASSERT_EQ(gc.blended.size(), 3u);
    ASSERT_EQ(gc.layers.size(), 2u);
    EXPECT_EQ(gc.blended[0], gc.layers[1].get());
    EXPECT_EQ(gc.blended[1], gc.layers[0].get());
    // Only the rows in the clip are drawn.
    MenuContext clipped;
    clipped.clip = {0, 12, 20, 5};
    d->draw({}, clipped);
    EXPECT_EQ(clipped.named("blendLayer"), std::vector<std::string>{"blendLayer(0,10)"});
}

TEST_F(ContextMenuDrawerTest, RowsShareTheBackgroundsAndTakeNewColoursOnce) {
    CRefPtr<CContextMenuDrawer> menu(new CContextMenuDrawer());
    menu->setup({0, 10, 30, 40}, 4);
    CRefPtr<CContextMenuDrawer> bookmark(new CContextMenuDrawer());
    bookmark->setup({0, 0, 30, 10}, 1);
    MenuContext gc;
    const int before = CContextMenuItem::backgroundRenders();
    menu->draw({}, gc);
    bookmark->draw({}, gc);
    EXPECT_EQ(CContextMenuItem::backgroundRenders() - before, 1);
    ASSERT_EQ(gc.layers.size(), 2u);
    // The normal layer: thin line, normal colours; the highlighted one thick.
    const ColorF frame = theme_frame_color(false);
    EXPECT_EQ(gc.layers[0]->gc->named("setLineWidth"), std::vector<std::string>{"setLineWidth(0.15)"});
    EXPECT_EQ(gc.layers[1]->gc->named("setLineWidth"), std::vector<std::string>{"setLineWidth(0.5)"});
    EXPECT_EQ(gc.layers[0]->gc->named("setStrokeColor")[0],
              "setStrokeColor(" + RecordingGraphContext::num(frame.r) + "," + RecordingGraphContext::num(frame.g) +
                  "," + RecordingGraphContext::num(frame.b) + "," + RecordingGraphContext::num(frame.a) + ")");
    EXPECT_EQ(gc.layers[0]->gc->named("drawPath"), std::vector<std::string>{"drawPath(3)"});

    ColorSettingsList::instance().setActiveScheme(ColorSettings::kNightScheme);
    menu->draw({}, gc);
    bookmark->draw({}, gc);
    menu->draw({}, gc);
    EXPECT_EQ(CContextMenuItem::backgroundRenders() - before, 2);
    ASSERT_EQ(gc.layers.size(), 4u);
    // Every row now blends the night layers.
    for (size_t i = gc.blended.size() - 9; i < gc.blended.size(); ++i) EXPECT_EQ(gc.blended[i], gc.layers[2].get());

    // Rows of another size never take these.
    CRefPtr<CContextMenuDrawer> other(new CContextMenuDrawer());
    other->setup({0, 0, 40, 10}, 1);
    other->draw({}, gc);
    EXPECT_EQ(CContextMenuItem::backgroundRenders() - before, 3);
}

TEST_F(ContextMenuDrawerTest, OutlineIsATabOpenOnTheLeft) {
    CRefPtr<CContextMenuDrawer> d(new CContextMenuDrawer());
    d->setup({0, 0, 40, 10}, 1);
    struct PathContext : MenuContext {
        CRefPtr<CGraphPath> path;
        CRefPtr<CGraphPath> createPath() override { return path = MenuContext::createPath(); }
    } gc;
    d->draw({}, gc);
    ASSERT_TRUE(gc.path);
    const navcore::Tagged_path_storage& s = gc.path->storage();
    // lw 0.15, m 0.3, R 1.5, k 0.45, wr 39.85.
    std::vector<float> xs, ys;
    for (unsigned i = 0; i < s.total_vertices(); ++i) {
        double x = 0, y = 0;
        s.vertex(i, &x, &y);
        xs.push_back(float(x));
        ys.push_back(float(y));
    }
    const std::vector<float> wantX = {0, 38.35f, 39.4f, 39.85f, 39.85f, 39.85f, 39.85f, 39.4f, 38.35f, 0};
    const std::vector<float> wantY = {0.3f, 0.3f, 0.3f, 0.75f, 1.8f, 8.2f, 9.25f, 9.7f, 9.7f, 9.7f};
    ASSERT_EQ(xs.size(), wantX.size());
    for (size_t i = 0; i < xs.size(); ++i) {
        EXPECT_NEAR(xs[i], wantX[i], 1e-4) << i;
        EXPECT_NEAR(ys[i], wantY[i], 1e-4) << i;
    }
}

TEST_F(ContextMenuDrawerTest, LanguageChangeLaysTheTextOutAgain) {
    CRefPtr<CContextMenuDrawer> d = oneRow("T_A");
    MenuContext gc;
    d->draw({}, gc);
    d->draw({}, gc);
    CStrResMgr::instance().setLanguage(languageIndex("ru_RU"));
    d->draw({}, gc);
    EXPECT_EQ(gc.named("showText:"), (std::vector<std::string>{"showText:FITS", "showText:FITS", "showText:XY"}));
}

// Menus may be built and dropped (tests, a rebuilt screen): a destroyed
// drawer's rows are not called by either chain.
TEST_F(ContextMenuDrawerTest, DestroyedDrawerIsNotToldOfChanges) {
    CRefPtr<CContextMenuDrawer> kept = oneRow("T_A");
    {
        CRefPtr<CContextMenuDrawer> gone(new CContextMenuDrawer());
        gone->setup({0, 0, 30, 30}, 3);
        MenuContext gc;
        gone->draw({}, gc);
    }
    CStrResMgr::instance().setLanguage(languageIndex("ru_RU"));
    ColorSettingsList::instance().setActiveScheme(ColorSettings::kNightScheme);
    MenuContext gc;
    kept->draw({}, gc);
    EXPECT_EQ(gc.named("showText:"), std::vector<std::string>{"showText:XY"});
}

}  // namespace
