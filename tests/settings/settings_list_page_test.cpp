// The list of settings pages: paging over two columns, what choosing an
// entry does, the titled page of the online sub-menu, and the apply page's
// confirmation with its callback.
#include <gtest/gtest.h>

#include "graphics/support/test_surfaces.h"
#include "settings/page_machine.h"
#include "zozodi/framework/CSettingsSubmenuEvent.h"
#include "zozodi/framework/ScreenRoots.h"
#include "zozodi/graphics/CFontEngine.h"
#include "zozodi/mapscreen/MapScreenEvents.h"
#include "zozodi/settings/CSettingsApplyPage.h"
#include "zozodi/settings/CSettingsListDrawer.h"
#include "zozodi/settings/CSettingsListState.h"
#include "zozodi/settings/SettingsEvents.h"

namespace settingstest {
namespace {

// n entries, all titled T_ID_MAPS with action kind 5 and no root class, each carrying a submenu
// event numbered by its index.
CSettingsListItems entries(size_t n) {
    CSettingsListItems out;
    for (size_t i = 0; i < n; ++i)
        out.emplace_back(CString("T_ID_MAPS"), 5, nullptr, CRefPtr<CEvent>(new CSettingsSubmenuEvent(uint8_t(i), 0)),
                         nullptr, nullptr);
    return out;
}

class ListPage : public PageMachineTest {
protected:
    // The page built and, unless the test's application enters it later,
    // activated and painted.
    void open(CSettingsListItems* items, const char* title = "", bool activated = true) {
        page = new CSettingsListState();
        page->setTitle(CString(title));
        drawer = new CSettingsListDrawer(items);
        build(page, drawer, {&CSettingsOpenListEvent::classInfo()});
        // The root is added to the application so that entering by class finds it; with activated
        // false, the test enters it through the application later.
        app->app().addRoot(root);
        if (!activated) return;
        activate();
        paint();
    }
    // The entries whose buttons the page shows, by their submenu values.
    std::vector<int> shown() {
        paint();
        std::vector<int> out;
        for (uint32_t i = drawer->first(); i < drawer->first() + drawer->cellsPerPage() && i < drawer->entryCount(); ++i)
            out.push_back(int(i));
        return out;
    }
    void down() { tap(centreOf(drawer->downRect())); }
    void up() { tap(centreOf(drawer->upRect())); }

    CSettingsListState* page = nullptr;
    CSettingsListDrawer* drawer = nullptr;
};

TEST_F(ListPage, SixCellsPageNineEntriesIntoSixAndThree) {
    CSettingsListItems nine = entries(9);
    open(&nine);
    // 0.77 / 0.24 ≈ 3.2, so three rows, and two columns make six cells.
    EXPECT_EQ(drawer->rows(), 3u) << "0.77 of the height over 0.24: three rows";
    EXPECT_EQ(drawer->cellsPerPage(), 6u);
    EXPECT_TRUE(drawer->paging());
    EXPECT_TRUE(drawer->upButton().isVisible() && drawer->downButton().isVisible());
    EXPECT_EQ(shown(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    down();
    EXPECT_EQ(shown(), (std::vector<int>{6, 7, 8}));
    // The second page's entries sit in the first cells.
    EXPECT_EQ(drawer->buttons()[6].getRect(), drawer->cellRect(6));
    EXPECT_EQ(drawer->hitCell(centreOf(drawer->cellRect(6))), 6);
    EXPECT_EQ(drawer->hitCell(centreOf(drawer->buttons()[6].getRect())), 6);
    // Down on the last page and up on the first leave first() where it is.
    down();
    EXPECT_EQ(drawer->first(), 6u) << "no entry on a further page";
    up();
    EXPECT_EQ(drawer->first(), 0u);
    up();
    EXPECT_EQ(drawer->first(), 0u);
}

TEST_F(ListPage, SevenEntriesLeaveOneAloneAndSixHideTheArrows) {
    CSettingsListItems seven = entries(7);
    open(&seven);
    down();
    EXPECT_EQ(shown(), (std::vector<int>{6}));
    // A tap in an empty cell of the last page does nothing.
    const CRectF empty{drawer->grid().x + drawer->grid().width * 0.75f, drawer->grid().y + drawer->grid().height * 0.5f,
                       0, 0};
    EXPECT_EQ(drawer->hitCell({empty.x, empty.y}), -1);
    tap({empty.x, empty.y});
    EXPECT_TRUE(app->takeChanges().empty());

    CSettingsListItems six = entries(6);
    // With six entries everything fits on one page: no paging, the arrows are hidden, and the down
    // arrow's area no longer hits.
    drawer->setEntries(&six);
    paint();
    EXPECT_FALSE(drawer->paging());
    EXPECT_FALSE(drawer->upButton().isVisible());
    EXPECT_EQ(drawer->hitArea(centreOf(drawer->downRect())), CSettingsListDrawer::noArea) << "not pressable";
}

TEST_F(ListPage, ActivateCarriesOutEveryKindAndPassesWhatAnEntryHas) {
    const CClassInfo* quit = &CQuitRoot::classInfo();
    const CRefPtr<CEvent> event(new CSettingsSubmenuEvent(3, 4));
    CSettingsListItems items;
    // One entry for each kind from 0 to 5, all with the quit root class and the same event, then
    // kind 1 with neither, then the unknown kind 9.
    for (int32_t kind = 0; kind <= 5; ++kind) items.emplace_back(CString("T_ID_MAPS"), kind, quit, event, nullptr, nullptr);
    items.emplace_back(CString("T_ID_MAPS"), 1, nullptr, CRefPtr<CEvent>(), nullptr, nullptr);  // nothing to pass
    items.emplace_back(CString("T_ID_MAPS"), 9, quit, event, nullptr, nullptr);                 // no such kind
    open(&items);
    CRefPtr<EventRecorder> own(new EventRecorder());
    own->listenTo(root->queue(), {&CSettingsSubmenuEvent::classInfo()});
    // This root is entered so that it is current for kind 5; take() drops what entering posted.
    app->app().enterRoot(root->getClass(), CRefPtr<CEvent>());
    own->take();

    // Kinds 0 to 3 become the root changes change, enter, leave and unwind, each carrying the
    // entry's event.
    for (int32_t i = 0; i < 4; ++i) drawer->activate(i);
    const auto changes = app->takeChanges();
    ASSERT_EQ(changes.size(), 4u);
    const int32_t actions[] = {CChangeRootEvent::change, CChangeRootEvent::enter, CChangeRootEvent::leave,
                               CChangeRootEvent::unwind};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(changes[i].action, actions[i]);
        EXPECT_EQ(changes[i].argument.get(), event.get());
        // Only change and enter name the entry's root class.
        EXPECT_EQ(changes[i].root, i < 2 ? quit : nullptr);
    }
    // 4 broadcasts to roots of the entry's class (this one is none), 5 sends
    // to the current root at once.
    // The root changes hand their argument to the root that is current
    // after them: out of the way first.
    root->queue().dispatch();
    own->take();
    // Kind 4 broadcasts to roots of the quit class; this root is not one, so nothing is recorded
    // here.
    drawer->activate(4);
    EXPECT_TRUE(own->take().empty());
    // Kind 5 sends the submenu event to the current root, and it is recorded without a dispatch.
    drawer->activate(5);
    EXPECT_EQ(own->take(), (std::vector<std::string>{"zozodi.event.settings.submenu"}));
    // Entry 6, kind 1 with no class or event, still asks for a leave, with an empty root and
    // argument.
    drawer->activate(6);
    const auto empty = app->takeChanges();
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].root, nullptr);
    EXPECT_FALSE(empty[0].argument);
    // Entry 7 has the unknown kind 9, and 8 and −1 are outside the list: none of them does
    // anything.
    for (int32_t index : {7, 8, -1}) drawer->activate(index);
    EXPECT_TRUE(app->takeChanges().empty());
    EXPECT_TRUE(own->take().empty());
}

TEST_F(ListPage, ATappedEntryRunsOnlyWhenReleasedOnItAndBackReturns) {
    CSettingsListItems items = entries(3);
    // Entry 1 gets kind 3, which turns into an unwind.
    items[1].m_ActionKind = 3;
    open(&items);
    // Pressed on entry 1 and released on entry 2: neither runs.
    stroke(centreOf(drawer->cellRect(1)), {}, centreOf(drawer->cellRect(2)));
    EXPECT_TRUE(app->takeChanges().empty()) << "slid to another entry";
    tap(centreOf(drawer->cellRect(1)));
    EXPECT_EQ(app->takeActions(), (std::vector<int32_t>{CChangeRootEvent::unwind}));
    // The highlight is cleared after the release.
    EXPECT_EQ(drawer->highlighted(), -1);
    CRefPtr<EventRecorder> backs(new EventRecorder());
    backs->listenTo(root->queue(), {&CSettingsBackEvent::classInfo()});
    tap(centreOf(drawer->itemBar().cellRect(CSettingsListDrawer::barBack)));
    EXPECT_EQ(backs->take(), (std::vector<std::string>{"zozodi.event.settings.back"})) << "untitled: back to main";
    EXPECT_TRUE(app->takeChanges().empty());
}

TEST_F(ListPage, ATitledPagePushesItsCaptionAndPausesTheMap) {
    // A map root stacked below the current root, and a current root of the
    // map's class: both get the pause.
    CRefPtr<CRootFrame> mapRoot;
    // The map root is created from its class by name, not through build().
    assignCast(mapRoot, findClass("zozodi.root.navcore")->createInstance());
    ASSERT_TRUE(mapRoot);
    CRefPtr<EventRecorder> pauses(new EventRecorder());
    pauses->listenTo(mapRoot->queue(), {&CPauseDispatchGpsPosEvent::classInfo()});
    app->app().addRoot(mapRoot);
    app->app().enterRoot(mapRoot->getClass(), CRefPtr<CEvent>());
    CSettingsListItems items = entries(2);
    // Titled and not yet activated, so the activation happens through the application's enter
    // below.
    open(&items, "T_ID_ONLINE", false);
    app->app().enterRoot(root->getClass(), CRefPtr<CEvent>());
    paint();
    // The pause events go to the map root's queue, and this dispatch delivers them to the
    // recorder.
    mapRoot->queue().dispatch();
    ASSERT_EQ(pauses->events.size(), 1u);
    // Entering pauses the map (1); deactivating resumes it (0).
    EXPECT_EQ(queryAs<CPauseDispatchGpsPosEvent>(pauses->events[0].get())->m_bPause, 1);
    // The caption is the translated title followed by a space; deactivation pops it, leaving depth
    // 0.
    EXPECT_EQ(screen_caption(), text("T_ID_ONLINE") + " ");
    pauses->take();
    deactivate();
    mapRoot->queue().dispatch();
    ASSERT_EQ(pauses->events.size(), 1u);
    EXPECT_EQ(queryAs<CPauseDispatchGpsPosEvent>(pauses->events[0].get())->m_bPause, 0);
    EXPECT_EQ(screen_title_depth(), 0u);
    // Back leaves the root.
    tap(centreOf(drawer->itemBar().cellRect(CSettingsListDrawer::barBack)));
    // On a titled page, Back leaves the root instead of posting a back event.
    EXPECT_EQ(app->takeActions(), (std::vector<int32_t>{CChangeRootEvent::leave}));
}

TEST_F(ListPage, ReferenceImageWithArrows) {
    CFontEngine::setFontFile(CFontEngine::kDefaultFontFile);
    CSettingsListItems items;
    for (const char* id : {"T_ID_AUTO_SCALE", "T_ID_SCREEN_SIZE", "T_ID_ROUTE_COLOR", "T_ID_LANGUAGES", "T_ID_ONLINE",
                           "T_ID_MAPS", "T_ID_GPS"})
        items.emplace_back(CString(id), 5, nullptr, CRefPtr<CEvent>(), nullptr, nullptr);
    // Seven entries are more than the six cells, so the picture includes the arrows.
    open(&items);
    graphtest::Surface565 s(320, 192, 50.8f);
    graphtest::fillBackground(*s.gc, 0.2f, 0.3f, 0.4f);
    s.gc->setClipRect(kScreen);
    root->draw(*s.gc, kScreen);
    EXPECT_TRUE(graphtest::matchesReference("settings_list", s.image(), 32, 0.01));
}

class ApplyPage : public PageMachineTest {
protected:
    void SetUp() override {
        PageMachineTest::SetUp();
        page = new CSettingsApplyState();
        drawer = new CSettingsApplyDrawer();
        build(page, drawer, {&CSettingsApplyEvent::classInfo()});
        activate();
        paint();
        // This recorder starts after the page is activated and painted, so only events posted by
        // the tests' taps count.
        out->listenTo(root->queue(), {&CSettingsBackEvent::classInfo(), &CQuitEvent::classInfo()});
    }
    void ask() {
        // The callback records the answer, dispatches the queue, then records how many events the
        // recorder holds. The pair shows whether the back or quit event was posted before the
        // callback ran.
        post(CRefPtr<CEvent>(new CSettingsApplyEvent([this](int32_t answer) {
            answers.push_back(answer);
            // What was posted before the callback ran.
            root->queue().dispatch();
            answers.push_back(int32_t(out->keys.size()));
        })));
    }
    CPointF item(int index) { return centreOf(drawer->itemBar().cellRect(index)); }

    CSettingsApplyState* page = nullptr;
    CSettingsApplyDrawer* drawer = nullptr;
    std::vector<int32_t> answers;
    CRefPtr<EventRecorder> out{new EventRecorder()};
};

TEST_F(ApplyPage, CancelAnswersNoAndGoesBackAndQuitAnswersYesBeforeQuitting) {
    ask();
    tap(item(CSettingsApplyState::barCancel));
    // 0 then 0: answered no, and the back event was posted only after the callback.
    EXPECT_EQ(answers, (std::vector<int32_t>{0, 0})) << "the callback before the back event";
    EXPECT_EQ(out->take(), (std::vector<std::string>{"zozodi.event.settings.back"}));
    answers.clear();
    tap(item(CSettingsApplyState::barQuit));
    // The callback is dropped after it runs once; Quit with no callback still posts the quit
    // event.
    EXPECT_TRUE(answers.empty()) << "a callback runs once";
    EXPECT_EQ(out->take(), (std::vector<std::string>{"zozodi.event.quite_wf"}));

    ask();
    tap(item(CSettingsApplyState::barQuit));
    // 1 then 0: answered yes, and the shared quit event followed the callback.
    EXPECT_EQ(answers, (std::vector<int32_t>{1, 0})) << "called with 1 before the quit event";
    ASSERT_EQ(out->events.size(), 1u);
    EXPECT_EQ(out->events[0].get(), quit_event().get());
    out->take();
    answers.clear();
    tap(item(CSettingsApplyState::barCancel));
    EXPECT_TRUE(answers.empty());
    // Cancel with no callback answers nothing, and the page still has none.
    EXPECT_FALSE(page->hasCallback());
}

TEST_F(ApplyPage, TheDisabledItemsAndTheContentDoNothing) {
    ask();
    // Help and map are disabled items; neither they nor the content answer the question.
    for (int index : {CSettingsApplyState::barHelp, CSettingsApplyState::barMap}) tap(item(index));
    tap(centreOf(drawer->content()));
    // Pressed on Cancel, released above the bar: nothing.
    stroke(item(CSettingsApplyState::barCancel), {}, centreOf(drawer->content()));
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(out->take().empty());
    EXPECT_TRUE(page->hasCallback());
    // Pressed on Cancel, slid to Quit: Quit.
    stroke(item(CSettingsApplyState::barCancel), {}, item(CSettingsApplyState::barQuit));
    // Released on Quit after pressing Cancel: the release decides, so the answer is 1.
    EXPECT_EQ(answers.front(), 1);
}

}  // namespace
}  // namespace settingstest
