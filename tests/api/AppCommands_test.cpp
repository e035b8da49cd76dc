/*
 * Tests the app commands through the process-wide dispatcher, which drives a FakeHost that SetUp
 * installs and TearDown removes. The tests cover argument error texts, how custom-button boxes,
 * flashing, colours and screen limits are read, and the need for a main thread and a free id. They
 * also cover screen dimensions, screen and element sub-commands, show and close events posted with
 * their delays, and the start-up wait. A navtest::MainThreadStandIn in scope gives commands a
 * thread named "MainThread" to run host calls on. Without it, button commands fail with
 * "application not ready" and screen dimensions come back as zeros.
 */
#include <gtest/gtest.h>

#include <json/reader.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/thread.h"
#include "platform/wait.h"
#include "support/MainThreadStandIn.h"
#include "support/json_text.h"
#include "zozodi/api/CApiDispatcher.h"
#include "zozodi/api/CAppCommands.h"
#include "zozodi/framework/AppReady.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CEventQueue.h"

using zozodi::CApiDispatcher;
using zozodi::CCustomButtonColor;
using zozodi::CCustomButtonDesc;
using zozodi::CString;

namespace {

// Every FakeHost method and TestScreenCommand record this name, so a test can check that all host
// work ran on the thread named "MainThread".
std::string currentThreadName() { return platform::thread_name(platform::get_current_thread()); }

using navtest::parse_json;

// Leaves out "message" when none is given, so the expected object matches a reply that carries
// only a code.
Json::Value error(const char* code, const char* message = nullptr) {
    Json::Value e(Json::objectValue);
    e["code"] = code;
    if (message) e["message"] = message;
    return e;
}

// The application side the commands drive: a custom-button bar that refuses
// an id it holds, and a screen.
class FakeHost : public zozodi::IAppCommandHost {
public:
    // Records the thread before checking the id, so refused calls are checked for their thread as
    // well. A held id is refused with false, as a real bar that already holds it would refuse it.
    bool addCustomButton(const CCustomButtonDesc& button) override {
        threads.push_back(currentThreadName());
        for (const CCustomButtonDesc& b : buttons)
            if (b.id == button.id) return false;
        buttons.push_back(button);
        return true;
    }
    // Erases every button with this id. An id that is not held leaves the bar unchanged.
    void removeCustomButton(const CString& id) override {
        threads.push_back(currentThreadName());
        buttons.erase(std::remove_if(buttons.begin(), buttons.end(), [&](const CCustomButtonDesc& b) { return b.id == id; }),
                      buttons.end());
    }
    // Reports size in millimetres and dots per inch. With the defaults, 84.67 mm / 25.4 * 96 gives
    // about 320 pixels and 63.5 mm gives 240, which ScreenDimensions checks.
    void getScreenMetrics(float& w, float& h, float& dx, float& dy) override {
        threads.push_back(currentThreadName());
        w = widthMm;
        h = heightMm;
        dx = dpiX;
        dy = dpiY;
    }
    std::vector<CCustomButtonDesc> buttons;
    std::vector<std::string> threads;
    float widthMm = 84.67f, heightMm = 63.5f, dpiX = 96.0f, dpiY = 96.0f;
};

// A screen sub-command: notes where it ran and with what.
class TestScreenCommand : public zozodi::CMainThreadCommand {
    ZOZODI_CLASS(TestScreenCommand)
public:
    // These are static because the dispatcher builds the command object itself, so the test can
    // read them only through the class.
    static inline std::string ranOn;
    static inline Json::Value argsSeen;

protected:
    bool executeOnMainThread(const Json::Value& args, Json::Value& result) override {
        ranOn = currentThreadName();
        argsSeen = args;
        result = "shown";
        return true;
    }
};
// The screenId "test.screen" reaches this class because showAppScreen looks up its own name
// followed by the id.
ZOZODI_REGISTER_CLASS(TestScreenCommand, zozodi::CApiCommand, "zozodi.api.app.showAppScreen.test.screen")

// An element sub-command: reads "enable" as the real ones do.
class TestElementCommand : public zozodi::CApiCommand {
    ZOZODI_CLASS(TestElementCommand)
public:
    bool execute(const Json::Value& args, Json::Value& result) override {
        const Json::Value& enable = args["enable"];
        // Any "enable" that is not a bool, including a missing one, gives true.
        result = enable.isBool() ? enable.asBool() : true;
        return true;
    }
};
// Reached by enableUIElement with elementId "test.element", in the same way.
ZOZODI_REGISTER_CLASS(TestElementCommand, zozodi::CApiCommand, "zozodi.api.app.enableUIElement.test.element")

class AppCommandsTest : public ::testing::Test {
protected:
    void SetUp() override { zozodi::set_app_command_host(&host); }
    // Clears the host pointer so that no later call reaches this fixture's host after it is
    // destroyed.
    void TearDown() override { zozodi::set_app_command_host(nullptr); }

    // The result is reset first so that a value left from an earlier call cannot satisfy a check.
    // The arguments are parsed from JSON text.
    bool call(const char* name, const std::string& args, Json::Value& result) {
        result = Json::Value();
        return CApiDispatcher::instance().call(name, parse_json(args), result);
    }

    FakeHost host;
};

struct ErrorCase {
    const char* command;
    const char* args;
    Json::Value error;
};

TEST_F(AppCommandsTest, ArgumentErrorsAreReportedWithTheirTexts) {
    // A missing key is reported before a wrong type, and an array of arguments counts as missing
    // keys. A null delay is refused, and close's text has no angle brackets. A screenId or
    // elementId that finds no sub-command, including the empty one, answers methodNotFound.
    const ErrorCase cases[] = {
        {"zozodi.api.app.show", "{}", error("invalidArguments", "key <show> not found")},
        {"zozodi.api.app.show", "{\"show\":1}", error("invalidArguments", "<show> must be bool")},
        {"zozodi.api.app.show", "{\"show\":true,\"delay\":\"5\"}", error("invalidArguments", "key <delay> must be int")},
        {"zozodi.api.app.show", "[\"true\"]", error("invalidArguments", "key <show> not found")},
        {"zozodi.api.app.close", "{\"delay\":\"soon\"}", error("invalidArguments", "delay must be int")},
        {"zozodi.api.app.close", "{\"delay\":null}", error("invalidArguments", "delay must be int")},
        {"zozodi.api.app.addCustomButton", "{\"buttonId\":\"b\"}", error("invalidArguments", "key <text> is required")},
        {"zozodi.api.app.addCustomButton", "{\"text\":5,\"buttonId\":\"b\"}", error("invalidArguments", "<text> must be string")},
        {"zozodi.api.app.addCustomButton", "{\"text\":\"t\"}", error("invalidArguments", "key <buttonId> is required")},
        {"zozodi.api.app.addCustomButton", "{\"text\":\"t\",\"buttonId\":[]}",
         error("invalidArguments", "<buttonId> must be string")},
        {"zozodi.api.app.addCustomButton", "{\"text\":\"\",\"buttonId\":\"b\"}",
         error("invalidArguments", "<text> must not be empty")},
        {"zozodi.api.app.addCustomButton", "{\"text\":\"t\",\"buttonId\":\"\"}",
         error("invalidArguments", "<buttonId> must not be empty")},
        {"zozodi.api.app.addCustomButton", "{\"text\":\"\xff\",\"buttonId\":\"b\"}",
         error("invalidArguments", "<text> must be UTF-8 text")},
        {"zozodi.api.app.removeCustomButton", "{}", error("invalidArguments", "key <buttonId> is required")},
        {"zozodi.api.app.removeCustomButton", "{\"buttonId\":1}", error("invalidArguments", "<buttonId> must be string")},
        {"zozodi.api.app.showAppScreen", "{}", error("invalidArguments", "key <screenId> is required")},
        {"zozodi.api.app.showAppScreen", "{\"screenId\":true}", error("invalidArguments", "<screenId> must be string")},
        {"zozodi.api.app.showAppScreen", "{\"screenId\":\"nowhere\"}", error("methodNotFound", "No API method found")},
        {"zozodi.api.app.enableUIElement", "{}", error("invalidArguments", "key <elementId> is required")},
        {"zozodi.api.app.enableUIElement", "{\"elementId\":{}}", error("invalidArguments", "<elementId> must be string")},
        {"zozodi.api.app.enableUIElement", "{\"elementId\":\"\"}", error("methodNotFound", "No API method found")},
    };
    for (const ErrorCase& c : cases) {
        Json::Value result;
        EXPECT_FALSE(call(c.command, c.args, result)) << c.command << " " << c.args;
        EXPECT_EQ(result, c.error) << c.command << " " << c.args;
    }
    // No refused call reached the bar.
    EXPECT_TRUE(host.buttons.empty());
}

// `box` holds the expected x, y, width and height, and the flash values are in milliseconds.
struct ButtonCase {
    const char* style;
    float box[4];
    uint32_t flashOn, flashOff;
};

TEST_F(AppCommandsTest, CustomButtonBoxesAndFlashing) {
    navtest::MainThreadStandIn mainThread;
    // Corners 10,20 to 30,25 give width 20 and height 5, and x2 below x1 keeps its negative width
    // of -5.5. A missing, non-numeric or array box leaves all zeros. A period of 2 s at 0.25 duty
    // gives 500 ms on and 1500 off; a bad period or duty means no flashing, and 1e30 saturates at
    // UINT32_MAX.
    const ButtonCase cases[] = {
        {"null", {0, 0, 0, 0}, 0, 0},
        {"{\"bbox\":{\"x1\":10,\"y1\":20,\"x2\":30,\"y2\":25}}", {10, 20, 20, 5}, 0, 0},
        {"{\"bbox\":{\"x1\":10.5,\"y1\":20,\"x2\":5,\"y2\":25.25}}", {10.5f, 20, -5.5f, 5.25f}, 0, 0},
        {"{\"bbox\":{\"x1\":10,\"y1\":20,\"x2\":30}}", {0, 0, 0, 0}, 0, 0},
        {"{\"bbox\":{\"x1\":10,\"y1\":20,\"x2\":30,\"y2\":\"25\"}}", {0, 0, 0, 0}, 0, 0},
        {"{\"bbox\":[10,20,30,25]}", {0, 0, 0, 0}, 0, 0},
        {"{\"bbox\":{\"x1\":-338,\"y1\":-254,\"x2\":423,\"y2\":317}}", {-338, -254, 761, 571}, 0, 0},
        {"{\"flashPeriod\":1,\"flashDutyCycle\":0.5}", {0, 0, 0, 0}, 500, 500},
        {"{\"flashPeriod\":2,\"flashDutyCycle\":0.25}", {0, 0, 0, 0}, 500, 1500},
        {"{\"flashPeriod\":1,\"flashDutyCycle\":1}", {0, 0, 0, 0}, 0, 0},
        {"{\"flashPeriod\":1,\"flashDutyCycle\":0.0001}", {0, 0, 0, 0}, 0, 0},
        {"{\"flashPeriod\":1,\"flashDutyCycle\":3}", {0, 0, 0, 0}, 0, 0},
        {"{\"flashPeriod\":-1,\"flashDutyCycle\":0.5}", {0, 0, 0, 0}, 0, 0},
        {"{\"flashPeriod\":1}", {0, 0, 0, 0}, 0, 0},
        {"{\"flashPeriod\":\"1\",\"flashDutyCycle\":0.5}", {0, 0, 0, 0}, 0, 0},
        {"{\"flashPeriod\":1e30,\"flashDutyCycle\":0.5}", {0, 0, 0, 0}, UINT32_MAX, UINT32_MAX},
    };
    // Each case gets its own id, because FakeHost refuses an id it already holds.
    int n = 0;
    for (const ButtonCase& c : cases) {
        const std::string id = "b" + std::to_string(n++);
        Json::Value result;
        ASSERT_TRUE(call("zozodi.api.app.addCustomButton",
                         "{\"text\":\"Go\",\"buttonId\":\"" + id + "\",\"style\":" + c.style + "}", result))
            << c.style << " " << result.toStyledString();
        EXPECT_TRUE(result.isNull());
        // The last button is the one this call just added.
        const CCustomButtonDesc& b = host.buttons.back();
        EXPECT_EQ(b.id, id.c_str());
        EXPECT_EQ(b.text, "Go");
        EXPECT_TRUE(b.insertBefore.empty());
        EXPECT_EQ(b.x, c.box[0]) << c.style;
        EXPECT_EQ(b.y, c.box[1]) << c.style;
        EXPECT_EQ(b.width, c.box[2]) << c.style;
        EXPECT_EQ(b.height, c.box[3]) << c.style;
        EXPECT_EQ(b.flashOnMs, c.flashOn) << c.style;
        EXPECT_EQ(b.flashOffMs, c.flashOff) << c.style;
    }
    for (const std::string& thread : host.threads) EXPECT_EQ(thread, "MainThread");
}

// A box, frame or text far beyond the screen is refused before it reaches
// the bar: drawing its curves would keep the main thread busy for ever. The
// screen here is 84.67 x 63.5 mm; a box may reach four screens beyond it.
TEST_F(AppCommandsTest, CustomButtonsBeyondTheScreenAreRefused) {
    navtest::MainThreadStandIn mainThread;
    // The limits are four screen widths or heights on either side: x from -4 * 84.67 = -338.68 to
    // 5 * 84.67 = 423.35, and y from -254 to 317.5.
    const std::string box = "<bbox> must lie within 4 screens of the screen: x from -338.68 to 423.35, y from -254 to 317.5";
    const struct {
        const char* style;
        std::string message;
    } cases[] = {
        {R"({"bbox":{"x1":-1e15,"y1":-1e15,"x2":1e15,"y2":1e15}})", box},
        {R"({"bbox":{"x1":1e300,"y1":0,"x2":0,"y2":0}})", box},
        {R"({"bbox":{"x1":0,"y1":0,"x2":1e12,"y2":10}})", box},
        {R"({"bbox":{"x1":-339,"y1":0,"x2":10,"y2":10}})", box},
        {R"({"bbox":{"x1":0,"y1":0,"x2":10,"y2":318}})", box},
        {R"({"default":{"frameWidth":1e15}})", "<frameWidth> must be at most 84.67"},
        {R"({"highlighted":{"textHeight":85}})", "<textHeight> must be at most 84.67"},
    };
    for (const auto& c : cases) {
        Json::Value result;
        EXPECT_FALSE(call("zozodi.api.app.addCustomButton", std::string(R"({"text":"T","buttonId":"b","style":)") + c.style + "}",
                          result))
            << c.style;
        EXPECT_EQ(result, error("invalidArguments", c.message.c_str())) << c.style;
    }
    EXPECT_TRUE(host.buttons.empty());
    // At the edges of the range the button is taken.
    Json::Value result;
    // -338 and 423 lie inside the x range, and 84.6 is below the 84.67 limit for frame width and
    // text height, so this button is accepted.
    EXPECT_TRUE(call("zozodi.api.app.addCustomButton",
                     R"({"text":"T","buttonId":"b","style":{"bbox":{"x1":-338,"y1":-254,"x2":423,"y2":317},
                         "default":{"frameWidth":84.6,"textHeight":84.6}}})",
                     result))
        << result.toStyledString();
    EXPECT_EQ(host.buttons.size(), 1u);
}

TEST_F(AppCommandsTest, CustomButtonLooksAndColours) {
    navtest::MainThreadStandIn mainThread;
    Json::Value result;
    // Components from 0 to 255 are scaled by 1/255 after truncation, so 127.9 becomes 127. 300 is
    // clamped to 1 and -3 to 0, and a missing or non-numeric alpha means 1. A frame width of 0 is
    // stored as -1. A colour given as a string, "red", counts as not given.
    ASSERT_TRUE(call("zozodi.api.app.addCustomButton", R"({"text":"T","buttonId":"b","insertBefore":"a","style":{
        "Default":{"backgroundColor":{"a":1}},
        "default":{"backgroundColor":{"r":255,"g":127.9,"b":-3},"textColor":{"a":51},
                   "frameColor":{"r":300,"a":"x"},"frameWidth":0,"textHeight":2.5},
        "highlighted":{"backgroundColor":"red","textColor":{"g":0,"a":0},"frameWidth":1.5,"textHeight":-1}}})",
                     result))
        << result.toStyledString();
    ASSERT_EQ(host.buttons.size(), 1u);
    const CCustomButtonDesc& b = host.buttons[0];
    EXPECT_EQ(b.insertBefore, "a");
    // An alpha of -1 marks a colour that was not given. Index 0 holds the default look and index 1
    // the highlighted one.
    const CCustomButtonColor notGiven{0, 0, 0, -1.0f};
    EXPECT_EQ(b.background[0], (CCustomButtonColor{1.0f, 127 * (1.0f / 255.0f), 0, 1.0f}));
    EXPECT_EQ(b.textColor[0], (CCustomButtonColor{0, 0, 0, 51 * (1.0f / 255.0f)}));
    EXPECT_EQ(b.frameColor[0], (CCustomButtonColor{1.0f, 0, 0, 1.0f}));
    EXPECT_EQ(b.frameWidth[0], -1.0f);
    EXPECT_EQ(b.textHeight[0], 2.5f);
    EXPECT_EQ(b.background[1], notGiven);
    EXPECT_EQ(b.textColor[1], (CCustomButtonColor{0, 0, 0, 0}));
    EXPECT_EQ(b.frameColor[1], notGiven);
    EXPECT_EQ(b.frameWidth[1], 1.5f);
    EXPECT_EQ(b.textHeight[1], -1.0f);

    // "Default" counts only without "default"; positional-style junk is ignored.
    ASSERT_TRUE(call("zozodi.api.app.addCustomButton",
                     R"({"text":"T","buttonId":"c","insertBefore":7,"style":{"Default":{"frameWidth":3}}})", result));
    EXPECT_TRUE(host.buttons[1].insertBefore.empty());
    EXPECT_EQ(host.buttons[1].frameWidth[0], 3.0f);
}

TEST_F(AppCommandsTest, CustomButtonsNeedTheMainThreadAndAFreeId) {
    Json::Value result;
    EXPECT_FALSE(call("zozodi.api.app.addCustomButton", R"({"text":"T","buttonId":"x"})", result));
    EXPECT_EQ(result, error("internalError", "application not ready"));
    EXPECT_FALSE(call("zozodi.api.app.removeCustomButton", R"({"buttonId":"x"})", result));
    EXPECT_EQ(result, error("internalError", "application not ready"));

    navtest::MainThreadStandIn mainThread;
    const char* refused =
        "Unable to add button <x>, check if application UI is enabled or if the button with the same id already exists";
    ASSERT_TRUE(call("zozodi.api.app.addCustomButton", R"({"text":"T","buttonId":"x"})", result));
    EXPECT_FALSE(call("zozodi.api.app.addCustomButton", R"({"text":"Other","buttonId":"x"})", result));
    EXPECT_EQ(result, error("internalError", refused));
    ASSERT_EQ(host.buttons.size(), 1u);
    EXPECT_EQ(host.buttons[0].text, "T");

    EXPECT_TRUE(call("zozodi.api.app.removeCustomButton", R"({"buttonId":"x"})", result));
    EXPECT_TRUE(result.isNull());
    EXPECT_TRUE(host.buttons.empty());
    // Removing an id that was never added still succeeds.
    EXPECT_TRUE(call("zozodi.api.app.removeCustomButton", R"({"buttonId":"never"})", result));
    ASSERT_TRUE(call("zozodi.api.app.addCustomButton", R"({"text":"T","buttonId":"x"})", result));

    // Without the application object the bar does not exist.
    zozodi::set_app_command_host(nullptr);
    // With no host, adding fails with internalError while removing still succeeds.
    EXPECT_FALSE(call("zozodi.api.app.addCustomButton", R"({"text":"T","buttonId":"y"})", result));
    EXPECT_EQ(result["code"], "internalError");
    EXPECT_TRUE(call("zozodi.api.app.removeCustomButton", R"({"buttonId":"x"})", result));
    for (const std::string& thread : host.threads) EXPECT_EQ(thread, "MainThread");
}

TEST_F(AppCommandsTest, ScreenDimensions) {
    Json::Value result;
    ASSERT_TRUE(call("zozodi.api.app.getScreenDimensions", "null", result));
    EXPECT_EQ(result.toStyledString(),
              parse_json(R"({"width":0.0,"height":0.0,"pixelWidth":0,"pixelHeight":0,"dpi":96.0})").toStyledString());

    navtest::MainThreadStandIn mainThread;
    ASSERT_TRUE(call("zozodi.api.app.getScreenDimensions", "null", result));
    EXPECT_EQ(result["pixelWidth"], 320);
    EXPECT_EQ(result["pixelHeight"], 240);
    EXPECT_FLOAT_EQ(result["width"].asFloat(), 84.67f);
    EXPECT_FLOAT_EQ(result["dpi"].asFloat(), 96.0f);

    host.dpiX = 200;
    host.dpiY = 100;
    ASSERT_TRUE(call("zozodi.api.app.getScreenDimensions", "null", result));
    // 84.67 / 25.4 * 200 is about 666.7, which is rounded to 667, and 2.5 inches * 100 gives 250.
    EXPECT_EQ(result["pixelWidth"], 667);
    EXPECT_EQ(result["pixelHeight"], 250);
    EXPECT_FLOAT_EQ(result["dpi"].asFloat(), 200.0f);
    // There are exactly two host calls, so the first call above never reached the host.
    EXPECT_EQ(host.threads, std::vector<std::string>(2, "MainThread"));
}

TEST_F(AppCommandsTest, ScreensAndElementsRunTheirSubCommands) {
    navtest::MainThreadStandIn mainThread;
    Json::Value result;
    // The sub-command gets the whole argument object, "screenId" and "extra" included.
    ASSERT_TRUE(call("zozodi.api.app.showAppScreen", R"({"screenId":"test.screen","extra":1})", result));
    EXPECT_EQ(result, "shown");
    EXPECT_EQ(TestScreenCommand::ranOn, "MainThread");
    EXPECT_EQ(TestScreenCommand::argsSeen, parse_json(R"({"screenId":"test.screen","extra":1})"));

    ASSERT_TRUE(call("zozodi.api.app.enableUIElement", R"({"elementId":"test.element","enable":false})", result));
    EXPECT_EQ(result, false);
    ASSERT_TRUE(call("zozodi.api.app.enableUIElement", R"({"elementId":"test.element","enable":"no"})", result));
    EXPECT_EQ(result, true);
}

// Takes every show and close event off the main queue (the test thread plays
// the main thread here).
class EventCatcher : public zozodi::CEventHandler {
public:
    // Keeps each event and marks it handled, so that no other handler acts on it.
    void handle(zozodi::CRefPtr<zozodi::CEvent>& event) override {
        caught.push_back(event);
        event->setHandled();
    }
    std::vector<zozodi::CRefPtr<zozodi::CEvent>> caught;
};

TEST_F(AppCommandsTest, ShowAndCloseArePostedOnTheMainQueueWithTheirDelays) {
    zozodi::CRefPtr<EventCatcher> catcher(new EventCatcher);
    const zozodi::CClassInfo* classes[] = {&zozodi::CShowAppEvent::classInfo(), &zozodi::CCloseAppEvent::classInfo()};
    // Only show and close events reach the catcher.
    zozodi::mainEQ().installHandler(catcher.get(), 2, classes);

    struct PostCase {
        const char* command;
        const char* args;
        bool show;
        uint32_t delay;
    };
    // A negative delay becomes 0 and 1.9 is truncated to 1. A huge negative delay also gives 0.
    const PostCase atOnce[] = {
        {"zozodi.api.app.show", R"({"show":true})", true, 0},
        {"zozodi.api.app.show", R"({"show":false,"delay":0})", false, 0},
        {"zozodi.api.app.show", R"({"show":true,"delay":-20})", true, 0},
        {"zozodi.api.app.show", R"({"show":false,"delay":1.9})", false, 1},
        {"zozodi.api.app.close", "null", false, 0},
        {"zozodi.api.app.close", R"({"delay":-1e40})", false, 0},
    };
    for (const PostCase& c : atOnce) {
        catcher->caught.clear();
        Json::Value result;
        ASSERT_TRUE(call(c.command, c.args, result)) << c.args;
        EXPECT_TRUE(result.isNull());
        // Sleeping one millisecond past the delay makes a delayed event due before the dispatch.
        if (c.delay) platform::sleep_ms(c.delay + 1);
        zozodi::mainEQ().dispatch();
        ASSERT_EQ(catcher->caught.size(), 1u) << c.command << " " << c.args;
        zozodi::CEvent* event = catcher->caught[0].get();
        EXPECT_EQ(event->m_Delay, c.delay) << c.args;
        // A post time is recorded only for delayed events.
        EXPECT_EQ(event->m_PostTime != 0, c.delay != 0) << c.args;
        if (auto* show = zozodi::queryAs<zozodi::CShowAppEvent>(event)) {
            EXPECT_STREQ(c.command, "zozodi.api.app.show");
            EXPECT_EQ(show->m_bShow, c.show ? 1 : 0) << c.args;
        } else {
            EXPECT_STREQ(c.command, "zozodi.api.app.close");
            EXPECT_NE(zozodi::queryAs<zozodi::CCloseAppEvent>(event), nullptr);
        }
    }

    // A delayed show arrives only when due.
    catcher->caught.clear();
    Json::Value result;
    // The time is taken before the call, so the elapsed time measured later cannot come out short
    // of the real delay.
    const int64_t posted = platform::tick_count_ms();
    ASSERT_TRUE(call("zozodi.api.app.show", R"({"show":true,"delay":150})", result));
    zozodi::mainEQ().dispatch();
    EXPECT_TRUE(catcher->caught.empty());
    // Polls every 5 ms and gives up after 5 s, so a lost event fails the test rather than hanging
    // it.
    while (catcher->caught.empty() && platform::tick_count_ms() - posted < 5000) {
        platform::sleep_ms(5);
        zozodi::mainEQ().dispatch();
    }
    ASSERT_EQ(catcher->caught.size(), 1u);
    EXPECT_GE(platform::tick_count_ms() - posted, 150);
    EXPECT_EQ(catcher->caught[0]->m_Delay, 150u);

    // A refused close posts nothing.
    catcher->caught.clear();
    // A string delay is refused before anything is posted.
    EXPECT_FALSE(call("zozodi.api.app.close", R"({"delay":"2000"})", result));
    zozodi::mainEQ().dispatch();
    EXPECT_TRUE(catcher->caught.empty());
    // Removing the handler keeps the queue from reaching the catcher after this test.
    zozodi::mainEQ().uninstallHandler(catcher.get(), 0, nullptr);
}

TEST_F(AppCommandsTest, WaitUntilStartedWaitsForTheSignalAtMostItsLimit) {
    // The limit is static and is restored to its default at the end, since it outlives this test.
    zozodi::CAppWaitUntilStartedCommand::maxWaitMs = 30;
    Json::Value result;
    // A program without the signal has nothing to wait for.
    EXPECT_TRUE(call("zozodi.api.app.waitUntilStarted", "null", result));

    zozodi::create_app_ready_signal();
    // Once the signal exists but is never given, the wait ends with an error after 30 ms.
    EXPECT_FALSE(call("zozodi.api.app.waitUntilStarted", "null", result));
    EXPECT_EQ(result, error("internalError", "application did not start in time"));

    zozodi::CAppWaitUntilStartedCommand::maxWaitMs = 5000;
    // The signal comes after about 20 ms, well within the 5000 ms limit.
    std::thread starter([] {
        platform::sleep_ms(20);
        zozodi::signal_app_ready();
    });
    EXPECT_TRUE(call("zozodi.api.app.waitUntilStarted", "null", result));
    EXPECT_TRUE(result.isNull());
    starter.join();
    zozodi::destroy_app_ready_signal();
    zozodi::CAppWaitUntilStartedCommand::maxWaitMs = zozodi::CAppWaitUntilStartedCommand::defaultMaxWaitMs;
}

}  // namespace
