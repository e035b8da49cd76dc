// The About dialog: its title and version from the one text source of the
// About words, its two pages with and without their files, and the caption
// path and the map's pause undone whichever page the dialog is left from;
// the main page as a picture.
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/recording_graph_context.h"
#include "graphics/support/test_surfaces.h"
#include "settings/page_fixture.h"
#include "settings/settings_test_support.h"
#include "zozodi/device/AboutTexts.h"
#include "zozodi/framework/CTitlePath.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/graphics/CFontEngine.h"
#include "zozodi/mapscreen/MapScreenEvents.h"
#include "zozodi/settings/CAboutDialog.h"

namespace settingstest {
namespace {

using frametest::RecordingGraphContext;

class AboutDialog : public PageTest {
protected:
    static constexpr CRectF kScreen{0, 0, 160, 96};

    // Each test starts with the map root already current, so the dialog has a root to return to
    // and a queue to send its pauses to. The machine is attached before the About root joins the
    // app. The final pauseValues() drops any pause events caused by the setup, so every test
    // starts with an empty record.
    void SetUp() override {
        PageTest::SetUp();
        app = std::make_unique<ScopedTestApp>(kScreen);
        assignCast(mapRoot, findClass("zozodi.root.navcore")->createInstance());
        ASSERT_TRUE(mapRoot);
        pauses->listenTo(mapRoot->queue(), {&CPauseDispatchGpsPosEvent::classInfo()});
        app->app().addRoot(mapRoot);
        app->app().changeRoot(mapRoot->getClass(), CRefPtr<CEvent>());
        // The map root is built from its class's createInstance, and this one through BuildByName.
        // Either way the ASSERT stops SetUp when no root frame came back.
        assignCast(root, BuildByName("zozodi.root.about"));
        ASSERT_TRUE(root);
        root->setRect(kScreen);
        assignCast(machine, createFSM(findClass("zozodi.fsm.aboutdlg")));
        ASSERT_TRUE(machine);
        root->setFSM(CRefPtr<CFrameFSM>(machine.get()));
        app->app().addRoot(root);
        // Carries out the root changes queued above, the same step tap() takes after each tap.
        app->takeChanges();
        pauseValues();
    }
    // The root holds the machine through setFSM, so it is detached before the machine is released.
    // The rest go in the reverse order of SetUp, with the app last.
    void TearDown() override {
        if (root) root->setFSM(nullptr);
        machine.reset();
        root.reset();
        mapRoot.reset();
        app.reset();
        PageTest::TearDown();
    }
    // Entering paints at once, because the pages read their files at their first paint and `last`
    // must hold the first page's calls.
    void enter() {
        app->app().enterRoot(&CAboutDialogRoot::classInfo(), CRefPtr<CEvent>());
        paint();
    }
    // Each drawing call is recorded as a string such as "showText:<text>", and drew() searches
    // these strings.
    void paint() {
        RecordingGraphContext gc;
        gc.clip = kScreen;
        root->draw(gc, kScreen);
        last = gc.calls;
    }
    // A press (1) and a release (2) at the same point make the tap. Dispatching again after
    // takeChanges() handles events posted while the root change was carried out. Repainting
    // happens only while the dialog is current, so after leaving it `last` keeps the dialog's last
    // picture.
    void tap(CPointF p) {
        root->dispatchMouse(1, p);
        root->dispatchMouse(2, p);
        root->queue().dispatch();
        app->takeChanges();  // carried out
        root->queue().dispatch();
        if (app->app().currentRoot() == root) paint();
    }
    // The pause values the map root was sent since the last look.
    std::vector<int> pauseValues() {
        std::vector<int> values;
        // One shared instance: read each as it arrives.
        mapRoot->queue().dispatch();
        // Each recorded event gives its m_bPause in order of arrival: entering yields {1} and
        // leaving yields {0}. take() empties the record, so the next call sees only later events.
        for (const CRefPtr<CEvent>& e : pauses->events) values.push_back(queryAs<CPauseDispatchGpsPosEvent>(e.get())->m_bPause);
        pauses->take();
        return values;
    }
    std::string state() const { return machine->currentState()->getClass()->name; }
    // Null when the current state's drawer is not the main page's, which is how the tests tell
    // which page is shown.
    CAboutMainDrawer* mainPage() const {
        return queryAs<CAboutMainDrawer>(machine->currentFrameState()->getStateDrawer().get());
    }
    CAboutLicenseDrawer* licencePage() const {
        return queryAs<CAboutLicenseDrawer>(machine->currentFrameState()->getStateDrawer().get());
    }
    bool drew(const std::string& call) const { return std::find(last.begin(), last.end(), call) != last.end(); }
    static CPointF centreOf(const CRectF& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }
    // An ASSERT inside this helper returns only from the helper, not from the calling test.
    void toLicence() {
        ASSERT_NE(mainPage(), nullptr);
        tap(centreOf(mainPage()->bar().cellRect(CAboutMainDrawer::itemLicense)));
        ASSERT_EQ(state(), "zozodi.frame.state.about.license");
    }

    std::unique_ptr<ScopedTestApp> app;
    CRefPtr<CRootFrame> mapRoot;
    CRefPtr<CRootFrame> root;
    CRefPtr<CAboutFSM> machine;
    // Created with the fixture, before SetUp calls listenTo on it.
    CRefPtr<EventRecorder> pauses{new EventRecorder()};
    std::vector<std::string> last;
};

TEST_F(AboutDialog, TitleAndVersionComeFromTheAboutWords) {
    enter();
    CAboutMainDrawer* page = mainPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->titleLine().str(), aboutTitle());
    // The version line is drawn with one leading space, the same string checked among the drawn
    // lines below.
    EXPECT_EQ(page->versionLine().str(), " " + aboutVersion());
    // The shell's box says the same.
    EXPECT_NE(aboutText().find(aboutTitle() + "\n"), std::string::npos);
    EXPECT_NE(aboutText().find(aboutVersion()), std::string::npos);
    EXPECT_EQ(aboutTitle(), text("T_ID_WAYFINDORIX").str());
    // The build line is the build word, " Linux ", the build-date word and the date, joined with
    // single spaces.
    const std::string build = text("T_ID_BUILD").str() + " Linux " + text("T_ID_BUILD_DATE").str() + " " + aboutBuildDate();
    for (const std::string& line : {aboutTitle(), " " + aboutVersion(), build})
        EXPECT_TRUE(drew("showText:" + line)) << line;
    // dd.mm.yyyy
    const std::string date = aboutBuildDate();
    // Ten characters with dots at indices 2 and 5; the year is read from index 6 on.
    ASSERT_EQ(date.size(), 10u);
    EXPECT_EQ(date[2], '.');
    EXPECT_EQ(date[5], '.');
    EXPECT_GE(std::stoi(date.substr(6)), 2024);
    // In the other language the words follow it.
    useLanguage("ru_RU");
    // The title still matches the text looked up after the switch, so it follows the current
    // language.
    EXPECT_EQ(aboutTitle(), text("T_ID_WAYFINDORIX").str());
}

TEST_F(AboutDialog, BothPagesWithAndWithoutTheirFiles) {
    struct Case {
        bool copyrights;
        bool licence;
    };
    for (const Case& c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(std::to_string(c.copyrights) + std::to_string(c.licence));
        // Both files are removed first so a case never sees the previous case's files; removing a
        // file that is not there does not throw.
        std::filesystem::remove(folder.path() / "copyrights.txt");
        std::filesystem::remove(folder.path() / "license.txt");
        if (c.copyrights) folder.write("copyrights.txt", "Map data (c) OpenStreetMap contributors\r\nODbL\r\n");
        if (c.licence) folder.write("license.txt", "Licence line one\r\nLicence line two\r\n");
        // A new dialog: the pages read their files at their first paint.
        machine.reset();
        assignCast(machine, createFSM(findClass("zozodi.fsm.aboutdlg")));
        root->setFSM(CRefPtr<CFrameFSM>(machine.get()));
        enter();
        ASSERT_NE(mainPage(), nullptr);
        EXPECT_EQ(mainPage()->textLoaded(), c.copyrights);
        // Two lines end in "\r\n" and are counted as two, so the final line ending adds no empty
        // line; a missing file gives zero.
        EXPECT_EQ(mainPage()->text().lines().size(), c.copyrights ? 2u : 0u);
        EXPECT_EQ(drew("showText:Map data (c) OpenStreetMap contributors"), c.copyrights);
        EXPECT_TRUE(drew("showText:" + aboutTitle())) << "the three lines either way";
        toLicence();
        ASSERT_NE(licencePage(), nullptr);
        EXPECT_EQ(licencePage()->fileMissing(), !c.licence);
        EXPECT_EQ(drew("showText:" + text("T_ID_LICENSE_MISSING").str()), !c.licence);
        EXPECT_EQ(drew("showText:Licence line one"), c.licence);
        EXPECT_TRUE(drew("showText:" + text("T_ID_BACK").str())) << "the bar either way";
        // Each case leaves through To map and ends on the map root, so the next case enters a
        // fresh dialog.
        tap(centreOf(licencePage()->bar().cellRect(CAboutLicenseDrawer::itemToMap)));
        EXPECT_EQ(app->app().currentRoot(), mapRoot);
    }
}

TEST_F(AboutDialog, CaptionAndPauseAreUndoneWhicheverPageItIsLeftFrom) {
    struct Case {
        const char* name;
        bool viaLicence;
        int item;  // on the page the dialog is left from
    };
    const Case cases[] = {
        {"main, Back", false, CAboutMainDrawer::itemBack},
        {"main, To map", false, CAboutMainDrawer::itemToMap},
        {"licence, To map", true, CAboutLicenseDrawer::itemToMap},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        enter();
        EXPECT_EQ(state(), "zozodi.frame.state.about.main");
        EXPECT_EQ(screen_title_depth(), 1u);
        // The caption is the About word followed by a single trailing space.
        EXPECT_EQ(screen_caption(), text("T_ID_ABOUT") + " ");
        // Entering sends exactly one pause to the map root.
        EXPECT_EQ(pauseValues(), std::vector<int>{1});
        if (c.viaLicence) {
            toLicence();
            EXPECT_EQ(screen_title_depth(), 2u);
            // The licence page adds a second title, joined to the first with " / ", and the
            // caption still ends in a space.
            EXPECT_EQ(screen_caption(), text("T_ID_ABOUT") + " / " + text("T_ID_LICENSE") + " ");
            tap(centreOf(licencePage()->bar().cellRect(c.item)));
        } else {
            tap(centreOf(mainPage()->bar().cellRect(c.item)));
        }
        EXPECT_EQ(app->app().currentRoot(), mapRoot);
        EXPECT_EQ(screen_title_depth(), 0u);
        // Whichever of the three ways is taken, leaving sends exactly one unpause and clears every
        // title.
        EXPECT_EQ(pauseValues(), std::vector<int>{0});
        EXPECT_EQ(state(), "zozodi.frame.state.about.main") << "the next time starts on the main page";
    }
    // Back on the licence page: the main page again, the dialog stays.
    enter();
    pauseValues();
    toLicence();
    tap(centreOf(licencePage()->bar().cellRect(CAboutLicenseDrawer::itemBack)));
    EXPECT_EQ(state(), "zozodi.frame.state.about.main");
    EXPECT_EQ(app->app().currentRoot(), root);
    EXPECT_EQ(screen_title_depth(), 1u);
    // Moving between the pages inside the dialog sends no pause event.
    EXPECT_TRUE(pauseValues().empty());
    // Tips never reacts.
    tap(centreOf(mainPage()->bar().cellRect(CAboutMainDrawer::itemTips)));
    EXPECT_EQ(state(), "zozodi.frame.state.about.main");
    EXPECT_EQ(app->app().currentRoot(), root);
}

TEST_F(AboutDialog, ReferenceImage) {
    folder.write("copyrights.txt", "Map data (c) OpenStreetMap contributors, ODbL\r\nDejaVu fonts\r\n");
    enter();
    CFontEngine::setFontFile(CFontEngine::kDefaultFontFile);
    // A fixed build line: the picture must not change with the day.
    graphtest::Surface565 s(320, 192, 50.8f);
    graphtest::fillBackground(*s.gc, 0.2f, 0.3f, 0.4f);
    s.gc->setClipRect(kScreen);
    root->draw(*s.gc, kScreen);
    EXPECT_TRUE(graphtest::matchesReference("about_main", s.image(), 32, 0.02));
}

}  // namespace
}  // namespace settingstest
