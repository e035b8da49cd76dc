// The list page and the properties page of the map-opening screen: their
// layout, what they draw, and the taps on them.
#include <cstdio>

#include "framework/recording_graph_context.h"
#include "graphics/support/surface_image.h"
#include "host/map_open_fixture.h"
#include "zozodi/framework/CTextView.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/graphics/CGraphContext_WinCE_GDI_AGG_565.h"
#include "zozodi/host/CLoadingDrawer.h"
#include "zozodi/host/CMapOpenDrawer.h"
#include "zozodi/host/CMapPropertiesDrawer.h"
#include "zozodi/settings/CLoaderDrawer.h"

namespace hosttest {
namespace {

using frametest::RecordingGraphContext;

// Builds an opened map record whose path is made from the name, so records with equal names get
// equal paths. An empty coverage, supplier or release string stands for a missing field, which the
// list leaves out.
CMapProperties record(const std::string& name, const std::string& coverage, const std::string& supplier,
                      const std::string& release) {
    CMapProperties p;
    p.m_Path = CString(("\\maps\\" + name + ".ndb").c_str());
    p.m_bOpened = true;
    p.m_Name = CString(name.c_str());
    p.m_Coverage = CString(coverage.c_str());
    p.m_Supplier = CString(supplier.c_str());
    p.m_ReleaseDate = CString(release.c_str());
    return p;
}

// Gives "Map 1" up to "Map <count>" with only the names set; for example listOf(3) holds "Map 1",
// "Map 2" and "Map 3" at paths "\maps\Map 1.ndb" and so on.
CMapList listOf(int count) {
    CMapList list;
    for (int i = 1; i <= count; ++i) list.append(record("Map " + std::to_string(i), "", "", ""));
    return list;
}

// Keeps only the drawn texts that start with "Map ", and cuts off the 9 characters of "showText:",
// so "showText:Map 2" becomes "Map 2".
std::vector<std::string> shownNames(const RecordingGraphContext& gc) {
    std::vector<std::string> out;
    for (const std::string& call : gc.named("showText:Map ")) out.push_back(call.substr(9));
    return out;
}

// Clears the earlier calls so the checks see this one draw alone, and clips to the whole rectangle
// so nothing drawn is cut away.
void drawInto(CDrawer& drawer, RecordingGraphContext& gc, const CRectF& rect) {
    gc.calls.clear();
    gc.setClipRect(rect);
    drawer.draw(rect, gc);
}

TEST(MapListPage, RowsPerPageFollowTheListHeight) {
    struct Case {
        float height;  // of the drawer's rectangle
        uint32_t rows;
    };
    // The list takes 0.775 of the height: 44 mm of list at 56.774 mm.
    const Case cases[] = {{10, 1}, {20, 1}, {40, 2}, {56, 3}, {56.8f, 4}, {200, 4}};
    // Traced: at height 56 the list is 0.775 * 56 = 43.4 and gives 3 rows; at 56.8 it is 44.02 and
    // gives 4. Height 200 still gives 4, and heights 10 and 20 give 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        CRefPtr<CMapOpenDrawer> drawer(new CMapOpenDrawer());
        RecordingGraphContext gc;
        drawInto(*drawer, gc, {0, 0, 320, c.height});
        EXPECT_EQ(drawer->rowsPerPage(), c.rows);
        const float listHeight = drawer->listRect().height;
        EXPECT_NEAR(listHeight, 0.775f * c.height, 1e-3);
        const float gap = 0.02f * c.height;
        // Each row is its share of the list minus a gap of 0.02 of the height; at 240 the list is
        // 186, so each row is 46.5 - 4.8 = 41.7 tall.
        EXPECT_NEAR(drawer->rowRect(0).height, listHeight / float(c.rows) - gap, 1e-4);
        // The step from row to row is the full share, so the gap lies below each row and not
        // between the row's own edges.
        EXPECT_NEAR(drawer->rowRect(1).y - drawer->rowRect(0).y, listHeight / float(c.rows), 1e-4);
    }
    // The regions of a 320 x 240 page, exactly.
    CRefPtr<CMapOpenDrawer> drawer(new CMapOpenDrawer());
    RecordingGraphContext gc;
    // Five maps do not fit on four rows, so this page scrolls and gets page buttons whose places
    // are checked below.
    drawer->setMaps(listOf(5));
    drawInto(*drawer, gc, {0, 0, 320, 240});
    const CRectF list = drawer->listRect();
    EXPECT_FLOAT_EQ(list.x, 32);
    EXPECT_FLOAT_EQ(list.y, 4.8f + 21.6f);
    EXPECT_FLOAT_EQ(list.width, 256);
    EXPECT_FLOAT_EQ(drawer->barRect().y, 240 - 28.8f);
    EXPECT_FLOAT_EQ(drawer->pageUpRect().x, 320 - 44.8f);
    EXPECT_FLOAT_EQ(drawer->pageUpRect().y, 21.6f);
    EXPECT_FLOAT_EQ(drawer->pageDownRect().y, 240 - 28.8f - 44.8f);
}

TEST(MapListPage, HitsTakeTheLeftEdgeAndNotTheTopEdge) {
    CRefPtr<CMapOpenDrawer> drawer(new CMapOpenDrawer());
    RecordingGraphContext gc;
    // Two maps fit on one page, so no page buttons are made and their places must hit nothing.
    drawer->setMaps(listOf(2));
    drawInto(*drawer, gc, {0, 0, 320, 240});
    const CRectF list = drawer->listRect();
    struct Case {
        CPointF point;
        int32_t region;
    };
    const Case cases[] = {
        {{list.x, list.y + 10}, CMapOpenDrawer::listRegion},          // left edge
        {{list.x + 10, list.y}, -1},  // top edge
        {{list.x - 0.01f, list.y + 10}, -1},
        {{list.x + list.width, list.y + 10}, -1},                      // right edge
        {{5, 10}, CMapOpenDrawer::titleRegion},
        {{5, 0}, -1},                                                  // the title's top edge
        {{0, 230}, CMapOpenDrawer::barRegion},
        {{310, 100}, -1},  // the page buttons' places without page buttons
        {{310, 200}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.point.x) + "," + std::to_string(c.point.y));
        EXPECT_EQ(drawer->hitTest(c.point), c.region);
    }
    // A row's rectangle: the left edge is on it, the top edge is not.
    const CRectF row = drawer->rowRect(0);
    // Only rowAt's return value is checked; map is just the out argument it needs.
    CMapProperties* map = nullptr;
    // Pressing well inside the row first shows that row 0 is hit at all, so the two checks below
    // turn on the edges alone.
    drawer->pressAt({row.x + 1, row.y + 1});
    ASSERT_EQ(drawer->pressedRow(), 0);
    EXPECT_TRUE(drawer->rowAt({row.x, row.y + 1}, map));
    EXPECT_FALSE(drawer->rowAt({row.x + 1, row.y}, map));
}

TEST(MapListPage, RowsShowTwoOrThreeLinesAndTheFirstRunModeNeitherHighlightsNorOffersTheMap) {
    struct Case {
        CMapProperties map;
        std::vector<std::string> lines;
    };
    // Supplier and release date share the third line, joined by "; " when both are set; with
    // neither there is no third line.
    const Case cases[] = {
        {record("Map A", "Town", "", ""), {"Map A", "Town"}},
        {record("Map A", "Town", "Supplier", "1.2.2020"), {"Map A", "Town", "Supplier; 1.2.2020"}},
        {record("Map A", "Town", "", "1.2.2020"), {"Map A", "Town", "1.2.2020"}},
        {record("Map A", "Town", "Supplier", ""), {"Map A", "Town", "Supplier"}},
    };
    // The highlight is the theme's fill color with the green part set to 0.8, written in the same
    // number format the recording uses.
    const ColorF fill = theme_fill_color(false);
    const std::string highlighted = "setFillColor(" + RecordingGraphContext::num(fill.r) + ",0.8," +
                                    RecordingGraphContext::num(fill.b) + "," + RecordingGraphContext::num(fill.a) + ")";
    for (bool firstRun : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.lines.back() + (firstRun ? " first run" : ""));
            CRefPtr<CMapOpenDrawer> drawer(new CMapOpenDrawer());
            CMapList list;
            list.append(c.map);
            drawer->setMaps(list);
            drawer->setFirstRun(firstRun);
            RecordingGraphContext gc;
            drawInto(*drawer, gc, {0, 0, 320, 240});
            std::vector<std::string> expected;
            for (const std::string& line : c.lines) expected.push_back("showText:" + line);
            std::vector<std::string> shown;
            // rfind at position 0 is a starts-with test; it drops the bar's "T_ID_" labels so only
            // the row's lines are compared.
            for (const std::string& call : gc.named("showText:"))
                if (call.rfind("showText:T_ID_", 0) != 0) shown.push_back(call);
            EXPECT_EQ(shown, expected);
            // In first-run mode no row gets the highlight fill, the to-map item is off, and the
            // back cell reads EXIT instead of BACK.
            EXPECT_EQ(gc.named(highlighted).size(), firstRun ? 0u : 1u);
            EXPECT_EQ(drawer->bar().isItemEnabled(CMapOpenDrawer::toMapItem), !firstRun);
            EXPECT_EQ(gc.named("showText:T_ID_EXIT").size(), firstRun ? 1u : 0u);
            EXPECT_EQ(gc.named("showText:T_ID_BACK").size(), firstRun ? 0u : 1u);
        }
    }
}

TEST(MapListPage, PageButtonsAreDecidedAtTheFirstDrawAndTheListKeepsItsPlace) {
    RecordingGraphContext gc;
    // Grows after the first draw: no page buttons for good.
    CRefPtr<CMapOpenDrawer> growing(new CMapOpenDrawer());
    growing->setMaps(listOf(4));
    // Four maps fit, so the first draw decides there are no page buttons; the later growth to six
    // does not bring them back.
    drawInto(*growing, gc, {0, 0, 320, 240});
    growing->setMaps(listOf(6));
    drawInto(*growing, gc, {0, 0, 320, 240});
    EXPECT_FALSE(growing->scrolls());
    EXPECT_EQ(growing->hitTest({310, 200}), -1);
    // Without scrolling only four rows are drawn, so the fifth map never shows.
    EXPECT_TRUE(gc.named("showText:Map 5").empty());

    // Shrinks: keeps them.
    CRefPtr<CMapOpenDrawer> shrinking(new CMapOpenDrawer());
    shrinking->setMaps(listOf(6));
    drawInto(*shrinking, gc, {0, 0, 320, 240});
    EXPECT_TRUE(shrinking->scrolls());
    // Six maps on four rows: a page down starts the page at row 4, so the second visible row is
    // map index 5.
    shrinking->pageDown();
    shrinking->pressAt(shrinking->rowRect(1).center());
    EXPECT_EQ(shrinking->pressedRow(), 5);
    // The first map's path is unchanged, so the page and the pressed row survive the new list.
    shrinking->setMaps(listOf(5));  // the same first map: page and pressed row stay
    EXPECT_TRUE(shrinking->scrolls());
    EXPECT_EQ(shrinking->firstRow(), 4u);
    EXPECT_EQ(shrinking->pressedRow(), 5);
    CMapList other = listOf(5);
    // A different first map path makes the list a new one: the page goes back to 0 and the press
    // is dropped, while the page buttons stay.
    other[0].m_Path = CString("\\maps\\other.ndb");
    shrinking->setMaps(other);
    EXPECT_EQ(shrinking->firstRow(), 0u);
    EXPECT_EQ(shrinking->pressedRow(), -1);
    EXPECT_TRUE(shrinking->scrolls());
}

// The list page on the screen, driven by the pointer.
class MapPagesTest : public MapOpenScreenTest {
protected:
    // Writes maps m1 to m<maps>; outside first-run mode the first one is remembered, so the screen
    // has a map to open before it shows the list.
    void showList(int maps, bool firstRun) {
        for (int i = 1; i <= maps; ++i)
            writeNamedMap("maps/m" + std::to_string(i) + ".ndb", "Map " + std::to_string(i), "Карта");
        if (!firstRun) remembered().setPath(CString(devicePath("maps/m1.ndb").c_str()));
        // makeScreen can fail an assertion of its own, and this stops the caller there instead of
        // going on with no screen.
        ASSERT_NO_FATAL_FAILURE(makeScreen());
        if (!firstRun) {
            // The first activation opens the remembered map; the list comes next time.
            activate();
            deactivate();
        }
        activate();
        ASSERT_EQ(current(), "zozodi.frame.state.found");
        paint();
    }
    // Clears the calls so gc holds just this frame, the one shownNames and the label checks read.
    void paint() {
        gc.calls.clear();
        gc.setClipRect({0, 0, 320, 240});
        root->draw(gc, {0, 0, 320, 240});
    }
    // Mouse code 1 is the press and code 2 the release, as the tests below use them.
    void tap(CPointF down, CPointF up) {
        mouse(1, down);
        mouse(2, up);
        settle();
    }
    // The list page is the drawer of the found state.
    CMapOpenDrawer& list() { return *drawerOf<CMapOpenDrawer>(found); }
    RecordingGraphContext gc;
};

TEST_F(MapPagesTest, PagingShowsTheFifthMapAloneAndStaysWithinTheList) {
    ASSERT_NO_FATAL_FAILURE(showList(5, true));
    EXPECT_EQ(shownNames(gc), (std::vector<std::string>{"Map 1", "Map 2", "Map 3", "Map 4"}));
    const CPointF up = list().pageUpRect().center(), down = list().pageDownRect().center();
    EXPECT_EQ(list().hitTest(up), CMapOpenDrawer::pageUpRegion);
    EXPECT_EQ(list().hitTest(down), CMapOpenDrawer::pageDownRegion);
    struct Step {
        bool down;
        uint32_t first;
        std::vector<std::string> shown;
    };
    const Step steps[] = {
        {true, 4, {"Map 5"}},
        {true, 4, {"Map 5"}},
        {false, 0, {"Map 1", "Map 2", "Map 3", "Map 4"}},
        {false, 0, {"Map 1", "Map 2", "Map 3", "Map 4"}},
    };
    for (const Step& s : steps) {
        // Each tap presses and releases on the same page button; the second tap in each direction
        // finds no further page and leaves the first row where it is.
        tap(s.down ? down : up, s.down ? down : up);
        EXPECT_EQ(list().firstRow(), s.first);
        paint();
        EXPECT_EQ(shownNames(gc), s.shown);
    }
    // Paging never leaves the list state.
    EXPECT_EQ(current(), "zozodi.frame.state.found");
}

TEST_F(MapPagesTest, ARowOpensItsPageOnlyWhenPressedAndReleasedOnIt) {
    ASSERT_NO_FATAL_FAILURE(showList(3, true));
    const CRectF first = list().rowRect(0), second = list().rowRect(1);
    // Press on one row, release on another: nothing.
    tap(first.center(), second.center());
    EXPECT_EQ(current(), "zozodi.frame.state.found");
    EXPECT_EQ(list().pressedRow(), 0);
    // A press in the gap below a row marks that row.
    mouse(1, {first.x + 5, first.y + first.height + 0.5f * (second.y - first.y - first.height)});
    EXPECT_EQ(list().pressedRow(), 0);
    // The release inside row 0 ends the press begun in its gap, so the properties page opens for
    // map 0.
    mouse(2, {first.x + 5, first.y + 5});
    settle();
    EXPECT_EQ(current(), "zozodi.frame.state.map_properties");
    EXPECT_EQ(stateAs<CMapPropertiesState>(mapProperties)->m_pSelectedMap, &list().maps()[0]);
    // The list was shown in first-run mode, and the properties state carries that mode.
    EXPECT_EQ(stateAs<CMapPropertiesState>(mapProperties)->m_bFirstRun, 1);
}

TEST_F(MapPagesTest, ExitClosesTheFirstRunListAndBackLeavesTheNormalOne) {
    ASSERT_NO_FATAL_FAILURE(showList(2, true));
    EXPECT_EQ(gc.named("showText:T_ID_EXIT").size(), 1u);
    // The back cell is the one labelled EXIT in first-run mode.
    const CPointF exit = list().bar().cellRect(CMapOpenDrawer::backItem).center();
    const CPointF toMap = list().bar().cellRect(CMapOpenDrawer::toMapItem).center();
    // The to-map item is off in first-run mode, so tapping it logs nothing.
    tap(toMap, toMap);  // disabled
    EXPECT_TRUE(appLog->keys.empty());
    tap(exit, exit);
    EXPECT_EQ(appLog->keys, (std::vector<std::string>{"zozodi.event.closeapp"}));
    // The bar forgets its pressed cell once the release is handled.
    EXPECT_EQ(list().bar().pressedIndex(), -1);
    // Dropping the root lets showList build a fresh screen, and the cleared log leaves only the
    // second run's keys.
    root.reset();
    appLog->keys.clear();

    ASSERT_NO_FATAL_FAILURE(showList(2, false));
    EXPECT_EQ(gc.named("showText:T_ID_BACK").size(), 1u);
    tap(exit, exit);
    tap(toMap, toMap);
    // In normal mode each tap logs its own changeroot key, in tap order.
    EXPECT_EQ(appLog->keys, (std::vector<std::string>{"changeroot 3 -", "changeroot 4 -"}));
}

TEST_F(MapPagesTest, ThePropertiesPageShowsTheFieldsAndItsBarActs) {
    // Coverage is empty on purpose, so its label must be missing from the fields shown below.
    const std::string props = R"({"dataset:name": "Town", "dataset:supplier": "Supplier",
        "dataset:coverage": "", "dataset:description": "A small town",
        "dataset:release-date": "3.4.2014", "dataset:copyright": "(c) OpenStreetMap contributors"})";
    // The written file's device path is kept to compare with the path the open event carries at
    // the end.
    const std::string path =
        platform::to_device_path(tmp.write("maps/town.ndb", buildScene(townScene(props)).image.bytes()).string());
    ASSERT_NO_FATAL_FAILURE(makeScreen());
    activate();
    CMapOpenDrawer& page = list();
    // The list is drawn once first, so its row rectangles exist before the press uses them.
    gc.setClipRect({0, 0, 320, 240});
    root->draw(gc, {0, 0, 320, 240});
    mouse(1, page.rowRect(0).center());
    mouse(2, page.rowRect(0).center());
    settle();
    ASSERT_EQ(current(), "zozodi.frame.state.map_properties");
    CRefPtr<CMapPropertiesDrawer> properties = drawerOf<CMapPropertiesDrawer>(mapProperties);

    gc.calls.clear();
    root->draw(gc, {0, 0, 320, 240});
    std::vector<std::string> shown;
    // Drops the bar's labels so only the field labels and values remain.
    for (const std::string& call : gc.named("showText:"))
        if (call.find("T_ID_BACK") == std::string::npos && call.find("T_ID_TO_MAP") == std::string::npos &&
            call.find("T_ID_TIPS") == std::string::npos && call.find("T_ID_OPEN") == std::string::npos)
            shown.push_back(call.substr(9));
    // No coverage; the copyright in its view after the fields.
    EXPECT_EQ(shown, (std::vector<std::string>{"T_ID_MAP_NAME:", "Town", "T_ID_BUILD_DATE:", "3.4.2014",
                                               "T_ID_MAP_SUPPLIER:", "Supplier", "T_ID_MAP_DESCRIPTION:",
                                               "A small town", "T_ID_MAP_COPYRIGHT:", "(c) OpenStreetMap contributors"}));
    EXPECT_TRUE(properties->showsCopyright());

    CItemList& bar = properties->bar();
    // Gives the centre of a bar cell, tapped for both press and release.
    const auto cell = [&](int item) { return bar.cellRect(item).center(); };
    // Tips never reacts; To map is off in first-run mode.
    tap(cell(CMapPropertiesDrawer::tipsItem), cell(CMapPropertiesDrawer::tipsItem));
    tap(cell(CMapPropertiesDrawer::toMapItem), cell(CMapPropertiesDrawer::toMapItem));
    EXPECT_EQ(current(), "zozodi.frame.state.map_properties");
    EXPECT_TRUE(appLog->keys.empty());
    // Open without a map does nothing; with one it opens its path.
    stateAs<CMapPropertiesState>(mapProperties)->m_pSelectedMap = nullptr;
    tap(cell(CMapPropertiesDrawer::openItem), cell(CMapPropertiesDrawer::openItem));
    EXPECT_EQ(current(), "zozodi.frame.state.map_properties");
    // Puts back the map the drawer holds, so the later Open has one.
    stateAs<CMapPropertiesState>(mapProperties)->m_pSelectedMap = properties->selectedMap();
    // Back returns to the list.
    tap(cell(CMapPropertiesDrawer::backItem), cell(CMapPropertiesDrawer::backItem));
    EXPECT_EQ(current(), "zozodi.frame.state.found");
    // Back left the list page, so a fresh press and release on row 0 reopens the properties.
    mouse(1, page.rowRect(0).center());
    mouse(2, page.rowRect(0).center());
    settle();
    ASSERT_EQ(current(), "zozodi.frame.state.map_properties");
    tap(cell(CMapPropertiesDrawer::openItem), cell(CMapPropertiesDrawer::openItem));
    EXPECT_EQ(current(), "zozodi.frame.state.opening");
    // Opening switches to the loading state with the selected map's device path in the open event.
    EXPECT_EQ(open_map_event().path.str(), path);
}

TEST(MapPropertiesPage, NoCopyrightNoViewAndALongOnePages) {
    CRefPtr<CMapPropertiesDrawer> drawer(new CMapPropertiesDrawer());
    CMapProperties plain = record("Plain", "", "", "");
    RecordingGraphContext gc;
    // The drawer is given the address of a local record, which outlives every draw here.
    drawer->setSelectedMap(&plain);
    drawInto(*drawer, gc, {0, 0, 320, 240});
    EXPECT_FALSE(drawer->showsCopyright());
    EXPECT_TRUE(gc.named("showText:T_ID_MAP_COPYRIGHT").empty());

    CMapProperties noisy = record("Noisy", "", "", "");
    std::string text;
    for (int i = 0; i < 60; ++i) text += "Copyright holder number " + std::to_string(i) + ". ";
    noisy.m_Copyright = CString(text.c_str());
    drawer->setSelectedMap(&noisy);
    drawInto(*drawer, gc, {0, 0, 320, 240});
    ASSERT_TRUE(drawer->showsCopyright());
    CTextView& view = drawer->copyright();
    ASSERT_TRUE(view.canScroll());
    const uint32_t page = view.linesPerPage();
    EXPECT_EQ(view.firstLine(), 0u);
    view.pageDown();
    // A repaint must not reset the view's first line to 0.
    drawInto(*drawer, gc, {0, 0, 320, 240});  // the page stays through a repaint
    EXPECT_EQ(view.firstLine(), page);
    view.pageUp();
    EXPECT_EQ(view.firstLine(), 0u);
}

// What the pages look like, against reference images.
class MapPagesImages : public MapPagesTest {
protected:
    // A real 565 surface of 320 x 240; 25.4 dots per inch is one dot per millimetre.
    void SetUp() override {
        MapPagesTest::SetUp();
        surface = new CGraphContext_WinCE_GDI_AGG_565();
        ASSERT_TRUE(surface->init(320, 240));
        surface->setDPI(25.4f, 25.4f);
    }
    // Draws the whole screen into the surface, lifts the clip, and turns the 565 pixels, row
    // stride included, into RGBA for the reference compare.
    graphtest::RgbaImage shot() {
        surface->setClipRect({0, 0, 320, 240});
        root->draw(*surface, {0, 0, 320, 240});
        surface->resetClip();
        const CGraphBuffer b = surface->getSurface();
        return graphtest::from565(b.pixels, b.width, b.height, b.stride);
    }
    CRefPtr<CGraphContext_WinCE_GDI_AGG_565> surface;
};

TEST_F(MapPagesImages, ListPropertiesAndLoadingScreens) {
    const char* const props[] = {
        R"({"dataset:name": "Alpine Valley", "dataset:coverage": "Valley", "dataset:supplier": "Survey",
            "dataset:release-date": "1.2.2020"})",
        R"({"dataset:name": "Border Towns", "dataset:coverage": "Three towns", "dataset:release-date": "5.6.2021"})",
        R"({"dataset:name": "City Centre", "dataset:coverage": "Old town", "dataset:description": "Streets and squares",
            "dataset:copyright": "(c) OpenStreetMap contributors, ODbL"})",
    };
    int n = 0;
    for (const char* p : props)
        tmp.write("maps/" + std::to_string(++n) + ".ndb", buildScene(townScene(p)).image.bytes());
    // As in showList, the remembered first map is opened on the first activation, and the second
    // activation shows the list.
    remembered().setPath(CString(devicePath("maps/1.ndb").c_str()));
    ASSERT_NO_FATAL_FAILURE(makeScreen());
    // The background the application gives the screen.
    root->setDrawer(CRefPtr<CDrawer>(new CLoaderDrawer()));
    activate();
    deactivate();
    activate();
    ASSERT_EQ(current(), "zozodi.frame.state.found");
    EXPECT_TRUE(graphtest::matchesReference("map_open_list", shot()));

    CMapOpenDrawer& page = list();
    // Opens the properties of the third row.
    mouse(1, page.rowRect(2).center());
    mouse(2, page.rowRect(2).center());
    settle();
    ASSERT_EQ(current(), "zozodi.frame.state.map_properties");
    EXPECT_TRUE(graphtest::matchesReference("map_open_properties", shot()));

    // Posting an open event with any path is enough to reach the loading screen that is shot.
    open_map_event().path = CString("\\x.ndb");
    post(open_map_event());
    ASSERT_EQ(current(), "zozodi.frame.state.opening");
    EXPECT_TRUE(graphtest::matchesReference("map_open_loading", shot()));
}

}  // namespace
}  // namespace hosttest
