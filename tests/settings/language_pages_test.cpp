// The two language pages: the first-run page (its selector switches the
// interface at once, Next stores, Quit closes) and the settings page (four
// languages a page, a tap chooses, stores and returns), the first-run
// question, and the keys the device selection page shares with the
// first-run page.
#include <gtest/gtest.h>

#include "framework/recording_graph_context.h"
#include "graphics/support/test_surfaces.h"
#include "settings/page_machine.h"
#include "zozodi/settings/CLoaderFSM.h"
#include "zozodi/framework/CTitlePath.h"
#include "zozodi/graphics/CFontEngine.h"
#include "zozodi/settings/CLoaderLanguagesPage.h"
#include "zozodi/settings/CSettingsLanguagesPage.h"
#include "zozodi/settings/LanguageChoice.h"
#include "zozodi/settings/SettingsEvents.h"

namespace settingstest {
namespace {

// Counts the interface language changes.
class LanguageCounter : public CStrResListener {
public:
    // Registers on construction and unregisters in the destructor, so the manager never keeps a
    // listener whose object is gone.
    LanguageCounter() { CStrResMgr::instance().addLanguageListener(this); }
    ~LanguageCounter() override { CStrResMgr::instance().removeLanguageListener(this); }
    void languageChanged() override { ++calls; }
    int calls = 0;
};

// Looks up the locale by a linear search over the loaded languages and returns -1 when none
// matches.
int indexOf(const char* locale) {
    CStrResMgr& texts = CStrResMgr::instance();
    for (int i = 0; i < texts.count(); ++i)
        if (texts.localeId(i) == locale) return i;
    return -1;
}

// On an empty profile the question is asked. Once a language is stored and saved, it is not asked,
// and the stored index becomes the current language.
TEST_F(PageTest, TheFirstRunQuestionAsksOnAnEmptyProfileOnly) {
    CProfile::instance().Init(CPath("settings.db"));
    ASSERT_EQ(CStrResMgr::instance().count(), 2);
    EXPECT_TRUE(show_first_run_languages());
    const int russian = indexOf("ru_RU");
    MainSettings::instance().setLanguage(russian);
    ASSERT_TRUE(CProfile::instance().saveAll());
    ASSERT_NE(CStrResMgr::instance().current(), russian);
    EXPECT_FALSE(show_first_run_languages());
    EXPECT_EQ(CStrResMgr::instance().current(), russian) << "the stored language made current";
}

class FirstRunPage : public PageMachineTest {
protected:
    void open() {
        page = new CLoaderLanguagesState();
        drawer = new CLoaderLanguagesDrawer();
        build(page, drawer);
        events->listenTo(root->queue(), {&CNextDlgEvent::classInfo()});
        activate();
        paint();
    }
    // A point one sixth across and halfway down, in the left arrow's part of the selector.
    CPointF leftArrow() const {
        const CRectF& r = drawer->selectorRect();
        return {r.x + r.width / 6, r.y + r.height / 2};
    }
    CPointF rightArrow() const {
        const CRectF& r = drawer->selectorRect();
        return {r.x + r.width * 5 / 6, r.y + r.height / 2};
    }

    CLoaderLanguagesState* page = nullptr;
    CLoaderLanguagesDrawer* drawer = nullptr;
    CRefPtr<EventRecorder> events{new EventRecorder()};
};

// With two languages, left from index 0 wraps to 1 and right wraps back. Each step switches the
// interface, which makes two listener calls, but nothing is stored and no event is posted.
TEST_F(FirstRunPage, TheArrowsSwitchAtOnceWrapAroundAndStoreNothing) {
    open();
    ASSERT_EQ(drawer->selector().items().size(), 2u);
    EXPECT_EQ(drawer->selector().selection(), 0) << "a new profile's index";
    LanguageCounter counter;
    tap(leftArrow());
    EXPECT_EQ(drawer->selector().selection(), 1) << "from the first to the last";
    EXPECT_EQ(CStrResMgr::instance().current(), 1);
    tap(rightArrow());
    EXPECT_EQ(drawer->selector().selection(), 0);
    EXPECT_EQ(CStrResMgr::instance().current(), 0);
    EXPECT_EQ(counter.calls, 2);
    EXPECT_FALSE(settings->existsInProfile());
    EXPECT_EQ(settings->getLanguage(), 0);
    EXPECT_TRUE(events->take().empty());
}

// Next stores the language shown (1) and posts next_dlg. Quit closes the app once and posts no
// event. takeChanges() flushes the app's pending changes before the close count is read.
TEST_F(FirstRunPage, NextStoresTheShownLanguageAndQuitCloses) {
    open();
    tap(rightArrow());
    tap(centreOf(drawer->nextRect()));
    EXPECT_EQ(settings->getLanguage(), 1);
    EXPECT_EQ(events->take(), (std::vector<std::string>{"zozodi.event.next_dlg"}));
    tap(centreOf(drawer->quitRect()));
    app->takeChanges();
    EXPECT_EQ(app->app().closes, 1);
    EXPECT_TRUE(events->take().empty());
}

// A stored index of 7 matches no loaded language, so the selector stays at the first.
TEST_F(FirstRunPage, AStoredIndexOfNoLanguageLeavesTheFirst) {
    settings->setLanguage(7);
    open();
    EXPECT_EQ(drawer->selector().selection(), 0);
}

// The table shows that the selector's left edge counts as inside, while its right, top and bottom
// edges do not, and that Quit's right edge is outside too.
TEST_F(FirstRunPage, HitTestAtTheEdges) {
    open();
    const CRectF s = drawer->selectorRect();
    const CRectF q = drawer->quitRect();
    const struct {
        const char* what;
        CPointF point;
        int32_t area;
    } rows[] = {
        {"selector's left edge", {s.x, s.y + s.height / 2}, CLoaderLanguagesDrawer::selectorArea},
        {"selector's right edge", {s.x + s.width, s.y + s.height / 2}, CLoaderLanguagesDrawer::noArea},
        {"selector's top edge", {s.x + s.width / 2, s.y}, CLoaderLanguagesDrawer::noArea},
        {"selector's bottom edge", {s.x + s.width / 2, s.y + s.height}, CLoaderLanguagesDrawer::noArea},
        {"inside Quit", centreOf(q), CLoaderLanguagesDrawer::quitArea},
        {"Quit's right edge", {q.x + q.width, q.y + q.height / 2}, CLoaderLanguagesDrawer::noArea},
        {"inside Next", centreOf(drawer->nextRect()), CLoaderLanguagesDrawer::nextArea},
        {"the title", centreOf(drawer->titleRect()), CLoaderLanguagesDrawer::titleArea},
    };
    for (const auto& row : rows) EXPECT_EQ(drawer->hitTest(row.point), row.area) << row.what;
}

TEST_F(FirstRunPage, ReferenceImage) {
    CFontEngine::setFontFile(CFontEngine::kDefaultFontFile);
    open();
    graphtest::Surface565 s(320, 192, 50.8f);
    graphtest::fillBackground(*s.gc, 0.2f, 0.3f, 0.4f);
    s.gc->setClipRect(kScreen);
    root->draw(*s.gc, kScreen);
    EXPECT_TRUE(graphtest::matchesReference("first_run_languages", s.image(), 32, 0.01));
}

class LanguagesPage : public PageMachineTest {
protected:
    // Three more languages beside the program's two: five in all.
    void addLanguages() {
        // Each file's language name is its locale id and its strings are empty. The text store is
        // reloaded so the new files count, then English is made current.
        for (const char* locale : {"de_DE", "fr_FR", "it_IT"})
            folder.write(std::string("langres/") + locale + ".lang",
                         std::string(R"({"Usage": "UI language", "Locale id": ")") + locale +
                             R"(", "Language name": ")" + locale + R"(", "Strings": {}})");
        CStrResMgr::instance().init("strres.db");
        useLanguage("en_US");
    }
    void open() {
        page = new CSettingsLanguagesState();
        drawer = new CSettingsLanguagesDrawer();
        build(page, drawer);
        events->listenTo(root->queue(), {&CSettingsLanguagesEvent::classInfo()});
        activate();
        paint();
    }
    // Tap the centres of the paging buttons, which page by four rows.
    void down() { tap(centreOf(drawer->downRect())); }
    void up() { tap(centreOf(drawer->upRect())); }

    CSettingsLanguagesState* page = nullptr;
    CSettingsLanguagesDrawer* drawer = nullptr;
    CRefPtr<EventRecorder> events{new EventRecorder()};
};

// With only two languages there is no paging, both arrows are hidden, and a tap where the down
// arrow would be hits nothing.
TEST_F(LanguagesPage, TwoLanguagesShowNoArrows) {
    open();
    EXPECT_FALSE(drawer->paging());
    EXPECT_FALSE(drawer->upButton().isVisible() || drawer->downButton().isVisible());
    EXPECT_EQ(drawer->hitTest(centreOf(drawer->downRect())), CSettingsLanguagesDrawer::noArea);
    EXPECT_EQ(screen_caption(), text("T_ID_LANGUAGES") + " ");
}

// With five languages, down goes to the second page, which starts at index 4 and holds only the
// fifth. Further taps clamp at either end.
TEST_F(LanguagesPage, FiveLanguagesPageByFour) {
    addLanguages();
    open();
    ASSERT_EQ(drawer->buttons().size(), 5u);
    EXPECT_TRUE(drawer->paging());
    down();
    EXPECT_EQ(drawer->firstVisible(), 4) << "the fifth alone";
    down();
    EXPECT_EQ(drawer->firstVisible(), 4) << "the last page stays";
    up();
    EXPECT_EQ(drawer->firstVisible(), 0);
    up();
    EXPECT_EQ(drawer->firstVisible(), 0);
}

TEST_F(LanguagesPage, ATapChoosesStoresAndReturnsAndBelowTheLastNothing) {
    addLanguages();
    open();
    down();
    // Below the fifth language, on the second page: no language there.
    const CRectF below = drawer->rowRect(6);
    tap(centreOf(below));
    EXPECT_EQ(drawer->pressedRow(), -1);
    EXPECT_FALSE(settings->existsInProfile());
    EXPECT_EQ(settings->getLanguage(), 0);
    EXPECT_TRUE(events->take().empty());
    up();
    const int russian = indexOf("ru_RU");
    // A tap on a language row stores it, makes it current and posts the languages event in one
    // step.
    tap(centreOf(drawer->rowRect(russian)));
    EXPECT_EQ(settings->getLanguage(), russian);
    EXPECT_EQ(CStrResMgr::instance().current(), russian);
    EXPECT_EQ(events->take(), (std::vector<std::string>{"zozodi.event.settings.languages"}));
    // The names stay each language's own after the change.
    paint();
    // Each label is the language's own name, so switching to Russian leaves every label unchanged.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(drawer->buttons()[size_t(i)].label(), CStrResMgr::instance().languageName(i));
    // Back posts the same languages event as a choice does, while To Map asks the app to unwind.
    tap(centreOf(drawer->itemBar().cellRect(CSettingsLanguagesDrawer::barBack)));
    EXPECT_EQ(events->take(), (std::vector<std::string>{"zozodi.event.settings.languages"}));
    tap(centreOf(drawer->itemBar().cellRect(CSettingsLanguagesDrawer::barToMap)));
    EXPECT_EQ(app->takeActions(), (std::vector<int32_t>{CChangeRootEvent::unwind}));
    CRefPtr<CEvent> none;
    // Leaving the page removes its title, so the title path is empty again.
    page->leave(none);
    EXPECT_EQ(screen_title_depth(), 0u);
}

TEST_F(LanguagesPage, ReferenceImageWithArrows) {
    CFontEngine::setFontFile(CFontEngine::kDefaultFontFile);
    addLanguages();
    open();
    graphtest::Surface565 s(320, 192, 50.8f);
    graphtest::fillBackground(*s.gc, 0.2f, 0.3f, 0.4f);
    s.gc->setClipRect(kScreen);
    root->draw(*s.gc, kScreen);
    EXPECT_TRUE(graphtest::matchesReference("settings_languages", s.image(), 32, 0.01));
}

// The first-run page's keys serve the device selection page too, whose
// classes are reached by their records only.
class RecordOnlyPage : public CFrameState {
    ZOZODI_CLASS(RecordOnlyPage)
public:
    // Does nothing: the class only has to exist under the name it is registered with below.
    void enter(CRefPtr<CEvent>&) override {}
    void leave(CRefPtr<CEvent>&) override {}
    void onReenter(CRefPtr<CEvent>&) override {}
};

}  // namespace

// Registered as record-only under the first-run state's own name, so the shared-key test can check
// that this does not take over lookup by name.
ZOZODI_REGISTER_CLASS_RECORD_ONLY(RecordOnlyPage, CFrameState, "zozodi.frame.state.loader.languages")

namespace {

// Lookups by name still give the first-run state and drawer. The record-only class keeps the name
// in its own record and creates its own type through that record.
TEST(SharedKeys, TheNameGivesTheFirstRunPageAndARecordOnlyClassItsRecord) {
    const CClassInfo* byName = findClass("zozodi.frame.state.loader.languages");
    EXPECT_EQ(byName, &CLoaderLanguagesState::classInfo());
    EXPECT_EQ(findClass("zozodi.drawer.loader.languages"), &CLoaderLanguagesDrawer::classInfo());
    const CClassInfo& own = RecordOnlyPage::classInfo();
    EXPECT_STREQ(own.name, "zozodi.frame.state.loader.languages");
    CRefPtr<CObject> made(own.createInstance());
    EXPECT_TRUE(queryAs<RecordOnlyPage>(made.get()));
    CRefPtr<CObject> byKey(BuildByName("zozodi.frame.state.loader.languages"));
    EXPECT_TRUE(queryAs<CLoaderLanguagesState>(byKey.get()));
}

}  // namespace
}  // namespace settingstest
