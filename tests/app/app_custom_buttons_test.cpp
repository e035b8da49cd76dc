// The remote clients' buttons through the remote commands on the running
// application object: once the start-up has built the screens, the map
// screen's custom button bar takes the buttons, places them, refuses an id
// it has, and gives them up again; a worker adding and removing blinking
// buttons while "MainThread" blinks and paints the bar (run it under
// ThreadSanitizer: the bar's list is the main thread's alone).
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include <json/value.h>

#include "app/app_object_fixture.h"
#include "app/app_test_support.h"
#include "framework/headless_shell.h"
#include "framework/recording_graph_context.h"
#include "platform/paths.h"
#include "support/MainThreadStandIn.h"
#include "support/temp_dir.h"
#include "zozodi/api/CApiDispatcher.h"
#include "zozodi/api/CAppCommands.h"
#include "zozodi/api/CApplicationCommandHost.h"
#include "zozodi/app/REvezOdidevuZuz.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/MainThreadCall.h"
#include "zozodi/framework/ShellState.h"
#include "zozodi/mapscreen/CCustomBtnBarDrawer.h"

namespace apptest {
namespace {

// Paints the bar on the main thread, as the window's paint would.
class CPaintBarEvent : public CEvent {
    // Carries no data. Its class alone tells the main queue to hand the event to the installed
    // PaintBar.
    ZOZODI_CLASS(CPaintBarEvent)
};

// Handler run on the main thread for each paint event. It draws the bar frame into a throwaway
// recording context and counts the paint, showing that painting really went on while the worker
// changed buttons.
class PaintBar : public CEventHandler {
    ZOZODI_CLASS(PaintBar)
public:
    CRefPtr<CFrame> bar;
    std::atomic<int> paints{0};
    void handle(CRefPtr<CEvent>&) override {
        frametest::RecordingGraphContext gc;
        // A null bar skips the draw but still counts as a paint.
        if (bar) bar->draw(gc, gc.getClipRect());
        ++paints;
    }
};

}  // namespace

// Registers both classes under their keys. The handler install in the second test names the
// event's class info as the one class it takes.
ZOZODI_REGISTER_CLASS(CPaintBarEvent, CEvent, "zozodi.test.app.paintbar")
ZOZODI_REGISTER_CLASS(PaintBar, CEventHandler, "zozodi.test.app.paintbar.handler")

namespace {

class AppCustomButtons : public AppObjectTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(AppObjectTest::SetUp());
        // The command host is installed before create, so the remote commands called later reach
        // this object. TearDown removes it before releasing the object.
        set_app_command_host(&commandHost);
        ASSERT_NO_FATAL_FAILURE(create());
        finit();
        ASSERT_TRUE(app->customButtonHost());
        // The host is cast to the real bar drawer, whose count, indexOf and button the tests read.
        bar = dynamic_cast<CCustomBtnBarDrawer*>(app->customButtonHost());
        ASSERT_TRUE(bar);
        barFrame = frameOf(bar);
    }
    void TearDown() override {
        set_app_command_host(nullptr);
        if (app) waitForInitThread();
        barFrame.reset();
        AppObjectTest::TearDown();
    }
    // Returns the map root's child whose own drawer is the bar. The result is empty when there is
    // no map root or no such child.
    CRefPtr<CFrame> frameOf(CCustomBtnBarDrawer* drawer) const {
        CRefPtr<CRootFrame> map = app->findRoot(findClass("zozodi.root.navcore"));
        if (!map) return CRefPtr<CFrame>();
        for (CRefPtr<CFrame> f = map->firstChild(); f; f = f->nextSibling())
            if (f->getOwnDrawer().get() == static_cast<CDrawer*>(drawer)) return f;
        return CRefPtr<CFrame>();
    }
    // Clears result before the call, so nothing from an earlier call remains in it.
    static bool call(const char* command, const Json::Value& args, Json::Value& result) {
        result = Json::Value();
        return CApiDispatcher::instance().call(CString(command), args, result);
    }
    // Reads the bar on the main thread.
    template <class Fn>
    void onMain(Fn&& fn) {
        // The call must report done within the 5000 timeout. Each test keeps a MainThreadStandIn
        // alive around these reads.
        ASSERT_EQ(run_on_main_thread(fn, 5000), MainThreadCallResult::done);
    }

    CApplicationCommandHost commandHost;
    CCustomBtnBarDrawer* bar = nullptr;
    CRefPtr<CFrame> barFrame;
};

// Builds add arguments with only an id and a text made from it, such as "b1" giving "Text b1".
// There is no style box.
Json::Value buttonArgs(const std::string& id) {
    Json::Value args;
    args["buttonId"] = id;
    args["text"] = "Text " + id;
    return args;
}

TEST_F(AppCustomButtons, TheCommandsPlaceRefuseAndRemoveButtons) {
    ASSERT_TRUE(barFrame);
    // The bar's frame covers the screen.
    EXPECT_TRUE(barFrame->getRect() == (CRectF{0, 0, 96, 72}));
    navtest::MainThreadStandIn mainThread;
    Json::Value args = buttonArgs("placed"), result;
    // The box is given by its corners. x1=10, y1=20, x2=30, y2=28 becomes the rect {10, 20, 20,
    // 8}, with width x2-x1 and height y2-y1.
    args["style"]["bbox"]["x1"] = 10;
    args["style"]["bbox"]["y1"] = 20;
    args["style"]["bbox"]["x2"] = 30;
    args["style"]["bbox"]["y2"] = 28;
    EXPECT_TRUE(call("zozodi.api.app.addCustomButton", args, result)) << result.toStyledString();
    EXPECT_TRUE(call("zozodi.api.app.addCustomButton", buttonArgs("auto"), result));
    onMain([&] {
        EXPECT_EQ(bar->count(), 2);
        EXPECT_TRUE(bar->button(bar->indexOf(CString("placed")))->getRect() == (CRectF{10, 20, 20, 8}));
    });

    // Adding an id the bar already has fails. rfind at position 0 checks only that the message
    // starts with the refusal text.
    EXPECT_FALSE(call("zozodi.api.app.addCustomButton", buttonArgs("placed"), result));
    EXPECT_EQ(result["message"].asString().rfind("Unable to add button <placed>, ", 0), 0u)
        << result.toStyledString();

    Json::Value remove;
    remove["buttonId"] = "placed";
    EXPECT_TRUE(call("zozodi.api.app.removeCustomButton", remove, result));
    onMain([&] {
        EXPECT_EQ(bar->count(), 1);
        EXPECT_EQ(bar->indexOf(CString("placed")), -1);
    });
}

TEST_F(AppCustomButtons, AWorkerChangesTheButtonsWhileTheMainThreadBlinksAndPaints) {
    ASSERT_TRUE(barFrame);
    CRefPtr<PaintBar> painter(new PaintBar);
    painter->bar = barFrame;
    const CClassInfo* paintClass[] = {&CPaintBarEvent::classInfo()};
    mainEQ().installHandler(CRefPtr<CEventHandler>(painter.get()), 1, paintClass);
    {
        navtest::MainThreadStandIn mainThread;
        std::thread worker([&] {
            for (int round = 0; round < 40; ++round) {
                for (int i = 0; i < 3; ++i) {
                    Json::Value args = buttonArgs("b" + std::to_string(i)), result;
                    // A 0.004 period at half duty makes the buttons blink fast, so the main
                    // thread's blinking walks the list while the worker edits it.
                    args["style"]["flashPeriod"] = 0.004;
                    args["style"]["flashDutyCycle"] = 0.5;
                    call("zozodi.api.app.addCustomButton", args, result);
                    // A paint request follows each add, so painting interleaves with the changes.
                    mainEQ().post(CRefPtr<CEvent>(new CPaintBarEvent));
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                for (int i = 0; i < 3; ++i) {
                    Json::Value remove, result;
                    remove["buttonId"] = "b" + std::to_string(i);
                    call("zozodi.api.app.removeCustomButton", remove, result);
                }
            }
        });
        // The worker is joined before the final read. Each of the 40 rounds removes b0 to b2, so
        // the bar must end empty.
        worker.join();
        onMain([&] { EXPECT_EQ(bar->count(), 0); });
    }
    mainEQ().uninstallHandler(CRefPtr<CEventHandler>(painter.get()), 0, nullptr);
    // At least one paint event must have reached the painter.
    EXPECT_GT(painter->paints.load(), 0);
}

}  // namespace
}  // namespace apptest
