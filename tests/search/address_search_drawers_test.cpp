// The address search's pages as they paint and answer taps: the distance
// texts, the address and keyword rows (names shortened, words highlighted,
// wrapping, types and ancestors), the six pages' rectangles, paging at the
// end of a list, the row, part and cell under a point, and the busy
// indicator's timer.
//
// Drawn into the recording graph context, which measures a text as half its
// font size per byte (a Cyrillic letter counts twice). Text ids show as
// themselves: the tests load no language.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "framework/recording_graph_context.h"
#include "platform/thread.h"
#include "platform/wait.h"
#include "search/fake_search_engine.h"
#include "search/keyboard_fixture.h"
#include "support/wait_for.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/mapscreen/GuidanceFormat.h"
#include "zozodi/search/CAddrSrchAddressListDrawer.h"
#include "zozodi/search/CAddrSrchInputDrawer.h"
#include "zozodi/search/CAddrSrchKeywordListDrawer.h"
#include "zozodi/search/CAddrSrchNotFoundDrawer.h"
#include "zozodi/search/CAddrSrchResultTextDrawer.h"
#include "zozodi/search/CAddrSrchSelectObjectDrawer.h"
#include "zozodi/search/CAddressList.h"
#include "zozodi/search/CAddressResultList.h"
#include "zozodi/search/CKeywordResultList.h"
#include "zozodi/search/CObjectSearchResults.h"
#include "zozodi/search/DistanceText.h"

namespace {

using namespace zozodi;
using frametest::RecordingGraphContext;
using Range = CKeywordResultList::Range;

const CRectF kPage{0, 0, 100, 60};

void expectRect(const CRectF& got, const CRectF& want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-4) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4) << what;
    EXPECT_NEAR(got.width, want.width, 1e-4) << what;
    EXPECT_NEAR(got.height, want.height, 1e-4) << what;
}

// A text as it was shown: where, and at which alpha of the fill colour.
struct Shown {
    std::string text;
    float x = 0;
    float y = 0;
    float alpha = 0;
};

// The recorded calls' texts with the pen position and fill alpha each was
// drawn at.
std::vector<Shown> shownTexts(const RecordingGraphContext& gc) {
    std::vector<Shown> out;
    float x = 0, y = 0, alpha = 0;
    for (const std::string& c : gc.calls) {
        if (c.rfind("setTextPosition(", 0) == 0) {
            std::sscanf(c.c_str(), "setTextPosition(%f,%f)", &x, &y);
        } else if (c.rfind("setFillColor(", 0) == 0) {
            float r, g, b;
            std::sscanf(c.c_str(), "setFillColor(%f,%f,%f,%f)", &r, &g, &b, &alpha);
        } else if (c.rfind("showText:", 0) == 0) {
            out.push_back({c.substr(9), x, y, alpha});
        }
    }
    return out;
}

const Shown* findShown(const std::vector<Shown>& shown, const std::string& text) {
    for (const Shown& s : shown)
        if (s.text == text) return &s;
    return nullptr;
}

bool anyShownContaining(const std::vector<Shown>& shown, const std::string& part) {
    for (const Shown& s : shown)
        if (s.text.find(part) != std::string::npos) return true;
    return false;
}

// Width of a text in the recording context at a font size.
float widthAt(const std::string& text, float font) { return float(text.size()) * font * 0.5f; }

Object_search_group group(const std::string& name, std::vector<std::string> types, navcore::obj_id id = 1) {
    Object_search_group g;
    g.id = id;
    g.name = CString(name.c_str());
    for (const std::string& t : types) {
        Hier_search_head e;
        e.label = CString(t.c_str());
        g.entries.pushBack(e);
    }
    return g;
}

// Redraw requests from any thread, for the busy timers.
struct LockedRepaintLog : CRedrawSink {
    LockedRepaintLog() { set_redraw_sink(this); }
    ~LockedRepaintLog() override { set_redraw_sink(nullptr); }
    void setNeedsDisplay(const CRectF& rect) override {
        std::lock_guard<std::mutex> lock(mutex);
        rects.push_back(rect);
    }
    void setNeedsDisplay() override {
        std::lock_guard<std::mutex> lock(mutex);
        full = true;
    }
    std::vector<CRectF> taken() {
        std::lock_guard<std::mutex> lock(mutex);
        return rects;
    }
    std::mutex mutex;
    std::vector<CRectF> rects;
    bool full = false;
};

TEST(DistanceText, RoundsToTheStepOfItsSizeAndShowsKilometresWithAComma) {
    struct Snap {
        int64_t metres, shown;
    };
    for (const Snap& s : {Snap{1, 1}, Snap{24, 24}, Snap{27, 25}, Snap{49, 50}, Snap{274, 250}, Snap{275, 300},
                          Snap{975, 1000}, Snap{999, 1000}, Snap{1049, 1000}, Snap{1050, 1100}, Snap{12500, 13000}})
        EXPECT_EQ(snap_distance_int(s.metres), s.shown) << s.metres;
    for (int64_t m = 975; m <= 999; ++m) EXPECT_EQ(snap_distance_int(m), 1000) << m;

    struct Text {
        int32_t metres;
        const char* text;
    };
    const CString metre("m"), km("km");
    for (const Text& t : {Text{0, ""}, Text{-3, ""}, Text{1, "1 m"}, Text{974, "950 m"}, Text{975, "1,0 km"},
                          Text{999, "1,0 km"}, Text{1049, "1,0 km"}, Text{12345, "12,3 km"}})
        EXPECT_EQ(list_distance_text(t.metres, metre, km).str(), t.text) << t.metres;
}

// An address row 100 x 10 mm: font 4.5 mm (2.25 mm a byte), margin 1 mm.
TEST(AddressRows, TheNameStopsShortOfTheDistanceAndTheAddressLineHasTheRowLessItsMargins) {
    CAddressResultList rows;
    rows.setRect({0, 0, 100, 30});
    struct Case {
        int32_t metres;
        const char* distance;
        const char* name;
        const char* address;
    };
    const Case cases[] = {
        {12345, "12,3 T_ID_KM_SHORT", "A street whose name is far too long to share its row", ""},
        {974, "950 T_ID_METER_SHORT", "Tiny", "Street 1, Town, Region, a country with an address line far too long"},
        {0, nullptr, "A street whose name is far too long to share its row", ""},
        {0, nullptr, "Alongwordthatisfartoowidetofitthewholerowbyitselfatthisfont", ""},
    };
    for (const Case& c : cases) {
        Hier_search_item item;
        item.label = CString(c.name);
        item.text = CString(c.address);
        item.sortKey = c.metres;
        RecordingGraphContext gc;
        rows.drawRow(gc, {0, 0, 100, 10}, item);
        const std::vector<Shown> shown = shownTexts(gc);
        float nameLimit = 100;  // the row's right edge
        size_t next = 0;
        if (c.distance) {
            ASSERT_GE(shown.size(), 2u) << c.name;
            EXPECT_EQ(shown[0].text, c.distance);
            EXPECT_NEAR(shown[0].x + widthAt(c.distance, 4.5f), 99, 1e-4);  // ends m before the edge
            nameLimit = shown[0].x - 1;
            next = 1;
        } else {
            EXPECT_FALSE(anyShownContaining(shown, "T_ID_")) << c.name;
        }
        ASSERT_LT(next, shown.size());
        const Shown& name = shown[next];
        EXPECT_FLOAT_EQ(name.x, 1);
        EXPECT_FLOAT_EQ(name.y, 5);
        EXPECT_LE(name.x + widthAt(name.text, 4.5f), nameLimit + 1e-4) << name.text;
        if (widthAt(c.name, 4.5f) > nameLimit - 1) {
            EXPECT_EQ(name.text.substr(name.text.size() - 3), "...");
        } else {
            EXPECT_EQ(name.text, c.name);
        }
        if (*c.address) {
            ASSERT_EQ(shown.size(), next + 2);
            const Shown& line = shown[next + 1];
            EXPECT_FLOAT_EQ(line.alpha, 0.8f);
            EXPECT_FLOAT_EQ(line.y, 8.5f);
            EXPECT_LE(line.x + widthAt(line.text, 2.5f), 99 + 1e-4);
        } else {
            EXPECT_EQ(shown.size(), next + 1) << "no address line";
        }
    }
}

TEST(KeywordRanges, WordsAreFoundWhereANameWordStarts) {
    struct Case {
        const char* query;
        const char* text;
        std::vector<Range> ranges;
    };
    const Case cases[] = {
        {"САД", "Садовая улица", {{0, 3}}},
        {"САД", "Посадская", {}},                    // inside a word only
        {"САД", "Посадская Сад", {{10, 13}}},        // the search goes on past a hit inside a word
        {"САД", "По-садская", {{3, 6}}},             // after a hyphen
        {"5", "Дом №5", {{5, 6}}},                   // after the numero sign
        {"5", "Дом 15", {}},
        {"УЛ САД", "Садовая ул", {{0, 3}, {8, 10}}},  // sorted by start, in code points
        {"сад", "САДОВАЯ", {{0, 3}}},                // typed in lower case
        {"ЕЛКА", "ёлка", {{0, 4}}},                  // the first Ё reads as Е
        {"ЕЛКА", "Берёзовая ёлка", {}},              // only the first one
        {"ЁЛКА", "Берёзовая ёлка", {{10, 14}}},
        {"САД  УЛ", "Садовая ул", {{0, 3}, {8, 10}}},  // doubled spaces: an empty word, never matched
        {"САД САДОВ", "Садовая", {{0, 5}}},          // overlapping words are one run
        {"ПАРК", "Садовая", {}},
    };
    for (const Case& c : cases) {
        CKeywordResultList list;
        list.setKeywords(CString(c.query));
        EXPECT_TRUE(list.matchText(CString(c.text))) << c.query << " / " << c.text;
        EXPECT_EQ(list.ranges(), c.ranges) << c.query << " / " << c.text;
    }
}

TEST(KeywordRanges, AFirstLineWithEveryWordLeavesTheSecondPlainAndEachRowStartsAfresh) {
    CKeywordResultList list;
    list.setKeywords(CString("САД УЛ"));
    EXPECT_TRUE(list.matchText(CString("Садовая ул")));
    EXPECT_FALSE(list.matchText(CString("Садовая ул")));
    EXPECT_TRUE(list.ranges().empty());
    list.clearRanges();
    // One of the two words on the first line: the second line still shows
    // its words.
    EXPECT_TRUE(list.matchText(CString("Садовая")));
    EXPECT_TRUE(list.matchText(CString("ул Садовая")));
    EXPECT_EQ(list.ranges(), (std::vector<Range>{{0, 2}, {3, 6}}));
    // An empty query keeps the words; without words nothing is highlighted.
    list.setKeywords(CString());
    EXPECT_EQ(list.keywords().size(), 2u);
    CKeywordResultList none;
    EXPECT_FALSE(none.matchText(CString("Садовая")));
}

TEST(KeywordRows, EveryCharacterIsDrawnOnceWithTheWordsAtFullStrength) {
    CKeywordResultList list;
    list.setKeywords(CString("САД"));
    RecordingGraphContext gc;
    gc.setFontSize("Tahoma", 4);  // 2 mm a byte, 4 mm a Cyrillic letter
    list.drawHighlighted(gc, CString("ул Сад 2"), {1, 5});
    const std::vector<Shown> shown = shownTexts(gc);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].text, "ул ");
    EXPECT_FLOAT_EQ(shown[0].alpha, 0.7f);
    EXPECT_FLOAT_EQ(shown[0].x, 1);
    EXPECT_EQ(shown[1].text, "Сад");
    EXPECT_FLOAT_EQ(shown[1].alpha, 1.0f);
    EXPECT_FLOAT_EQ(shown[1].x, 1 + widthAt("ул ", 4));
    EXPECT_EQ(shown[2].text, " 2");
    EXPECT_FLOAT_EQ(shown[2].x, 1 + widthAt("ул Сад", 4));
}

// Rows of 100 x 10 mm: margin 1 mm, name font 4 mm (2 mm a byte), the
// types strip the lowest third of the row.
class KeywordRowTest : public testing::Test {
protected:
    void SetUp() override { list.setRect({0, 0, 100, 30}); }
    std::vector<Shown> drawObject(const Object_search_group& g) {
        gc.calls.clear();
        list.drawObjectRow(gc, row, g);
        return shownTexts(gc);
    }
    searchtest::FakeSearchEngine engine;
    CKeywordResultList list;
    RecordingGraphContext gc;
    const CRectF row{0, 0, 100, 10};
};

TEST_F(KeywordRowTest, ALongNameWrapsOntoTwoLinesAndAWordWiderThanTheRowIsCut) {
    const std::string a(20, 'A'), b(20, 'B'), c(20, 'C'), d(20, 'D');
    std::vector<Shown> shown = drawObject(group(a + " " + b + " " + c + " " + d, {}));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, a + "  " + b + "  ");
    EXPECT_FLOAT_EQ(shown[0].y, 5);
    EXPECT_EQ(shown[1].text, c + "  " + d + " ");
    EXPECT_FLOAT_EQ(shown[1].y, 9);  // the last baseline above the row's bottom

    shown = drawObject(group(std::string(60, 'X') + " Y", {}));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text.substr(shown[0].text.size() - 3), "...");
    EXPECT_LE(1 + widthAt(shown[0].text, 4), 99 + 1e-4);
    EXPECT_EQ(shown[1].text, "Y ");

    for (const char* blank : {"", "   "}) {
        shown = drawObject(group(blank, {"Street"}));
        ASSERT_EQ(shown.size(), 1u) << "'" << blank << "'";
        EXPECT_EQ(shown[0].text, "Street");
    }
}

TEST_F(KeywordRowTest, TheTypesLineEndsWithMoreWhenTheNextTypeDoesNotFit) {
    // Strip height 10/3: types at 3 mm (1.5 mm a byte), "T_ID_MORE" 13.5 mm.
    const std::string wide(50, 'W');
    struct Case {
        std::vector<std::string> types;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {{"Street", wide, "Z"}, {"Street", "T_ID_MORE"}},
        {{"Street", wide}, {"Street", wide}},  // the last one is always named
        {{"Street", "Square", "Park"}, {"Street", "Square", "Park"}},
    };
    for (const Case& c : cases) {
        std::vector<Shown> shown = drawObject(group("Name", c.types));
        ASSERT_EQ(shown.size(), c.shown.size() + 1);
        for (size_t i = 0; i < c.shown.size(); ++i) EXPECT_EQ(shown[i + 1].text, c.shown[i]);
        EXPECT_FLOAT_EQ(shown[1].x, 1);
        EXPECT_FLOAT_EQ(shown[2].x, 1 + widthAt("Street", 3) + 3);
    }
}

TEST_F(KeywordRowTest, AncestorsShowForOneTypeOnlyNearestKeptWhenTheyDoNotAllFit) {
    engine.ancestors[7] = {"Country", "Region", "Town"};
    engine.ancestors[8] = {std::string(90, 'C'), "Region", "Town"};
    struct Case {
        navcore::obj_id id;
        std::vector<std::string> types;
        const char* ancestors;
    };
    const Case cases[] = {
        {7, {"Street"}, "Country, Region, Town"},
        {8, {"Street"}, "Region, Town"},
        {7, {"Street", "Square"}, nullptr},
        {9, {"Street"}, nullptr},  // the engine has none
    };
    const float strip = 10.0f / 3;
    for (const Case& c : cases) {
        std::vector<Shown> shown = drawObject(group("Name", c.types, c.id));
        if (!c.ancestors) {
            EXPECT_EQ(shown.size(), 1 + c.types.size()) << c.id;
            continue;
        }
        ASSERT_EQ(shown.size(), 3u) << c.id;
        EXPECT_EQ(shown[2].text, c.ancestors);
        // 0.6 of the strip: 1 mm a byte, ending a margin before the edge.
        EXPECT_NEAR(shown[2].x, 99 - float(shown[2].text.size()), 1e-3);
        EXPECT_NEAR(shown[2].y, 10 - 0.24f * strip - 0.05f * strip, 1e-4);
    }
}

TEST_F(KeywordRowTest, ACategoryRowShowsItsNameInCapitalsOverTheWordForObjects) {
    Object_search_group tag = group("Аптека", {});
    tag.categoryRow = true;
    gc.calls.clear();
    list.drawTagRow(gc, row, tag);
    const std::vector<Shown> shown = shownTexts(gc);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "АПТЕКА");
    EXPECT_FLOAT_EQ(shown[0].y, 5);
    EXPECT_EQ(shown[1].text, "T_ID_OBJECTS");
    EXPECT_NEAR(shown[1].y, 10 - 0.24f * 3.33f, 1e-3);
}

// The six pages laid out on a 100 x 60 mm frame: margin 0.6 mm (1 mm on
// the query page).
TEST(AddressSearchPages, TheRectanglesOfTheSixPages) {
    const CRectF title{0, 0, 100, 5.4f}, bar{0, 52.8f, 100, 7.2f}, header{1.2f, 5.4f, 97.6f, 9},
        list{0.6f, 15, 98.8f, 37.2f}, up{86, 5.4f, 14, 14}, down{86, 38.8f, 14, 14},
        busy{100.0f / 3, 20, 100.0f / 3, 20};

    CRefPtr<CAddrSrchInputDrawer> input(new CAddrSrchInputDrawer);
    input->layout(kPage);
    using I = CAddrSrchInputDrawer;
    expectRect(input->part(I::keyboardArea), {0, 14.4f, 100, 38.4f}, "keyboard");
    expectRect(input->part(I::inputBox), {1, 6.4f, 68, 7}, "input box");
    expectRect(input->part(I::searchButton), {79, 6.4f, 20, 7}, "search button");
    expectRect(input->part(I::titleStrip), title, "input title");
    expectRect(input->part(I::buttonBar), bar, "input bar");

    CRefPtr<CAddrSrchKeywordListDrawer> keywords(new CAddrSrchKeywordListDrawer);
    keywords->layout(kPage);
    using K = CAddrSrchKeywordListDrawer;
    CRefPtr<CAddrSrchAddressListDrawer> addresses(new CAddrSrchAddressListDrawer);
    addresses->layout(kPage);
    using A = CAddrSrchAddressListDrawer;
    CRefPtr<CAddrSrchSelectObjectDrawer> types(new CAddrSrchSelectObjectDrawer);
    types->layout(kPage);
    using S = CAddrSrchSelectObjectDrawer;
    const CRectF want[] = {up, down, list, title, bar, header};
    for (int32_t a = 0; a < 6; ++a) {
        expectRect(keywords->area(a), want[a], "keyword list area " + std::to_string(a));
        expectRect(addresses->area(a), want[a], "address list area " + std::to_string(a));
    }
    expectRect(types->area(S::scrollUp), up, "types up");
    expectRect(types->area(S::scrollDown), down, "types down");
    expectRect(types->area(S::grid), list, "types grid");
    expectRect(types->area(S::buttonBar), bar, "types bar");
    expectRect(types->area(S::titleStrip), title, "types title");
    EXPECT_NEAR(types->cellWidth(), 49.4f, 1e-4);
    EXPECT_NEAR(types->cellHeight(), 9.3f, 1e-4);
    EXPECT_EQ(types->cellsPerPage(), 8);
    EXPECT_NEAR(keywords->resultList().rowHeight(), 12.4f, 1e-4);
    EXPECT_NEAR(addresses->resultList().rowHeight(), 12.4f, 1e-4);
    expectRect(addresses->busyIndicatorRect(), busy, "address list busy indicator");
    EXPECT_EQ(addresses->partAt({50, 30}), A::list);
    EXPECT_EQ(keywords->partAt({50, 10}), K::none);  // the header is no part of a tap

    CRefPtr<CAddrSrchResultTextDrawer> searching(new CAddrSrchResultTextDrawer);
    searching->layout(kPage);
    CRefPtr<CAddrSrchNotFoundDrawer> notFound(new CAddrSrchNotFoundDrawer);
    notFound->layout(kPage);
    expectRect(searching->busyRect(), busy, "searching busy indicator");
    for (int32_t a : {0, 1}) {
        expectRect(searching->area(a), a == 0 ? title : bar, "searching area");
        expectRect(notFound->area(a), a == 0 ? title : bar, "not found area");
    }
}

TEST(AddressSearchPages, TheTopEdgeOfAnAreaIsOutsideAndItsLeftEdgeInside) {
    CRefPtr<CAddrSrchAddressListDrawer> addresses(new CAddrSrchAddressListDrawer);
    addresses->layout(kPage);
    using A = CAddrSrchAddressListDrawer;
    addresses->resultList().setFirstRow(3);
    struct Case {
        CPointF point;
        int32_t row, part;
    };
    const Case cases[] = {
        {{50, 15}, -1, A::none},       // the list's top edge
        {{50, 15.01f}, 3, A::list},
        {{0.6f, 20}, 3, A::list},      // the list's left edge
        {{0.59f, 20}, -1, A::none},
        {{50, 27.5f}, 4, A::list},     // a row's top edge belongs to the row above
        {{50, 27.41f}, 4, A::list},
        {{50, 52.19f}, 5, A::list},
        {{50, 5.4f}, -1, A::none},     // the title's bottom edge and the header's top
        {{86, 5.5f}, -1, A::scrollUp},
        {{99.9f, 52.79f}, -1, A::scrollDown},
        {{99.9f, 52.8f}, -1, A::none},  // the bar's top edge
        {{10, 52.81f}, -1, A::buttonBar},
        {{50, 10}, -1, A::header},
        {{10, 60}, -1, A::none},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(addresses->rowAt(c.point), c.row) << c.point.x << "," << c.point.y;
        EXPECT_EQ(addresses->partAt(c.point), c.part) << c.point.x << "," << c.point.y;
    }
}

class ResultPagesTest : public testing::Test {
protected:
    void SetUp() override {
        engine.script("Сад", 5);
        engine.script("Street", 6);
        engine.script("Four", 4);
        engine.script("Three", 3);
    }
    searchtest::FakeSearchEngine engine;
    CObjectSearchResults results;
    CAddressList addresses;
    RecordingGraphContext gc;
};

TEST_F(ResultPagesTest, AKeywordPageStepsForwardOnlyWhileResultsFollow) {
    CRefPtr<CAddrSrchKeywordListDrawer> drawer(new CAddrSrchKeywordListDrawer);
    drawer->layout(kPage);
    results.search(CString("Сад"));
    drawer->showResults(results);
    CKeywordResultList& list = drawer->resultList();
    drawer->nextPage();
    EXPECT_EQ(list.firstRow(), 3);
    drawer->nextPage();  // five results: a page from 6 would be empty
    EXPECT_EQ(list.firstRow(), 3);
    // The last page: two rows, the third empty and unshaded; the pressed
    // row framed.
    list.setSelectedRow(4);
    drawer->draw(kPage, gc);
    const std::vector<Shown> shown = shownTexts(gc);
    // The rows' names come as the highlighted word and the rest.
    EXPECT_TRUE(findShown(shown, " 4") && findShown(shown, " 5"));
    EXPECT_FALSE(findShown(shown, " 3"));
    EXPECT_EQ(gc.named("fillRect"), (std::vector<std::string>{"fillRect(0.6,15,98.8,12.4)"}));
    ASSERT_TRUE(findShown(shown, "T_ID_SEARCHED "));
    const Shown* query = findShown(shown, "Сад");
    ASSERT_TRUE(query);
    EXPECT_FLOAT_EQ(query->x, 1.2f + widthAt("T_ID_SEARCHED ", 3.6f));
    EXPECT_TRUE(findShown(shown, "T_ID_OBJECTS_FOUND"));
    // Row 4 framed inside its edges, the thick line's width in.
    const std::string frame = "addRoundedRect(1.1,27.9,97.8,11.4,0.1,0.3)";
    EXPECT_EQ(std::count(gc.calls.begin(), gc.calls.end(), frame), 1);
    EXPECT_EQ(gc.named("addRoundedRect(").size(), 4u);  // with the bar's Back, To map and By distance

    // Without results the step is kept.
    results.search(CString("nothing"));
    drawer->showResults(results);
    drawer->nextPage();
    EXPECT_EQ(list.firstRow(), 3);
}

TEST_F(ResultPagesTest, AnAddressPageStepsForwardOnlyWhileItemsFollowAndCountsItsPages) {
    CRefPtr<CAddrSrchAddressListDrawer> drawer(new CAddrSrchAddressListDrawer);
    drawer->layout(kPage);
    addresses.start(engine.objectResultsSource(CString("Street")));
    drawer->showList(addresses);
    CAddressResultList& list = drawer->resultList();
    drawer->nextPage();
    EXPECT_EQ(list.firstRow(), 3);
    drawer->nextPage();
    EXPECT_EQ(list.firstRow(), 3);

    struct Case {
        const char* text;
        bool objects;
        const char* counter;  // null: none
        const char* found;
    };
    const Case cases[] = {
        {"Four", false, "1 T_ID_PAGES_OF 2", "T_ID_ADDRESSES_FOUND"},
        {"Three", true, nullptr, "T_ID_OBJECTS_FOUND"},
    };
    for (const Case& c : cases) {
        addresses.start(engine.objectResultsSource(CString(c.text)));
        drawer->showList(addresses);
        drawer->setObjects(c.objects);
        gc.calls.clear();
        drawer->draw(kPage, gc);
        const std::vector<Shown> shown = shownTexts(gc);
        std::string title = c.text;
        for (char& ch : title) ch = char(std::toupper(ch));
        EXPECT_TRUE(findShown(shown, title)) << c.text;
        EXPECT_TRUE(findShown(shown, c.found)) << c.text;
        EXPECT_TRUE(findShown(shown, std::string(c.text) + " 1")) << c.text;
        if (c.counter) {
            const Shown* counter = findShown(shown, c.counter);
            ASSERT_TRUE(counter) << c.text;
            // Right-aligned a margin before the header's right edge.
            EXPECT_NEAR(counter->x + widthAt(c.counter, 2.7f), 98.2f, 1e-3);
            EXPECT_NEAR(counter->y, 5.4f + 0.85f * 9, 1e-4);
        } else {
            EXPECT_FALSE(anyShownContaining(shown, "T_ID_PAGES_OF")) << c.text;
        }
    }

    // While the list fills, the busy panel hides the header, the rows and
    // the page buttons.
    drawer->setBusy(true);
    gc.calls.clear();
    drawer->draw(kPage, gc);
    const std::vector<Shown> busy = shownTexts(gc);
    EXPECT_FALSE(anyShownContaining(busy, "Three"));
    EXPECT_FALSE(anyShownContaining(busy, "T_ID_OBJECTS_FOUND"));
    EXPECT_TRUE(findShown(busy, "T_ID_BACK"));
    EXPECT_FALSE(gc.named("addEllipse").empty());  // the indicator's dots
}

TEST_F(ResultPagesTest, TheTypeGridPagesByEightAndFindsTheCellUnderAPoint) {
    CRefPtr<CAddrSrchSelectObjectDrawer> drawer(new CAddrSrchSelectObjectDrawer);
    drawer->layout(kPage);
    const CPointF secondRowSecondColumn{0.6f + 49.4f * 1.5f, 15 + 9.3f * 1.5f};
    // Without a shown result only the strip, the bar and the buttons show,
    // no cell is hit, and a step forward is kept.
    drawer->draw(kPage, gc);
    EXPECT_FALSE(anyShownContaining(shownTexts(gc), "T_ID_OBJECT_SELECTED"));
    EXPECT_EQ(drawer->cellAt(secondRowSecondColumn), -1);

    std::vector<std::string> nine;
    for (int i = 0; i < 9; ++i) nine.push_back("Type " + std::to_string(i));
    const Object_search_group result = group("Садовая", nine);
    drawer->setShownResult(&result);
    gc.calls.clear();
    drawer->draw(kPage, gc);
    std::vector<Shown> shown = shownTexts(gc);
    EXPECT_TRUE(findShown(shown, "Type 7"));
    EXPECT_FALSE(findShown(shown, "Type 8"));
    EXPECT_TRUE(findShown(shown, "Садовая"));
    EXPECT_EQ(drawer->cellAt(secondRowSecondColumn), 3);
    // Chessboard shading: cells 0, 3, 4 and 7 of the page.
    EXPECT_EQ(gc.named("fillRect"), (std::vector<std::string>{"fillRect(0.6,15,49.4,9.3)", "fillRect(50,24.3,49.4,9.3)",
                                                              "fillRect(0.6,33.6,49.4,9.3)",
                                                              "fillRect(50,42.9,49.4,9.3)"}));
    expectRect(drawer->cellRect(5), {50, 15 + 2 * 9.3f, 49.4f, 9.3f}, "the sixth type");
    drawer->nextPage();
    EXPECT_EQ(drawer->firstCell(), 8);
    gc.calls.clear();
    drawer->draw(kPage, gc);
    shown = shownTexts(gc);
    EXPECT_TRUE(findShown(shown, "Type 8"));
    EXPECT_FALSE(findShown(shown, "Type 7"));
    EXPECT_EQ(drawer->cellAt(secondRowSecondColumn), -1);  // 11 is past the nine types
    drawer->nextPage();
    EXPECT_EQ(drawer->firstCell(), 8);

    std::vector<std::string> twelve = nine;
    for (int i = 9; i < 12; ++i) twelve.push_back("Type " + std::to_string(i));
    const Object_search_group more = group("Садовая", twelve);
    drawer->setShownResult(&more);
    drawer->setFirstCell(8);
    EXPECT_EQ(drawer->cellAt(secondRowSecondColumn), 11);
    EXPECT_EQ(drawer->cellAt({50, 15}), -1);  // the grid's top edge
}

// Where each text ends in the recording context: the pen's x plus the
// text's width at the font size set last before it.
std::vector<std::pair<std::string, float>> textEnds(const RecordingGraphContext& gc) {
    std::vector<std::pair<std::string, float>> out;
    float x = 0, y = 0, font = 0;
    for (const std::string& c : gc.calls) {
        if (c.rfind("setTextPosition(", 0) == 0) {
            std::sscanf(c.c_str(), "setTextPosition(%f,%f)", &x, &y);
        } else if (c.rfind("setFontSize:", 0) == 0) {
            std::sscanf(c.c_str() + c.find('(') + 1, "%f", &font);
        } else if (c.rfind("showText:", 0) == 0) {
            out.emplace_back(c.substr(9), x + widthAt(c.substr(9), font));
        }
    }
    return out;
}

TEST_F(ResultPagesTest, ALongNameStaysInTheHeaderAndALongTypeInItsCell) {
    CRefPtr<CAddrSrchSelectObjectDrawer> drawer(new CAddrSrchSelectObjectDrawer);
    drawer->layout(kPage);
    const Object_search_group result = group(std::string(120, 'X'), {std::string(120, 'Y'), "Short"});
    drawer->setShownResult(&result);
    gc.calls.clear();
    drawer->draw(kPage, gc);
    const CRectF cell = drawer->cellRect(0);
    bool name = false, type = false, shortType = false;
    for (const auto& [text, end] : textEnds(gc)) {
        if (text.rfind("XXX", 0) == 0) {
            name = true;
            EXPECT_NE(text.find("..."), std::string::npos) << text;
            EXPECT_LE(end, kPage.x + kPage.width) << text;
        } else if (text.rfind("YYY", 0) == 0) {
            type = true;
            EXPECT_LE(end, cell.x + cell.width) << text;
        } else if (text == "Short") {
            shortType = true;  // a type that fits is shown whole
        }
    }
    EXPECT_TRUE(name && type && shortType);
}

class InputPageTest : public keyboardtest::KeyboardTest {};

TEST_F(InputPageTest, MoreSymbolsShowsForALayoutOfSeveralPagesAndAnEmptyTextHasNoCursor) {
    keyboardtest::writeLayouts((tmp.path() / "default.layout").string(),
                               {{2, "En", "QWERTYUIOP ASDFGHJKL ZXCVBNM"}, {1, "Sym", "123 456 789 0+- ()* /.,"}});
    KeyboardLayouts several;
    ASSERT_TRUE(several.load(CString("default.layout"), 0));
    CRefPtr<CAddrSrchInputDrawer> drawer(new CAddrSrchInputDrawer(several));
    using I = CAddrSrchInputDrawer;
    for (const char* name : {"En", "Sym"}) {
        several.selectByName(CString(name));
        RecordingGraphContext page;
        drawer->draw(kPage, page);
        const bool severalPages = several.pageCount() > 1;
        EXPECT_EQ(std::string(name) == "Sym", severalPages);
        EXPECT_EQ(drawer->itemBar().isItemEnabled(I::itemMoreSymbols), severalPages) << name;
        EXPECT_EQ(findShown(shownTexts(page), "T_ID_MORE_SYMBOLS") != nullptr, severalPages) << name;
        // An empty text: neither text nor cursor in the box.
        for (const std::string& m : page.named("moveTo")) EXPECT_EQ(m.find(",7.4)"), std::string::npos) << name;
    }
    drawer->setText(CString("Сад"));
    gc.calls.clear();
    drawer->draw(kPage, gc);
    const std::vector<Shown> shown = shownTexts(gc);
    const Shown* text = findShown(shown, "Сад");
    ASSERT_TRUE(text);
    EXPECT_FLOAT_EQ(text->x, 2);
    EXPECT_FLOAT_EQ(text->y, 6.4f + 0.7f * 7);
    // The cursor 1.5 margins after the text (font 3.5 mm: 1.75 mm a byte).
    const float cx = 1 + 1.5f + widthAt("Сад", 3.5f);
    const std::string cursor = "moveTo(" + RecordingGraphContext::num(cx) + ",7.4)";
    EXPECT_EQ(std::count(gc.calls.begin(), gc.calls.end(), cursor), 1);
}

TEST_F(ResultPagesTest, TheNotFoundPageCentresTheSearchedTextOverItsMessage) {
    results.search(CString("Abc"));
    CRefPtr<CAddrSrchNotFoundDrawer> drawer(new CAddrSrchNotFoundDrawer(results));
    drawer->draw(kPage, gc);
    const std::vector<Shown> shown = shownTexts(gc);
    const Shown* text = findShown(shown, "Abc");
    const Shown* message = findShown(shown, "T_ID_NOT_FOUND");
    ASSERT_TRUE(text && message);
    EXPECT_NEAR(text->x, (100 - widthAt("Abc", 7)) / 2, 1e-4);
    EXPECT_NEAR(text->y, 27, 1e-4);
    EXPECT_NEAR(message->x, (100 - widthAt("T_ID_NOT_FOUND", 5)) / 2, 1e-4);
    EXPECT_NEAR(message->y, 36, 1e-4);
    EXPECT_EQ(drawer->partAt({50, 55}), CAddrSrchNotFoundDrawer::buttonBar);
    EXPECT_EQ(drawer->partAt({50, 30}), CAddrSrchNotFoundDrawer::none);
}

// The timers run for real here: the test waits for ticks, never for a time.
TEST(BusyIndicators, TicksTurnTheIndicatorRepaintOnlyItAndEndWithTheDrawer) {
    LockedRepaintLog repaints;
    CRefPtr<CAddrSrchAddressListDrawer> addresses(new CAddrSrchAddressListDrawer);
    CRefPtr<CAddrSrchResultTextDrawer> searching(new CAddrSrchResultTextDrawer);
    EXPECT_EQ(addresses->busyTimer().period(), 70);
    EXPECT_EQ(searching->busyTimer().period(), 100);
    EXPECT_EQ(addresses->busyTimer().priority(), -1);
    EXPECT_EQ(searching->busyTimer().priority(), -1);
    RecordingGraphContext gc;
    addresses->draw(kPage, gc);
    searching->draw(kPage, gc);

    // A tick while the list shows turns nothing and repaints nothing.
    addresses->tick();
    EXPECT_TRUE(repaints.taken().empty());
    EXPECT_FLOAT_EQ(addresses->busyIndicator().m_StartAngle, 0);
    addresses->setBusy(true);
    addresses->tick();
    EXPECT_NEAR(addresses->busyIndicator().m_StartAngle, 0.08727f, 1e-6);
    EXPECT_EQ(addresses->busyIndicator().m_TrailCount, 4);
    for (int i = 0; i < 3; ++i) addresses->tick();
    EXPECT_EQ(addresses->busyIndicator().m_TrailCount, 5);  // at most five dots

    searching->tick();
    EXPECT_NEAR(searching->busyIndicator().m_StartAngle, 0.08727f, 1e-6);
    const std::vector<CRectF> rects = repaints.taken();
    ASSERT_EQ(rects.size(), 5u);
    for (const CRectF& r : rects) expectRect(r, {100.0f / 3, 20, 100.0f / 3, 20}, "a tick's repaint");
    EXPECT_FALSE(repaints.full);

    // On their own threads; destroying the drawers ends them.
    addresses->startBusyTimer();
    searching->startBusyTimer();
    ASSERT_TRUE(navtest::wait_for([&] { return repaints.taken().size() >= 11; }));
    addresses.reset();
    searching.reset();
    const size_t afterDrawersWent = repaints.taken().size();
    ASSERT_TRUE(platform::wait_for_all_threads(platform::infinite));
    EXPECT_EQ(repaints.taken().size(), afterDrawersWent);
}

}  // namespace
