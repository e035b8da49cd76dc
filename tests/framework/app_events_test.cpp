/*
 * Checks the application event classes and the helpers that post them. The first test looks each
 * key up in the class registry and builds the class through its factory to read its parent, its
 * state-machine flag and its defaults. The fixture drains mainEQ, then installs a Recorder for the
 * change-root, close and show classes. Posts stay queued until mainEQ().dispatch() runs, and
 * TearDown removes the recorder again. The last test swaps the custom-button poster callback and
 * sets it back to null at the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CClassInfo.h"
#include "zozodi/framework/CEventQueue.h"

namespace {

using namespace zozodi;

// Records the events mainEQ delivers for the application classes.
class Recorder : public CEventHandler {
public:
    // Keeps a counted reference to each delivered event, so the events outlive the dispatch and
    // the test can inspect their fields afterwards.
    void handle(CRefPtr<CEvent>& event) override { seen.push_back(event); }
    std::vector<CRefPtr<CEvent>> seen;
};

class AppEvents : public ::testing::Test {
protected:
    void SetUp() override {
        mainEQ().dispatch();  // nothing left over from other tests
        // Only events of these three classes reach the recorder; the count 3 must match the length
        // of the array.
        installMainHandler(CRefPtr<CEventHandler>(recorder), 3, classes);
    }
    void TearDown() override {
        mainEQ().uninstallHandler(CRefPtr<CEventHandler>(recorder), 0, nullptr);
    }

    const CClassInfo* classes[3] = {&CChangeRootEvent::classInfo(), &CCloseAppEvent::classInfo(),
                                    &CShowAppEvent::classInfo()};
    CRefPtr<Recorder> recorder{new Recorder()};
};

TEST(AppEventClasses, RegisteredWithFactoryDefaultsAndStateMachineFlags) {
    struct Row {
        const char* key;
        bool stateMachine;
    };
    const Row rows[] = {
        {"zozodi.event.closeapp", false},      {"zozodi.event.showapp", false},
        {"zozodi.event.changeroot", false},    {"zozodi.event.settings.back", true},
        {"zozodi.event.screensize", false},    {"zozodi.event.screensizeopen", true},
        {"zozodi.event.selectdeviceopen", true}, {"zozodi.event.finit", true},
        {"zozodi.event.capture_screen", true},
    };
    for (const Row& row : rows) {
        const CClassInfo* record = findClass(row.key);
        ASSERT_NE(record, nullptr) << row.key;
        EXPECT_EQ(record->parent(), &CEvent::classInfo()) << row.key;
        CRefPtr<CObject> object(BuildByName(row.key));
        CEvent* event = queryAs<CEvent>(object.get());
        ASSERT_NE(event, nullptr) << row.key;
        EXPECT_EQ(event->isStateMachineEvent(), row.stateMachine) << row.key;
    }
    CRefPtr<CObject> show(BuildByName("zozodi.event.showapp"));
    // A factory-built show event defaults to showing. A built change-root event has action none,
    // no root class and no argument.
    EXPECT_EQ(queryAs<CShowAppEvent>(show.get())->m_bShow, 1);
    CRefPtr<CObject> change(BuildByName("zozodi.event.changeroot"));
    const CChangeRootEvent* c = queryAs<CChangeRootEvent>(change.get());
    EXPECT_EQ(c->m_Action, CChangeRootEvent::none);
    EXPECT_EQ(c->m_RootClass, nullptr);
    EXPECT_TRUE(c->m_Argument.isNull());
}

TEST_F(AppEvents, PostsCarryTheirActionClassAndArgumentInPostingOrder) {
    CRefPtr<CEvent> argument(new CFinitEvent());
    const CClassInfo* rootB = &CShowAppEvent::classInfo();  // any class record stands for a root class
    const CClassInfo* rootC = &CFinitEvent::classInfo();
    postEnterRoot(rootB, argument);
    postEnterRoot(rootC, nullptr);
    postChangeRoot(rootC, argument);
    postLeaveRoot(nullptr);
    postUnwindRoot(argument);
    postCloseApp();
    EXPECT_TRUE(recorder->seen.empty());  // nothing happens before the main thread dispatches
    mainEQ().dispatch();

    struct Expect {
        int action;
        const CClassInfo* root;
        CEvent* argument;
    };
    // Action codes as the helpers set them: change 1, enter 2, leave 3, unwind 4. The leave and
    // unwind posts carry no root class.
    const Expect expected[] = {{2, rootB, argument.get()}, {2, rootC, nullptr}, {1, rootC, argument.get()},
                               {3, nullptr, nullptr},      {4, nullptr, argument.get()}};
    // Five change-root events come first, then the close event, in posting order.
    ASSERT_EQ(recorder->seen.size(), 6u);
    for (size_t i = 0; i < 5; ++i) {
        const CChangeRootEvent* e = queryAs<CChangeRootEvent>(recorder->seen[i].get());
        ASSERT_NE(e, nullptr) << i;
        EXPECT_EQ(e->m_Action, expected[i].action) << i;
        EXPECT_EQ(e->m_RootClass, expected[i].root) << i;
        EXPECT_EQ(e->m_Argument.get(), expected[i].argument) << i;
    }
    EXPECT_NE(queryAs<CCloseAppEvent>(recorder->seen[5].get()), nullptr);
}

// Global so that the capture-free poster lambda can append to it.
std::vector<std::string> g_pressed;

TEST_F(AppEvents, CustomButtonPressGoesToTheConnectedPosterUnlessTheIdIsEmpty) {
    g_pressed.clear();
    setCustomButtonPoster(nullptr);
    postCustomButtonPressed(CString("lost"));  // nobody connected: nothing, no crash
    setCustomButtonPoster([](const char* id) { g_pressed.emplace_back(id); });
    // An empty id is dropped before it reaches the poster, so only btn7 is recorded.
    postCustomButtonPressed(CString(""));
    postCustomButtonPressed(CString("btn7"));
    EXPECT_EQ(g_pressed, (std::vector<std::string>{"btn7"}));
    // Disconnects the poster so that no later test calls into this lambda.
    setCustomButtonPoster(nullptr);
}

}  // namespace
