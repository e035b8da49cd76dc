// The file-open dialog: what a folder lists under a filter and the
// attributes, going up a level, the list's drags and swipes, the scroll
// indicator, the tiles' font, and the answer the caller gets (a file gone
// since the listing answers not-found); the list as a picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "framework/recording_graph_context.h"
#include "graphics/support/test_surfaces.h"
#include "settings/page_fixture.h"
#include "settings/settings_test_support.h"
#include "zozodi/base/FileSystem.h"
#include "zozodi/framework/FileOpenEvents.h"
#include "zozodi/framework/GenericDrawers.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/graphics/CFontEngine.h"
#include "zozodi/settings/COpenFileDialog.h"
#include "zozodi/settings/COpenFileDrawer.h"

namespace settingstest {
namespace {

using frametest::RecordingGraphContext;

// Fixture with a test application whose dialog root exists from the start, and a caller root below
// it that records the answers; open enters the dialog with a request, and settle pumps the
// dialog's queue.
class FileOpenDialog : public PageTest {
protected:
    // The 160 by 96 screen, used as both roots' rect and as the clip.
    static constexpr CRectF kScreen{0, 0, 160, 96};

    void SetUp() override {
        PageTest::SetUp();
        app = std::make_unique<ScopedTestApp>(kScreen);
        // The application object builds the dialog's root by itself.
        root = app->app().findRoot(&COpenFileRoot::classInfo());
        ASSERT_TRUE(root);
        // The state names, the file list and the current drawer are all read from this machine,
        // which the root owns.
        machine = queryAs<COpenFileFSM>(root->getFSM().get());
        ASSERT_NE(machine, nullptr);
        // The caller's screen, below the dialog; it hears the answers.
        caller.reset(new CRootFrame());
        caller->setRect(kScreen);
        app->app().addRoot(caller);
        // The caller is made the current root before any dialog opens, so an answer returns to it,
        // as the pick test checks.
        app->app().changeRoot(&CRootFrame::classInfo(), CRefPtr<CEvent>());
        answers->listenTo(caller->queue(), {&CGetFileNameEvent::classInfo(), &CFileNotFoundEvent::classInfo()});
        // Drops the changes made during SetUp so each test sees only its own.
        app->takeChanges();
    }
    void TearDown() override {
        // The roots are released before the application that holds them.
        root.reset();
        caller.reset();
        app.reset();
        PageTest::TearDown();
    }
    // The device path of a folder below the program folder.
    static CPath device(const std::string& relative) {
        // The program folder, with the relative part appended; an empty string gives the program
        // folder itself.
        CPath path = getAppDirectory();
        if (!relative.empty()) path.append(CString::fromBytes(relative));
        return path;
    }
    // Opens the dialog as a caller does and lets it list.
    void open(const char* filter, uint8_t attributes, const CPath& folder, const CPath& current = CPath()) {
        // The request is the shared init_file_open_event object, filled in place and passed to
        // enterRoot, which reads the filter, attributes, folder and current file from it.
        CInitFileOpenEvent& request = init_file_open_event();
        request.setFilter(filter);
        request.setAttributes(attributes);
        request.setDirectory(folder);
        request.setCurrentFile(current);
        app->app().enterRoot(&COpenFileRoot::classInfo(), CRefPtr<CEvent>(&request));
        settle();
    }
    void settle() {
        // Four dispatch rounds let the dialog's chained state changes run before a test reads the
        // state.
        for (int i = 0; i < 4; ++i) root->queue().dispatch();
    }
    void paint() {
        // Tests paint before reading tile and button rects from the drawer.
        RecordingGraphContext gc;
        gc.clip = kScreen;
        root->draw(gc, kScreen);
    }
    // The class name of the current state, such as "zozodi.frame.state.filefound".
    std::string state() const { return machine->currentState()->getClass()->name; }
    COpenFileDrawer* list() const {
        return queryAs<COpenFileDrawer>(machine->currentFrameState()->getStateDrawer().get());
    }
    std::vector<std::string> listedNames() const {
        std::vector<std::string> names;
        // The list holds full paths; the tests compare file names only.
        for (const CString& path : machine->fileList()) names.push_back(CPath(path).getFileName().str());
        return names;
    }
    void stroke(CPointF down, std::vector<CPointF> moves, CPointF up) {
        // Sends code 1 at the press, 3 at each move and 2 at the release, then settles.
        root->dispatchMouse(1, down);
        for (CPointF p : moves) root->dispatchMouse(3, p);
        root->dispatchMouse(2, up);
        settle();
    }
    void tap(CPointF p) { stroke(p, {}, p); }
    static CPointF centreOf(const CRectF& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }
    // The one root change the dialog asked for since the last look.
    SettingsTestApp::Change onlyChange() {
        // Takes every recorded change; besides enters exactly one is expected, and an empty Change
        // is returned when there is none, so the checks that follow fail without reading past the
        // end.
        std::vector<SettingsTestApp::Change> changes = app->takeChanges();
        // The test's own enter comes first.
        changes.erase(std::remove_if(changes.begin(), changes.end(),
                                     [](const auto& c) { return c.action == CChangeRootEvent::enter; }),
                      changes.end());
        EXPECT_EQ(changes.size(), 1u);
        return changes.empty() ? SettingsTestApp::Change{} : changes.front();
    }
    void writeGpsTree() {
        // Inside gps are three visible files with different extensions and letter case, a hidden
        // file, a folder sub holding x.nmea, a folder sub.nmea holding only y.txt, and a hidden
        // folder.
        for (const char* name : {"gps/a.nmea", "gps/B.NM", "gps/c.txt", "gps/.hidden.nmea", "gps/sub/x.nmea",
                                 "gps/sub.nmea/y.txt", "gps/.hiddendir/z.nmea"})
            folder.write(name, "$GPGGA\r\n");
    }

    std::unique_ptr<ScopedTestApp> app;
    CRefPtr<CRootFrame> root;
    CRefPtr<CRootFrame> caller;
    CRefPtr<EventRecorder> answers{new EventRecorder()};
    COpenFileFSM* machine = nullptr;
};

TEST_F(FileOpenDialog, ListsWhatTheFilterAndTheAttributesLetThrough) {
    writeGpsTree();
    struct Case {
        const char* filter;
        uint8_t attributes;
        std::vector<std::string> names;  // in the listing's order, by name
    };
    // The filter lists extensions separated by '|' and ignores case: "nm|nmea" admits B.NM and
    // a.nmea, "NMEA" only a.nmea, "*" and "" every extension. With attributes 3 the folders sub
    // and sub.nmea join in, whatever their names. Hidden names and anything inside subfolders
    // never appear, and B.NM before a.nmea shows that the order does not fold case.
    const Case cases[] = {
        {"nm|nmea", 1, {"B.NM", "a.nmea"}},
        {"nm|nmea", 3, {"B.NM", "a.nmea", "sub", "sub.nmea"}},
        {"NMEA", 1, {"a.nmea"}},
        {"*", 1, {"B.NM", "a.nmea", "c.txt"}},
        {"", 2, {"B.NM", "a.nmea", "c.txt", "sub", "sub.nmea"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.filter) + " " + std::to_string(c.attributes));
        open(c.filter, c.attributes, device("gps"));
        EXPECT_EQ(state(), "zozodi.frame.state.filefound");
        EXPECT_EQ(listedNames(), c.names);
        ASSERT_TRUE(list());
        EXPECT_EQ(list()->fileCount(), c.names.size());
        for (const CString& path : machine->fileList())
            EXPECT_EQ(CPath(path).getDirectory(), device("gps")) << "full paths";
        // Leaving from outside puts the machine back into its checking state, ready for the next
        // open.
        app->app().leaveRoot(CRefPtr<CEvent>(), CRefPtr<CEvent>());
        settle();
        EXPECT_EQ(state(), "zozodi.frame.state.check_file") << "leaving brings it back to listing";
        app->takeChanges();
    }
}

TEST_F(FileOpenDialog, NothingToListShowsTheEmptyPageWhichATapLeaves) {
    writeGpsTree();
    // A folder whose only file does not match (sub.nmea holds y.txt) and a folder that does not
    // exist both give the not-found page.
    for (const CPath& where : {device("gps/sub.nmea"), device("no such folder")}) {
        SCOPED_TRACE(where.c_str());
        open("nm|nmea", 1, where);
        ASSERT_EQ(state(), "zozodi.frame.state.file_not_found");
        auto* screen = queryAs<CTextScreenDrawer>(machine->currentFrameState()->getStateDrawer().get());
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->caption(), text("T_ID_NMFILES_NOT_FOUND"));
        EXPECT_EQ(screen->text(), text("T_ID_TAP_SCREEN"));
        app->takeChanges();
        // A tap anywhere on that page leaves the dialog with no answer.
        tap({80, 40});
        const SettingsTestApp::Change change = onlyChange();
        EXPECT_EQ(change.action, CChangeRootEvent::leave);
        EXPECT_FALSE(change.argument);
        settle();
    }
}

TEST_F(FileOpenDialog, LevelUpListsTheParentAndDoesNothingWithoutOne) {
    writeGpsTree();
    // In gps/sub only x.nmea matches.
    open("nm|nmea", 1, device("gps/sub"));
    ASSERT_EQ(listedNames(), std::vector<std::string>{"x.nmea"});
    paint();
    // The point is taken from the first listing and reused on the second one.
    const CPointF levelUp = centreOf(list()->buttonCell(COpenFileDrawer::slotLevelUp));
    tap(levelUp);
    EXPECT_EQ(state(), "zozodi.frame.state.filefound");
    EXPECT_EQ(machine->directory(), device("gps"));
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"B.NM", "a.nmea"}));

    // A folder named without any '\' has no level above it.
    app->app().leaveRoot(CRefPtr<CEvent>(), CRefPtr<CEvent>());
    settle();
    // A relative folder name without any '\'.
    open("nm|nmea", 1, CPath("gps"));
    ASSERT_EQ(listedNames(), (std::vector<std::string>{"B.NM", "a.nmea"}));
    paint();
    // Level-up leaves the folder as it is and keeps listing.
    tap(levelUp);
    EXPECT_EQ(machine->directory(), CPath("gps"));
    EXPECT_EQ(state(), "zozodi.frame.state.filefound");
    // The empty third slot is no button.
    EXPECT_EQ(list()->hitButton(centreOf(list()->buttonCell(COpenFileDrawer::slotEmpty))), -1);
    app->takeChanges();
    // A tap on the empty slot asks for no root change.
    tap(centreOf(list()->buttonCell(COpenFileDrawer::slotEmpty)));
    EXPECT_TRUE(app->takeChanges().empty());
}

class FileOpenList : public FileOpenDialog {
protected:
    // Twelve files, 00.nmea to 11.nmea, listed and painted once.
    void openTwelve() {
        // Zero-padded names, so 00 to 11 also sort in number order.
        for (int i = 0; i < 12; ++i) folder.write("many/" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".nmea", "x");
        open("nmea", 1, device("many"));
        ASSERT_EQ(machine->fileList().size(), 12u);
        paint();
        app->takeChanges();
    }
};

TEST_F(FileOpenList, AShortDragPicksALongerOneScrollsAndPicksNothing) {
    struct Case {
        float dy;
        const char* picked;  // nullptr: scrolled
        int firstAfter;      // the first tile painted afterwards
    };
    // Tile 3 is pressed at its centre. Drags of 0 and ±4 pick it; 9.5 down picks tile 4, the one
    // under the release; 30 up scrolls so that tile 2 is painted first, and 30 down would go above
    // the top, so the list stays at tile 0.
    const Case cases[] = {
        {0.0f, "03.nmea", 0}, {4.0f, "03.nmea", 0}, {-4.0f, "03.nmea", 0},
        {9.5f, "04.nmea", 0},  // under 10 mm: the tile under the release
        {-30.0f, nullptr, 2}, {30.0f, nullptr, 0},  // above the top: stays there
    };
    openTwelve();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dy);
        COpenFileDrawer* drawer = list();
        ASSERT_NE(drawer, nullptr);
        const CPointF down = centreOf(drawer->tileRect(3));
        const CPointF up{down.x, down.y + c.dy};
        // One move to the release point, then the release.
        stroke(down, {up}, up);
        if (c.picked) {
            const SettingsTestApp::Change change = onlyChange();
            EXPECT_EQ(change.action, CChangeRootEvent::leave);
            auto* answer = queryAs<CGetFileNameEvent>(change.argument.get());
            ASSERT_NE(answer, nullptr);
            // The answer holds the full path of the picked file.
            EXPECT_EQ(answer->getFileName(), device(std::string("many/") + c.picked));
            // Leaving lists anew at the next request.
            settle();
            // Opens again so the next case starts from a fresh listing.
            open("nmea", 1, device("many"));
            paint();
            app->takeChanges();
        } else {
            EXPECT_TRUE(app->takeChanges().empty());
            paint();
            EXPECT_EQ(list()->firstVisible(), c.firstAfter);
            // The offset is never positive.
            EXPECT_LE(list()->scrollOffset(), 0.0f);
        }
    }
}

TEST_F(FileOpenList, ScrollingStopsAtBothEnds) {
    openTwelve();
    COpenFileDrawer* drawer = list();
    // The distance from one tile to the next.
    const float pitch = drawer->pitch();
    // Scrolling down from the top is clamped at 0.
    drawer->scrollBy(5);
    EXPECT_EQ(drawer->scrollOffset(), 0.0f) << "never above the first tile";
    // Twelve tiles with six shown leave six pitches to scroll, and the 0.001 of slack stays inside
    // that limit.
    drawer->scrollBy(-6 * pitch + 0.001f);
    const float last = drawer->scrollOffset();
    EXPECT_NEAR(last, -6 * pitch, 0.01);
    drawer->scrollBy(-0.01f);
    EXPECT_EQ(drawer->scrollOffset(), last) << "a step past the end is refused as a whole";
    // A larger step is refused as well.
    drawer->scrollBy(-2 * pitch);
    EXPECT_EQ(drawer->scrollOffset(), last);
    // Upward a step that is too large is clamped at 0 instead of refused.
    drawer->scrollBy(100);
    EXPECT_EQ(drawer->scrollOffset(), 0.0f);
}

TEST_F(FileOpenList, ASwipeWhileListingLeavesOrGoesToTheMap) {
    struct Case {
        CPointF to;
        int32_t action;
    };
    const Case cases[] = {
        {{140, 40}, CChangeRootEvent::leave},   // sideways: back
        {{20, 95}, CChangeRootEvent::unwind},   // up or down: the map
    };
    for (const Case& c : cases) {
        // Swipes act while the listing state takes no pointer.
        ASSERT_EQ(state(), "zozodi.frame.state.check_file");
        // Entered without a request, so the machine stays in its checking state while the swipe is
        // sent; nothing settles in between.
        app->app().enterRoot(&COpenFileRoot::classInfo(), CRefPtr<CEvent>());
        root->dispatchMouse(1, {10, 10});
        root->dispatchMouse(3, c.to);
        root->dispatchMouse(2, c.to);
        EXPECT_EQ(onlyChange().action, c.action);
        settle();
    }
    // On the list a swipe outside the column does nothing.
    openTwelve();
    // A stroke that starts at x 2, left of the tile column, and runs across to x 150 asks for no
    // change.
    stroke({2, 10}, {{150, 12}}, {150, 12});
    EXPECT_TRUE(app->takeChanges().empty());
}

TEST_F(FileOpenList, TheIndicatorShowsHowMuchOfTheListWasSeen) {
    // Twelve files from the top: tiles 0 to 5, half the line, red-yellow.
    openTwelve();
    RecordingGraphContext gc;
    gc.clip = kScreen;
    list()->draw(kScreen, gc);
    EXPECT_EQ(list()->firstVisible(), 0);
    // Six of twelve tiles seen: 6 / 12 * 255 = 127.5, stored as 127.
    EXPECT_EQ(list()->indicatorShare(), 127);
    EXPECT_EQ(gc.named("addRoundedRect").size(), 6u + 3u) << "six tiles and three buttons";
    // At 127 / 255 = 0.498 red stays 1, green is about twice the share, 0.996, and blue is 0.
    const ColorF half = COpenFileDrawer::indicatorColor(127 / 255.0f);
    EXPECT_FLOAT_EQ(half.r, 1.0f);
    EXPECT_NEAR(half.g, 0.996, 0.001);
    EXPECT_FLOAT_EQ(half.b, 0.0f);
    // The indicator's stroke colour is set to that half-way colour.
    EXPECT_NE(std::find(gc.calls.begin(), gc.calls.end(), "setStrokeColor(1," + RecordingGraphContext::num(half.g) + ",0,1)"),
              gc.calls.end());

    // Three files: the whole line, green.
    app->app().leaveRoot(CRefPtr<CEvent>(), CRefPtr<CEvent>());
    settle();
    // Three files fit at once, so the whole list counts as seen and the share is 255, pure green.
    for (const char* name : {"few/1.nm", "few/2.nm", "few/3.nm"}) folder.write(name, "x");
    open("nm", 1, device("few"));
    RecordingGraphContext few;
    few.clip = kScreen;
    list()->draw(kScreen, few);
    EXPECT_EQ(list()->indicatorShare(), 255);
    EXPECT_EQ(COpenFileDrawer::indicatorColor(1.0f), (ColorF{0, 1, 0, 1}));
    EXPECT_EQ(few.named("addRoundedRect").size(), 3u + 3u);
    const float bottom = list()->buttonBar().y - list()->spacing();
    // The full-length line ends at x 159 and at y equal to the spacing; the message prints the
    // button bar's top less the spacing.
    EXPECT_NE(std::find(few.calls.begin(), few.calls.end(),
                        "lineTo(" + RecordingGraphContext::num(159) + "," + RecordingGraphContext::num(list()->spacing()) + ")"),
              few.calls.end())
        << "full length, up to " << bottom;
}

TEST(FileOpenDrawer, TheTileFontShrinksToFiveAndNoFurther) {
    // A tall screen, so that the tiles' font starts above the minimum.
    const CRectF screen{0, 0, 300, 240};
    struct Case {
        size_t nameBytes;
        float expected;  // the size the name is drawn at
    };
    // Column 200 wide: a name fits when its width (half the size a byte)
    // is at most 180; the tiles' font starts at 29.6 / 3.
    const float start = ((240 - 0.12f * 240) - 7 * 0.02f * 240) / 6 / 3;
    const Case cases[] = {
        {30, start},            // fits at once
        {40, start - 1.0f},     // 40 * 9.87 / 2 > 180; 40 * 8.87 / 2 < 180
        {200, 5.0f},            // never fits: stops at the minimum
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nameBytes);
        COpenFileDrawer drawer;
        // The file name, ".nmea" included, is nameBytes bytes long, under the folder "\maps\".
        drawer.setFileList({CString("\\maps\\") + CString::fromBytes(std::string(c.nameBytes - 5, 'n') + ".nmea")});
        RecordingGraphContext gc;
        gc.clip = screen;
        drawer.draw(screen, gc);
        ASSERT_FALSE(gc.fontSizes.empty());
        // The last size recorded is the one the name is drawn at.
        EXPECT_NEAR(gc.fontSizes.back(), c.expected, 1e-3);
        EXPECT_GE(*std::min_element(gc.fontSizes.begin(), gc.fontSizes.end()), 1.0f);
        // No recorded size falls between half the starting size and 5, so shrinking stops at 5.
        for (float size : gc.fontSizes) EXPECT_TRUE(size >= 5.0f || size < start / 2) << size;
    }
}

TEST_F(FileOpenDialog, APickedFileIsAnsweredAndOneGoneSinceTheListingIsNot) {
    writeGpsTree();
    // Attributes 3 list the folders too; a.nmea is passed as the current file.
    open("nm|nmea", 3, device("gps"), device("gps/a.nmea"));
    paint();
    ASSERT_EQ(listedNames(), (std::vector<std::string>{"B.NM", "a.nmea", "sub", "sub.nmea"}));
    app->takeChanges();
    // The folder "sub" is picked like a file when folders were asked for.
    tap(centreOf(list()->tileRect(2)));
    SettingsTestApp::Change change = onlyChange();
    auto* answer = queryAs<CGetFileNameEvent>(change.argument.get());
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->getFileName(), device("gps/sub"));
    EXPECT_EQ(change.argument.get(), static_cast<CEvent*>(&get_file_name_event())) << "the shared answer";
    EXPECT_EQ(answers->take(), std::vector<std::string>{"zozodi.event.get_filename"}) << "in the caller's queue";
    // After the answer, the caller is the current root.
    EXPECT_EQ(app->app().currentRoot(), caller);
    settle();

    // a.nmea deleted between the listing and the pick.
    open("nm|nmea", 1, device("gps"));
    paint();
    app->takeChanges();
    // The file is removed after the listing, so tile 1 still shows it.
    std::filesystem::remove(folder.path() / "gps" / "a.nmea");
    tap(centreOf(list()->tileRect(1)));
    change = onlyChange();
    EXPECT_EQ(change.action, CChangeRootEvent::leave);
    // A not-found event is sent in place of the file name, and the caller's queue gets it.
    EXPECT_FALSE(queryAs<CGetFileNameEvent>(change.argument.get()));
    EXPECT_TRUE(queryAs<CFileNotFoundEvent>(change.argument.get()));
    EXPECT_EQ(answers->take(), std::vector<std::string>{"zozodi.event.not_found"});
    settle();

    // A file replaced by a folder for a caller that asked for files only.
    open("nm|nmea", 1, device("gps"));
    paint();
    app->takeChanges();
    std::filesystem::remove(folder.path() / "gps" / "B.NM");
    // B.NM is now a folder, and with attributes 1 it is answered as not found.
    std::filesystem::create_directory(folder.path() / "gps" / "B.NM");
    tap(centreOf(list()->tileRect(0)));
    EXPECT_TRUE(queryAs<CFileNotFoundEvent>(onlyChange().argument.get()));
}

TEST_F(FileOpenDialog, BackAndToMapLeaveWithoutAnAnswer) {
    writeGpsTree();
    struct Case {
        int32_t slot;
        int32_t action;
    };
    for (const Case& c : {Case{COpenFileDrawer::slotBack, CChangeRootEvent::leave},
                          Case{COpenFileDrawer::slotToMap, CChangeRootEvent::unwind}}) {
        open("nm|nmea", 1, device("gps"));
        paint();
        app->takeChanges();
        const CPointF at = centreOf(list()->buttonCell(c.slot));
        // The press marks the button as pressed; the release clears the mark and acts, Back by
        // leaving and To-map by unwinding, both without an answer.
        root->dispatchMouse(1, at);
        EXPECT_EQ(list()->pressedButton(), c.slot);
        root->dispatchMouse(2, at);
        EXPECT_EQ(list()->pressedButton(), -1);
        const SettingsTestApp::Change change = onlyChange();
        EXPECT_EQ(change.action, c.action);
        EXPECT_FALSE(change.argument);
        // Leaving and settling put the machine back into its checking state for the next case.
        app->app().leaveRoot(CRefPtr<CEvent>(), CRefPtr<CEvent>());
        settle();
        app->takeChanges();
    }
}

TEST_F(FileOpenList, ReferenceImage) {
    openTwelve();
    // Here the font is set after the listing has been painted once and before the picture is
    // drawn; the result is compared with the file_open_list reference.
    CFontEngine::setFontFile(CFontEngine::kDefaultFontFile);
    graphtest::Surface565 s(320, 192, 50.8f);
    graphtest::fillBackground(*s.gc, 0.2f, 0.3f, 0.4f);
    s.gc->setClipRect(kScreen);
    root->draw(*s.gc, kScreen);
    EXPECT_TRUE(graphtest::matchesReference("file_open_list", s.image(), 32, 0.01));
}

}  // namespace
}  // namespace settingstest
