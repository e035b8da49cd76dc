// The on-screen keyboard: its geometry, what presses, slides and holds
// type, multi-tap keys, the keys repainted when the typeable characters
// change, and the keyboard languages page.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "search/keyboard_fixture.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CTitlePath.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/search/CKeyboardLanguagesScreen.h"
#include "zozodi/search/KeyboardEvents.h"

namespace keyboardtest {
namespace {

// Positions come from float sums such as 10 * 8.3, which are not exact, hence the 1e-4 tolerance.
void expectRect(const CRectF& got, const CRectF& want) {
    EXPECT_NEAR(got.x, want.x, 1e-4);
    EXPECT_NEAR(got.y, want.y, 1e-4);
    EXPECT_NEAR(got.width, want.width, 1e-4);
    EXPECT_NEAR(got.height, want.height, 1e-4);
}

TEST_F(KeyboardTest, TheKeysOfAHundredBySixtyKeyboard) {
    build("En");
    const float y = kKeyboard.y;
    EXPECT_FLOAT_EQ(drawer->gap(), 1);
    // Four rows of 14.75 fill 59 of the keyboard's 60 units of height; the grid's top below adds
    // half the spare unit (0.5).
    EXPECT_FLOAT_EQ(drawer->keyWidth(), 8.3f);
    EXPECT_FLOAT_EQ(drawer->keyHeight(), 14.75f);
    expectRect(drawer->area(CKeyboardDrawer::deleteKey), {80, y, 20, 14.75f});
    // Space ends at 79, one gap short of delete at 80.
    expectRect(drawer->area(CKeyboardDrawer::spaceKey), {59, y, 20, 14.75f});
    // 24.9 is three key widths of 8.3.
    expectRect(drawer->area(CKeyboardDrawer::languageButtons), {0, y, 24.9f, 14.75f});
    expectRect(drawer->area(CKeyboardDrawer::previewBox), {(100 - 14.75f) / 2, y, 14.75f, 14.75f});
    const float top = y + 14.75f + (60 - 59) / 2.0f;
    expectRect(drawer->area(CKeyboardDrawer::keyGrid), {0, top, 100, 3 * 14.75f});
    // "QWERTYUIOP " centred, its space the eleventh key; "ZXCVBNM" below.
    expectRect(drawer->keyRect(0), {(100 - 11 * 8.3f) / 2, top, 8.3f, 14.75f});
    expectRect(drawer->keyRect(10), {(100 - 11 * 8.3f) / 2 + 10 * 8.3f, top, 8.3f, 14.75f});
    expectRect(drawer->keyRect(21), {(100 - 7 * 8.3f) / 2, top + 2 * 14.75f, 8.3f, 14.75f});
    // The thirteen keys of the Russian top row share the keyboard's width
    // instead of reaching beyond its sides.
    settings->setActiveByName(CString("Ru"), false);
    layouts.selectByName(CString("Ru"));
    paint();
    // Thirteen keys of 8.3 would need 107.9 units, so the row is fitted to run exactly from 0 to
    // 100.
    EXPECT_NEAR(drawer->keyRect(0).x, 0, 1e-4);
    EXPECT_NEAR(drawer->keyRect(12).x + drawer->keyRect(12).width, 100, 1e-4);
    // The language buttons: one per entry, at most one per layout.
    settings->promoteLayout(CString("De"));
    paint();
    // De now has an entry but no layout, so four entries give only three buttons.
    EXPECT_EQ(settings->m_Count, 4);
    EXPECT_EQ(drawer->languageButtonCount(), 3);
    CKeyboardDrawer::Hit hit;
    // x = 25.9 lies past the 24.9-wide button area; x = 17.6 falls in the third 8.3-wide slot
    // (16.6 to 24.9), whose hit carries code 2.
    EXPECT_EQ(drawer->hitTest({8.3f * 3 + 1, y + 5}, hit), CKeyboardDrawer::none);
    EXPECT_EQ(drawer->hitTest({8.3f * 2 + 1, y + 5}, hit), CKeyboardDrawer::languageButtons);
    EXPECT_EQ(hit.code, 2u);
}

TEST_F(KeyboardTest, WhatPressesSlidesAndHoldsType) {
    struct Case {
        const char* what;
        std::vector<std::string> typed;
        void (*run)(KeyboardTest&);
    };
    const Case cases[] = {
        {"a tap on Q", {"Q"}, [](KeyboardTest& t) { t.tap(t.keyCentre(0)); }},
        {"Q slid to W", {"W"},
         [](KeyboardTest& t) {
             t.press(t.keyCentre(0));
             // The character typed is the key under the release, not the key first pressed.
             t.move(t.keyCentre(1));
             t.release(t.keyCentre(1));
         }},
        {"Q slid onto delete", {"Q"},
         [](KeyboardTest& t) {
             // Delete is not a character key, so a release there types the pressed Q instead.
             t.press(t.keyCentre(0));
             t.move(t.areaCentre(CKeyboardDrawer::deleteKey));
             t.release(t.areaCentre(CKeyboardDrawer::deleteKey));
         }},
        {"Q slid onto space", {" "},
         [](KeyboardTest& t) {
             t.press(t.keyCentre(0));
             t.move(t.areaCentre(CKeyboardDrawer::spaceKey));
             t.release(t.areaCentre(CKeyboardDrawer::spaceKey));
         }},
        {"a disabled key", {},
         [](KeyboardTest& t) {
             // Only W stays enabled once the active-buttons event is dispatched, so pressing Q
             // does not capture the pointer.
             t.layouts.setAllowedChars(std::vector<uint32_t>{'w'});
             t.root->queue().post(CRefPtr<CEvent>(active_buttons_event_instance().get()));
             t.root->queue().dispatch();
             t.press(t.keyCentre(0));
             EXPECT_FALSE(t.frame->isCapturing());
             t.release(t.keyCentre(0));
         }},
        {"a release outside every key", {},
         [](KeyboardTest& t) {
             // Releases with no press before them type nothing.
             t.release(t.keyCentre(0));
             t.release({50, 79.9f});
         }},
        {"a short press of delete", {"delete"}, [](KeyboardTest& t) { t.tap(t.areaCentre(CKeyboardDrawer::deleteKey)); }},
        {"delete held 800 ms", {"repeat", "repeat", "repeat", "repeat", "delete end"},
         [](KeyboardTest& t) {
             t.press(t.areaCentre(CKeyboardDrawer::deleteKey));
             // Held for 800 ms, delete reports four repeats, then "delete end" once the following
             // 500 ms have passed.
             t.advance(800);
             t.release(t.areaCentre(CKeyboardDrawer::deleteKey));
             t.advance(500);
         }},
        // The second press moves the first chain's event instead of
        // starting a second chain beside it.
        {"delete pressed, released and pressed again within 500 ms",
         {"delete", "repeat", "repeat", "repeat", "repeat", "delete end"},
         [](KeyboardTest& t) {
             const CPointF del = t.areaCentre(CKeyboardDrawer::deleteKey);
             t.press(del);
             t.advance(100);
             t.release(del);
             t.advance(100);
             // The first tap reports "delete"; the second press then yields the same four repeats
             // and a single "delete end".
             t.press(del);
             t.advance(800);
             t.release(del);
             t.advance(500);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        build("En");
        c.run(*this);
        EXPECT_EQ(typed.calls, c.typed);
        EXPECT_FALSE(frame->isCapturing());
        typed.calls.clear();
        layouts.clearAllowedChars();
        // TEST_F runs SetUp and TearDown only once around the body, so each case calls them itself
        // to start on a fresh fixture.
        TearDown();
        SetUp();
    }
}

TEST_F(KeyboardTest, MultiTapKeysCycleAndCommit) {
    // The layout is code 3, multi-tap, and is named Ru so that build("Ru") shows it.
    writeLayouts((tmp.path() / "default.layout").string(), {{3, "Ru", "abc|def|ghi jkl|mno|pqrs"}});
    struct Case {
        const char* what;
        int presses;
        bool otherKey;
        std::vector<std::string> typed;
    };
    // The key "abc|" cycles through its four characters, so a fifth press is back at "a".
    const Case cases[] = {
        {"one press", 1, false, {"a"}},
        {"two presses", 2, false, {"b"}},
        {"three presses", 3, false, {"c"}},
        {"four presses: the separator", 4, false, {"|"}},
        {"five presses: round again", 5, false, {"a"}},
        {"another key's release types at once", 1, true, {"a", "d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        build("Ru");
        ASSERT_TRUE(layouts.isMultiTap(drawer->drawnLayout()));
        const CPointF abc = drawer->area(CKeyboardDrawer::keyGrid).center();  // the middle key of the first row
        // Five units below the grid's top is inside the first row; first lands on "abc|" and
        // second on "def|".
        const CPointF first{abc.x - 3 * drawer->keyWidth(), drawer->area(CKeyboardDrawer::keyGrid).y + 5};
        const CPointF second{abc.x, first.y};
        for (int i = 0; i < c.presses; ++i) {
            tap(first);
            // 300 ms between taps keeps each tap within the same cycle.
            advance(300);
        }
        if (c.otherKey) {
            // A release on another key commits the pending "a" at once; the new "d" is committed
            // only after the following 1000 ms.
            tap(second);
            EXPECT_EQ(typed.calls, std::vector<std::string>{"a"});
        } else {
            // Only 900 ms since the last release, short of the 1000 ms that commits the character.
            advance(600);
            EXPECT_TRUE(typed.calls.empty());  // not before 1000 ms after the last release
        }
        advance(1000);
        EXPECT_EQ(typed.calls, c.typed);
        typed.calls.clear();
        TearDown();
        SetUp();
    }
}

TEST_F(KeyboardTest, OnlyTheKeysWhoseStateChangedAreRepainted) {
    build("En");
    RepaintLog repaints;
    // Posting and dispatching the active-buttons event is what makes the keyboard compare the new
    // mask with the old one and repaint.
    auto restrict = [&](std::vector<uint32_t> chars) {
        repaints.rects.clear();
        layouts.setAllowedChars(chars);
        root->queue().post(CRefPtr<CEvent>(active_buttons_event_instance().get()));
        root->queue().dispatch();
        return repaints.rects;
    };
    // From every key to Q and W: all the others.
    EXPECT_EQ(restrict({'q', 'w'}).size(), 26u);
    // W off, E on: exactly those two.
    const std::vector<CRectF> two = restrict({'q', 'e'});
    ASSERT_EQ(two.size(), 2u);
    // W is key 1 and E is key 2; the rectangles come in key order.
    expectRect(two[0], drawer->keyRect(1));
    expectRect(two[1], drawer->keyRect(2));
    // Unchanged: nothing.
    EXPECT_TRUE(restrict({'e', 'q'}).empty());
    // Painted dimmed: the disabled keys' fill.
    paint();
    int dimmed = 0;
    // One dimmed fill is counted for each of the 26 disabled keys.
    for (const std::string& call : gc.calls) dimmed += call == "setFillColor(0.4,0.4,0.4,0.3)";
    EXPECT_EQ(dimmed, 26);
    // The root's activation enables every key again.
    repaints.rects.clear();
    root->queue().post(activate_root_event());
    root->queue().dispatch();
    EXPECT_EQ(layouts.activeKeyMask(false), KeyboardLayouts::kAllKeys);
}

// The languages page alone in a machine of its own, as the typing screens
// hold it.
class LanguagesMachine : public CFrameFSM {
public:
    explicit LanguagesMachine(KeyboardSettingsList& settings, KeyboardLayouts& layouts)
        : m_State(new CKeyboardLanguagesState(settings)), m_Drawer(new CKeyboardLanguagesDrawer(layouts)) {}
    // The drawer is attached before the state is handed out, and the back event leads from the
    // state to itself, so going back keeps the page in its only state.
    void getInitialState(CRefPtr<CFSMState>& state) override {
        m_State->setDrawer(CRefPtr<CDrawer>(m_Drawer.get()));
        state = CRefPtr<CFSMState>(m_State.get());
        addTransition(state, &CSettingsBackEvent::classInfo(), state);
    }
    CRefPtr<CKeyboardLanguagesState> m_State;
    CRefPtr<CKeyboardLanguagesDrawer> m_Drawer;
};

struct Recorder : CEventHandler {
    // Records the class name of every event the handler is given.
    void handle(CRefPtr<CEvent>& event) override { seen.push_back(event->getClass()->name); }
    std::vector<std::string> seen;
};

TEST_F(KeyboardTest, TheLanguagesPageChoosesALayout) {
    build("Ru");
    CRefPtr<LanguagesMachine> page(new LanguagesMachine(*settings, layouts));
    page->start();
    CRefPtr<CFrame> pageFrame(new CFrame);
    pageFrame->setRect({0, 0, 100, 60});
    pageFrame->setFSM(CRefPtr<CFrameFSM>(page.get()));
    root->addChild(pageFrame);
    CRefPtr<Recorder> posted(new Recorder);
    const CClassInfo* watched[] = {&CSettingsBackEvent::classInfo(), &CShowFrameEvent::classInfo()};
    // Only the two classes listed are handed to the recorder.
    root->queue().installHandler(CRefPtr<CEventHandler>(posted.get()), 2, watched);
    CRefPtr<CEvent> select(keyboard_language_select_event_instance().get());
    // Re-entering with the select event posts a show-frame event and hides the keyboard.
    page->m_State->onReenter(select);
    root->queue().dispatch();
    EXPECT_EQ(posted->seen, std::vector<std::string>{"zozodi.event.showframe"});
    EXPECT_FALSE(frame->isVisible());  // the keyboard is hidden

    CKeyboardLanguagesDrawer& d = *page->m_Drawer;
    d.draw({0, 0, 100, 60}, gc);
    // Three layouts fill a 3 by 3 grid.
    EXPECT_EQ(d.rows(), 3);
    EXPECT_EQ(d.columns(), 3);
    EXPECT_NEAR(d.cellWidth(), 85.4f / 3 - 0.6f, 1e-3);
    EXPECT_NEAR(d.cellHeight(), 46.2f / 3 - 0.6f, 1e-3);
    EXPECT_FALSE(d.morePages());
    ASSERT_EQ(d.buttonCount(), 3);
    EXPECT_EQ(d.layoutName(2), "En");

    // Pressed on one button and released on another: nothing.
    posted->seen.clear();
    // 1 presses and 2 releases; with the two on different buttons, nothing is chosen and Ru stays
    // current.
    root->dispatchMouse(1, d.buttonRect(0).center());
    root->dispatchMouse(2, d.buttonRect(2).center());
    root->queue().dispatch();
    EXPECT_TRUE(posted->seen.empty());
    EXPECT_EQ(layouts.current()->name, "Ru");
    // English chosen: current, second among the language buttons, back.
    root->dispatchMouse(1, d.buttonRect(2).center());
    root->dispatchMouse(2, d.buttonRect(2).center());
    root->queue().dispatch();
    EXPECT_EQ(layouts.current()->name, "En");
    std::vector<std::string> order;
    for (int i = 0; i < settings->m_Count; ++i) order.push_back(settings->at(i)->m_Name.get().str());
    // En is moved second, ahead of Ru, and marked active, and a back event is posted.
    EXPECT_EQ(order, (std::vector<std::string>{"123", "En", "Ru"}));
    EXPECT_EQ(settings->at(1)->m_Active.get(), 1);
    EXPECT_EQ(posted->seen, std::vector<std::string>{"zozodi.event.settings.back"});
    root->queue().uninstallHandler(CRefPtr<CEventHandler>(posted.get()), 0, nullptr);
    CRefPtr<CEvent> none;
    // The page is left and its frame removed, so the fixture's root can be torn down.
    page->m_State->leave(none);
    root->removeChild(pageFrame);
}

TEST_F(KeyboardTest, TenLayoutsTakeTwoPages) {
    std::vector<std::tuple<int, std::string, std::string>> rows;
    // Ten code-2 layouts, each with the two keys A and B.
    for (int i = 0; i < 10; ++i) rows.emplace_back(2, "L" + std::to_string(i), "AB");
    writeLayouts((tmp.path() / "default.layout").string(), rows);
    ASSERT_TRUE(layouts.load(CString("default.layout"), 0));
    CKeyboardLanguagesDrawer d(layouts);
    d.draw({0, 0, 100, 60}, gc);
    EXPECT_TRUE(d.morePages());
    EXPECT_EQ(languages_screen_hit_area(d, d.area(CKeyboardLanguagesDrawer::pageDown).center()),
              CKeyboardLanguagesDrawer::pageDown);
    EXPECT_TRUE(d.nextPage());
    // Nine buttons fit on a page, so the second page starts at button 9 and holds it alone;
    // nextPage then fails and leaves the page where it is.
    EXPECT_EQ(d.firstButton(), 9);
    EXPECT_EQ(d.buttonAt(d.buttonRect(9).center()), 9);
    EXPECT_EQ(d.buttonAt(d.buttonRect(10).center()), -1);  // the tenth alone
    EXPECT_FALSE(d.nextPage());
    EXPECT_EQ(d.firstButton(), 9);
    EXPECT_TRUE(d.previousPage());
    EXPECT_EQ(d.firstButton(), 0);
    // The areas: left edge in, top edge out.
    const CRectF grid = d.area(CKeyboardLanguagesDrawer::grid);
    // A point on the grid's left edge counts as inside it, one on its top edge does not.
    EXPECT_EQ(languages_screen_hit_area(d, {grid.x, grid.y + 1}), CKeyboardLanguagesDrawer::grid);
    EXPECT_NE(languages_screen_hit_area(d, {grid.x + 1, grid.y}), CKeyboardLanguagesDrawer::grid);
}

}  // namespace
}  // namespace keyboardtest
