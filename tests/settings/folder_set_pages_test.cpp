// The map icon set and voice pages over folder trees of the test's own:
// which folders are choices, the default when there is none, and that only
// a release on the selector stores the choice.
#include <gtest/gtest.h>

#include "settings/page_machine.h"
#include "zozodi/settings/FolderSetPages.h"
#include "zozodi/settings/SettingsEvents.h"

namespace settingstest {
namespace {

// Fixture for the map icon set and voice pages: each open() builds one of them with its drawer,
// keeps the drawer for the checks, and records back events from the root queue.
class FolderSetPages : public PageMachineTest {
protected:
    void open(bool icons) {
        // The flag picks the icon or the voice state, and the drawer below is picked the same way.
        // Both branches are cast to the base so the conditional has one type.
        CFolderSetState* state = icons ? static_cast<CFolderSetState*>(new CMapIconSetState())
                                       : static_cast<CFolderSetState*>(new CVoiceSetState());
        drawer = icons ? static_cast<CFolderSetDrawer*>(new CMapIconSetDrawer())
                       : static_cast<CFolderSetDrawer*>(new CVoiceSetDrawer());
        // The drawer's page record names the event that opens the page. build() is told to route
        // it, and an event built from that same name is posted below to open the page.
        const CClassInfo* event = drawer->page().pageEvent;
        build(state, drawer, {event});
        // Only back events are recorded, so backs->take() later holds nothing but them.
        backs->listenTo(root->queue(), {&CSettingsBackEvent::classInfo()});
        activate();
        CRefPtr<CEvent> opening;
        assignCast(opening, BuildByName(event->name));
        post(opening);
        paint();
    }
    // Copies the selector's labels in display order, so a test compares the whole list of choices
    // at once.
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (const auto& item : drawer->selector().items()) out.push_back(item.label.c_str());
        return out;
    }
    // A point five sixths across the selector and halfway down, the same fraction the language
    // tests use for the right arrow. For example, a rect at x 0 and 120 wide gives x 100.
    CPointF rightArrow() const {
        const CRectF& r = drawer->selectorArea();
        return {r.x + r.width * 5 / 6, r.y + r.height / 2};
    }

    CFolderSetDrawer* drawer = nullptr;
    CRefPtr<EventRecorder> backs{new EventRecorder()};
};

TEST_F(FolderSetPages, TheChoicesAsATable) {
    const struct {
        const char* what;
        bool icons;
        std::vector<std::string> folders;  // below the page's folder; a name ending in '~' is a file
        std::vector<std::string> labels;
    } rows[] = {
        {"image sizes only", true, {"img/poi/100/a", "img/poi/150/a", "img/poi/200/a", "img/poi/250/a"}, {"Default"}},
        {"sets beside the sizes", true, {"img/poi/100/a", "img/poi/Winter/a", "img/poi/.hidden/a", "img/poi/Flat~"},
         {"Winter"}},
        {"voices whatever their names", false, {"audio/100/a", "audio/English/a", "audio/.cache/a"},
         {"100", "English"}},
        {"no audio folder", false, {}, {"Default"}},
    };
    // Both trees are removed before each row, so folders from an earlier row never show up as
    // choices in a later one.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::filesystem::remove_all(folder.path() / "img");
        std::filesystem::remove_all(folder.path() / "audio");
        // Writing "x" under f + "/x" creates f as a folder. A trailing '~' writes f itself as a
        // file, so "img/poi/Flat~" leaves Flat a file, which the table expects not to be listed.
        for (const std::string& f : row.folders)
            folder.write(f.back() == '~' ? f.substr(0, f.size() - 1) : f + "/x", "x");
        open(row.icons);
        EXPECT_EQ(labels(), row.labels);
        // Only rows whose sole choice is Default check that its stored value is the empty name.
        if (row.labels == std::vector<std::string>{"Default"}) {
            EXPECT_TRUE(drawer->selector().selectedValue().empty()) << "the default is the empty name";
        }
        // Drops the page's machine before the next row opens a fresh one.
        root->setFSM(nullptr);
    }
}

TEST_F(FolderSetPages, OnlyAReleaseOnTheSelectorStoresAndViewingStoresNothing) {
    folder.write("audio/English/x", "x");
    folder.write("audio/German/x", "x");
    // The voice is stored and saved first, so recordsChanged() starts false and any later change
    // comes from the page.
    settings->setVoiceSet(CString("German"));
    ASSERT_TRUE(profile->saveAll());
    open(false);
    EXPECT_EQ(drawer->selector().selectedValue(), "German");
    EXPECT_EQ(screen_caption(), text("T_ID_VOICE_GUIDANCE_SET_SETTINGS") + " ");
    EXPECT_FALSE(profile->recordsChanged()) << "viewing stores nothing";
    // Mouse action 1 is the press named in the expectation below, and action 2 is the release that
    // stores. With only English and German present, one step right from German lands on English.
    root->dispatchMouse(1, rightArrow());
    EXPECT_FALSE(profile->recordsChanged()) << "a press stores nothing";
    root->dispatchMouse(2, rightArrow());
    EXPECT_EQ(settings->getVoiceSet(), "English");
    // The same again on the middle: stored although unchanged.
    ASSERT_TRUE(profile->saveAll());
    const CRectF& r = drawer->selectorArea();
    tap({r.x + r.width / 2, r.y + r.height / 2});
    EXPECT_TRUE(profile->recordsChanged());
    EXPECT_EQ(settings->getVoiceSet(), "English");
    // Back keeps it and returns.
    tap(centreOf(drawer->itemBar().cellRect(CFolderSetDrawer::barBack)));
    EXPECT_EQ(backs->take(), (std::vector<std::string>{"zozodi.event.settings.back"}));
    EXPECT_EQ(screen_title_depth(), 0u);
    // Apply neither posts a back event nor changes the app, because it is drawn disabled on this
    // page.
    tap(centreOf(drawer->itemBar().cellRect(CFolderSetDrawer::barApply)));
    EXPECT_TRUE(backs->take().empty());
    EXPECT_TRUE(app->takeChanges().empty()) << "Apply is shown disabled";
}

}  // namespace
}  // namespace settingstest
