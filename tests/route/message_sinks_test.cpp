// Guidance's message sinks as the routing controller provides them: the
// records they change, the codes the plain listeners hear and what reaches
// the voice handler.
#include <string>
#include <vector>

#include "route/route_fixture.h"
#include "zozodi/route/IRouterMainListener.h"
#include "zozodi/route/RouteMsgSinkProvider.h"

namespace routetest {
namespace {

// Keeps only the codes and ignores the argument.
struct CodeRecorder : IRouterMainListener {
    void onRouterEvent(int32_t code, int32_t) override { codes.push_back(code); }
    std::vector<int32_t> codes;
};

class MessageSinksTest : public RouterTest {
protected:
    void SetUp() override {
        RouterTest::SetUp();
        // One provider per case, built on the fixture's controller, hands out the four sinks used
        // below.
        provider = std::make_unique<RouteMsgSinkProvider>(controller());
        bitmap = provider->bitmap_sink();
        banner = provider->text_sink();
        fixInfo = provider->street_name_sink();
        audio = provider->audio_sink();
        // Registered for every case, so each sink call can be checked against the codes it
        // produced.
        controller().addListener(&listener);
    }
    void TearDown() override {
        controller().removeListener(&listener);
        // The sink pointers are released before the base teardown runs.
        bitmap = {};
        banner = {};
        fixInfo = {};
        audio = {};
        RouterTest::TearDown();
    }

    std::unique_ptr<RouteMsgSinkProvider> provider;
    navcore::Shared_ptr<navcore::Bitmap_sink> bitmap;
    navcore::Shared_ptr<navcore::Text_sink> banner;
    navcore::Shared_ptr<navcore::Street_name_sink> fixInfo;
    navcore::Shared_ptr<navcore::Audio_sink> audio;
    CodeRecorder listener;
};

TEST_F(MessageSinksTest, ManoeuvrePushesChangeTheRecordByTheirForm) {
    struct Case {
        const char* what;
        std::function<void(navcore::Bitmap_sink&)> push;
        // Fields in order: bannerId, value, distance, direction, flag1, flag2.
        RouteRecord expected;
    };
    // Each push starts from the record the one before left.
    const Case cases[] = {
        {"named", [](navcore::Bitmap_sink& s) { s.push_named("IDB_TURN_LEFT", 120.5, 200); },
         {CString("IDB_TURN_LEFT"), 0, 120.5, 0, 0, 200}},
        {"integer keeps the banner id",
         [](navcore::Bitmap_sink& s) {
             // The integer form sets value 7, distance 80, flag1 1 and flag2 150. Neither this
             // push nor the text push that follows changes the banner id left by the named push.
             s.push_id(7, 80.0, true, 150);
             s.push_id_text(7, "Main Street", true, 150);
         },
         {CString("IDB_TURN_LEFT"), 7, 80.0, 0, 1, 150}},
        {"direction", [](navcore::Bitmap_sink& s) { s.push_to_route("IDB_TOROUTE", 135.0); },
         {CString("IDB_TOROUTE"), 7, 0, 135.0, 0, 0}},
        {"integer keeps the direction", [](navcore::Bitmap_sink& s) { s.push_id(3, 40.0, false, 255); },
         {CString("IDB_TOROUTE"), 3, 40.0, 135.0, 0, 255}},
        {"named clears the direction", [](navcore::Bitmap_sink& s) { s.push_named("IDB_STRAIGHT", 10.0, 90); },
         {CString("IDB_STRAIGHT"), 3, 10.0, 0, 0, 90}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        listener.codes.clear();
        // Cases run against one record in sequence. For example, the direction push sets
        // IDB_TOROUTE and 135 and zeroes distance and both flags, but keeps value 7.
        k.push(*bitmap);
        const RouteRecord r = controller().routeRecord();
        EXPECT_EQ(r.bannerId, k.expected.bannerId);
        EXPECT_EQ(r.value, k.expected.value);
        EXPECT_EQ(r.distance, k.expected.distance);
        EXPECT_EQ(r.direction, k.expected.direction);
        EXPECT_EQ(r.flag1, k.expected.flag1);
        EXPECT_EQ(r.flag2, k.expected.flag2);
        // Every case yields a single ManoeuvreChanged, including the case that makes two pushes.
        EXPECT_EQ(listener.codes, std::vector<int32_t>{IRouterMainListener::ManoeuvreChanged});
    }
}

TEST_F(MessageSinksTest, EachSinkCallGivesItsCode) {
    struct Case {
        const char* what;
        std::function<void()> call;
        int32_t code;
    } cases[] = {
        {"bitmap clear", [&] { bitmap->clear(); }, 1},
        {"bitmap show", [&] { bitmap->show(); }, 3},
        {"bitmap hide", [&] { bitmap->hide(); }, 4},
        {"banner show", [&] { banner->show("Main Street"); }, 5},
        {"banner hide", [&] { banner->hide(); }, 6},
        {"fix info show", [&] { fixInfo->show("GPS lost"); }, 7},
        {"fix info hide", [&] { fixInfo->hide(); }, 8},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        listener.codes.clear();
        k.call();
        EXPECT_EQ(listener.codes, std::vector<int32_t>{k.code});
    }
    // Hiding does not erase the texts: both keep the last string shown.
    EXPECT_EQ(controller().bannerText(), CString("Main Street"));
    EXPECT_EQ(controller().routeText(), CString("GPS lost"));
    // Edges only name the road the texts belong to.
    listener.codes.clear();
    banner->set_edge(5);
    fixInfo->set_edge(5);
    EXPECT_TRUE(listener.codes.empty());
}

TEST_F(MessageSinksTest, EveryListenerHearsUntilRemoved) {
    CodeRecorder second;
    controller().addListener(&second);
    bitmap->show();
    controller().removeListener(&listener);
    bitmap->hide();
    // Once removed, the first listener missed the hide (4), while the second heard both events.
    EXPECT_EQ(listener.codes, std::vector<int32_t>{3});
    EXPECT_EQ(second.codes, (std::vector<int32_t>{3, 4}));
    controller().removeListener(&second);
    // Registered again, so the removal in TearDown has a listener to remove.
    controller().addListener(&listener);
}

TEST_F(MessageSinksTest, VoiceMessagesGoToTheVoiceHandler) {
    // Without a handler nothing is spoken and lengths are 0.
    EXPECT_EQ(audio->length("in50"), 0);
    audio->push("in50");
    audio->play();
    RecordingVoice voice;
    controller().setVoiceHandler(&voice);
    // With a handler set, the length comes from RecordingVoice.
    EXPECT_EQ(audio->length("in50"), 700);
    audio->clear();
    audio->push("in50");
    audio->push_pause(250);
    audio->pop();
    audio->push("turn_right");
    audio->play();
    audio->stop();
    // Each audio call is passed on once, in the order it was made, and the calls made before a
    // handler was set leave no trace.
    EXPECT_EQ(voice.calls, (std::vector<std::string>{"length in50", "clear", "push in50", "pause 250",
                                                     "pop", "push turn_right", "play", "stop"}));
    controller().setVoiceHandler(nullptr);
    audio->play();
    // After the handler is cleared, play reaches no one and the count stays at 8.
    EXPECT_EQ(voice.calls.size(), 8u);
}

}  // namespace
}  // namespace routetest
