// The custom button bar with its blink events on a main queue of the
// test's clock: adding and removing buttons (automatic slots, placed
// buttons, the insert-before id, the client's colours and sizes), blinking,
// taps that reach the remote clients' event queue, the browse and
// navigation modes, and taps that go on to the map below.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <json/value.h>

#include "framework/frame_fixtures.h"
#include "mapscreen/widget_contexts.h"
#include "zozodi/api/CApiDispatcher.h"
#include "zozodi/api/CApiEventQueue.h"
#include "zozodi/mapscreen/CCustomBtnBarFSM.h"
#include "zozodi/mapscreen/MapScreenEvents.h"

namespace {

using namespace zozodi;

int64_t g_barNow = 1000;
int64_t barNow() { return g_barNow; }

CCustomButtonDesc desc(const char* id, const char* text = "Go") {
    CCustomButtonDesc d;
    d.id = CString(id);
    d.text = CString(text);
    return d;
}

// The root's machine, which takes every tap the children leave, as the
// map does.
class TapSink : public CFrameFSM {
    ZOZODI_CLASS(TapSink)
public:
    int taps = 0;
    void getInitialState(CRefPtr<CFSMState>& state) override { state.reset(new CNopState); }
    bool onMouse(int32_t kind, CPointF) override {
        if (kind == 2) ++taps;
        return true;
    }
};

}  // namespace

ZOZODI_REGISTER_CLASS(TapSink, CFrameFSM, "zozodi.test.mapscreen.tapsink")

namespace {

class CustomButtonBar : public testing::Test {
protected:
    void SetUp() override {
        g_barNow = 1000;
        root->setRect(screen);
        // The map is the root's own machine, below every child.
        root->setFSM(CRefPtr<CFrameFSM>(mapTaps.get()));
        frame = createCustomButtonBar(area, &host, &mainQueue);
        frame->setRect(screen);
        root->addChild(frame);
        fsm.reset(queryAs<CCustomBtnBarFSM>(frame->getFSM().get()));
        bar = dynamic_cast<CCustomBtnBarDrawer*>(host);
    }
    void TearDown() override { mainQueue.uninstallHandler(CRefPtr<CEventHandler>(fsm.get()), 0, nullptr); }
    void step(int64_t ms) {
        g_barNow += ms;
        mainQueue.dispatch();
    }
    CRectF rectOf(const char* id) const { return bar->button(bar->indexOf(CString(id)))->getRect(); }
    bool pressed(const char* id) const { return bar->button(bar->indexOf(CString(id)))->isPressed(); }
    std::vector<std::string> order() const {
        std::vector<std::string> ids;
        for (int i = 0; i < bar->count(); ++i) ids.push_back(bar->buttonId(i).str());
        return ids;
    }
    CPointF centre(const char* id) const {
        const CRectF r = rectOf(id);
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    // The presses the remote clients read back since `from`.
    static std::vector<std::string> pressesSince(uint32_t from) {
        Json::Value args, result;
        args["minTimestamp"] = from;
        args["timeout"] = 0;
        EXPECT_TRUE(CApiDispatcher::instance().call("zozodi.api.events.receive", args, result));
        std::vector<std::string> ids;
        for (const Json::Value& e : result)
            if (e["eventType"].asString() == "CustomButtonPressedEvent") ids.push_back(e["buttonId"].asString());
        return ids;
    }

    const CRectF screen{0, 0, 96, 72};
    const CRectF area{14, 62, 68, 10};
    frametest::RecordingSink redraws;
    CEventQueue mainQueue{&barNow};
    CRefPtr<CRootFrame> root{new CRootFrame(&barNow)};
    CRefPtr<TapSink> mapTaps{new TapSink};
    CRefPtr<CFrame> frame;
    CRefPtr<CCustomBtnBarFSM> fsm;
    ICustomButtonHost* host = nullptr;
    CCustomBtnBarDrawer* bar = nullptr;
};

TEST_F(CustomButtonBar, AutomaticSlotsInsertBeforeAndDuplicates) {
    ASSERT_TRUE(bar);
    const float slot = area.width * 0.25f;
    EXPECT_EQ(host->addButton(desc("a"), CString()), 1);
    EXPECT_EQ(host->addButton(desc("b"), CString()), 2);
    EXPECT_EQ(host->addButton(desc("c"), CString()), 3);
    EXPECT_EQ(order(), (std::vector<std::string>{"a", "b", "c"}));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(bar->button(i)->getRect() == (CRectF{area.x + i * slot, area.y, slot, area.height})) << i;

    // An id on the bar already: -1 and nothing changes.
    redraws.rects.clear();
    EXPECT_EQ(host->addButton(desc("b", "Other"), CString()), -1);
    EXPECT_EQ(bar->count(), 3);
    EXPECT_EQ(bar->button(1)->label(), "Go");
    EXPECT_TRUE(redraws.rects.empty());

    // Removing the first moves the others left by one slot.
    host->removeButton(CString("a"));
    EXPECT_EQ(order(), (std::vector<std::string>{"b", "c"}));
    EXPECT_FLOAT_EQ(rectOf("b").x, area.x);
    EXPECT_FLOAT_EQ(rectOf("c").x, area.x + slot);
    EXPECT_FLOAT_EQ(bar->nextSlot().x, area.x + 2 * slot);
    host->removeButton(CString("nothing"));
    EXPECT_EQ(bar->count(), 2);

    const struct Row {
        const char* id;
        const char* before;
        std::vector<std::string> order;
    } rows[] = {
        {"d", "nobody", {"d", "b", "c"}},  // names no button: the front
        {"e", "d", {"e", "d", "b", "c"}},  // the first button: the front
        {"f", "b", {"e", "d", "f", "b", "c"}},
    };
    for (const Row& row : rows) {
        host->addButton(desc(row.id), CString(row.before));
        EXPECT_EQ(order(), row.order) << row.id;
    }
    // The slots were handed out again in the new order.
    for (int i = 0; i < bar->count(); ++i) EXPECT_FLOAT_EQ(bar->button(i)->getRect().x, area.x + i * slot) << i;
}

TEST_F(CustomButtonBar, APlacedButtonKeepsItsBoxAndTheClientsLook) {
    CCustomButtonDesc d = desc("placed");
    d.x = 30, d.y = 20, d.width = 20, d.height = 8;
    d.background[0] = {0.1f, 0.2f, 0.3f, 1};
    d.textColor[1] = {1, 0, 0, 0.5f};
    d.frameWidth[0] = 0.7f;
    d.textHeight[1] = 3.0f;
    host->addButton(d, CString());
    host->addButton(desc("auto"), CString());
    EXPECT_TRUE(rectOf("placed") == (CRectF{30, 20, 20, 8}));
    EXPECT_TRUE(redraws.rects.front() == (CRectF{30, 20, 20, 8}));
    EXPECT_FLOAT_EQ(rectOf("auto").x, area.x);
    CButton& b = *bar->button(0);
    CButton plain(CString("Go"), CRefPtr<CGraphImage>());
    EXPECT_TRUE(b.fillColor(false) == (ColorF{0.1f, 0.2f, 0.3f, 1}));
    EXPECT_TRUE(b.fillColor(true) == plain.fillColor(true));
    EXPECT_TRUE(b.textColor(true) == (ColorF{1, 0, 0, 0.5f}));
    EXPECT_TRUE(b.textColor(false) == plain.textColor(false));
    EXPECT_FLOAT_EQ(b.lineWidth(false), 0.7f);
    EXPECT_FLOAT_EQ(b.lineWidth(true), plain.lineWidth(true));

    // A placed button stays where it is when the slots close up.
    CCustomButtonDesc after = desc("after");
    after.x = 60, after.y = 20, after.width = 10, after.height = 8;
    host->addButton(after, CString());
    host->addButton(desc("auto2"), CString());
    host->removeButton(CString("auto"));
    EXPECT_FLOAT_EQ(rectOf("after").x, 60);
    EXPECT_FLOAT_EQ(rectOf("auto2").x, area.x);
}

TEST_F(CustomButtonBar, BlinksUntilTheButtonIsGone) {
    CCustomButtonDesc d = desc("blink");
    d.flashOffMs = 500;
    d.flashOnMs = 500;
    host->addButton(d, CString());
    const bool phases[] = {false, true, false, true};
    for (bool on : phases) {
        EXPECT_EQ(pressed("blink"), on);
        step(499);
        EXPECT_EQ(pressed("blink"), on);
        step(1);
    }
    host->removeButton(CString("blink"));
    // The blink that waits finds no button, and the chain ends: a button
    // added again under the same id without blinking stays normal.
    host->addButton(desc("blink"), CString());
    for (int i = 0; i < 4; ++i) {
        step(500);
        EXPECT_FALSE(pressed("blink"));
    }
}

TEST_F(CustomButtonBar, ATapTellsTheRemoteClientsAndOtherTapsGoToTheMap) {
    host->addButton(desc("ok"), CString());
    host->addButton(desc("", "Silent"), CString());
    host->addButton(desc("other"), CString());
    const uint32_t from = CApiEventQueue::instance().currentTimestamp() + 1;

    EXPECT_TRUE(root->dispatchMouse(1, centre("ok")));
    EXPECT_TRUE(pressed("ok"));
    EXPECT_TRUE(root->dispatchMouse(2, centre("ok")));
    EXPECT_FALSE(pressed("ok"));
    // The button without an id tells nobody.
    const CPointF silent = {centre("ok").x + area.width * 0.25f, centre("ok").y};
    EXPECT_TRUE(root->dispatchMouse(1, silent));
    EXPECT_TRUE(root->dispatchMouse(2, silent));
    // Pressed on one, released on another: the pressed one lets go.
    EXPECT_TRUE(root->dispatchMouse(1, centre("ok")));
    root->dispatchMouse(2, centre("other"));
    EXPECT_FALSE(pressed("ok"));
    EXPECT_FALSE(pressed("other"));
    EXPECT_FALSE(frame->isCapturing());
    EXPECT_EQ(pressesSince(from), std::vector<std::string>{"ok"});

    // Outside every button the tap reaches the map below.
    EXPECT_EQ(mapTaps->taps, 0);
    EXPECT_TRUE(root->dispatchMouse(1, {50, 30}));
    EXPECT_TRUE(root->dispatchMouse(2, {50, 30}));
    EXPECT_EQ(mapTaps->taps, 1);
}

TEST_F(CustomButtonBar, HiddenWhileBrowsingShownInNavigation) {
    root->queue().post(CRefPtr<CEvent>(new CToggleAutoSwitchMapEvent));
    root->queue().dispatch();
    EXPECT_FALSE(frame->isVisible());
    root->queue().post(CRefPtr<CEvent>(new CToggleNavModeEvent));
    root->queue().dispatch();
    EXPECT_TRUE(frame->isVisible());
}

TEST_F(CustomButtonBar, PaintsItsButtonsInOrder) {
    host->addButton(desc("a", "First"), CString());
    host->addButton(desc("b", "Second"), CString());
    widgettest::WidgetContext gc;
    frame->draw(gc, gc.getClipRect());
    const auto texts = gc.named("showText");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "showText:First");
    EXPECT_EQ(texts[1], "showText:Second");
}

TEST(CustomButtonBarRegistry, ClassesAreFoundByTheirKeys) {
    for (const char* key : {"zozodi.event.custombtnblink", "zozodi.framedrawer.custom_btn_bar", "zozodi.fsm.custom_btn_bar"})
        EXPECT_TRUE(findClass(key)) << key;
    CRefPtr<CObject> event(findClass("zozodi.event.custombtnblink")->createInstance());
    auto* blink = queryAs<CCustomBtnBlinkEvent>(event.get());
    ASSERT_TRUE(blink);
    EXPECT_TRUE(blink->m_ButtonId.empty());
    EXPECT_EQ(blink->m_On, 0);
    EXPECT_TRUE(blink->isStateMachineEvent());
}

}  // namespace
