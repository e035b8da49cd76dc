/*
 * Declares test doubles for the frame framework: a drawer, a frame state and a frame machine that
 * append one journal() line per callback, and a redraw sink that stores redraw requests. The
 * takesMouse, takesKey and redraws fields decide what the callbacks return, so a test can choose
 * whether input is taken and whether entering a state redraws. RecordingSink installs itself as
 * the redraw sink when it is built and removes itself when it is destroyed, so requests are
 * recorded only while an instance lives.
 */
#pragma once
// Frames, drawers, states and machines that write what happens to them into
// one log, and a redraw sink that keeps the requests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zozodi/framework/CFrame.h"
#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/framework/RedrawSink.h"

namespace frametest {

using namespace zozodi;

std::vector<std::string>& journal();

class NamedDrawer : public CDrawer {
    ZOZODI_CLASS(NamedDrawer)
public:
    std::string name = "?";
    void draw(const CRectF&, CGraphContext&) override { journal().push_back("draw " + name); }
    // The line holds the previous and the new target word, for example "context root 0->7" on the
    // first draw with target 7.
    void contextChanged(uint32_t previous, uint32_t next, CGraphContext&) override {
        journal().push_back("context " + name + " " + std::to_string(previous) + "->" + std::to_string(next));
    }
};

class TestState : public CFrameState {
    ZOZODI_CLASS(TestState)
public:
    std::string name = "?";
    bool takesMouse = false;
    bool takesKey = false;
    bool redraws = true;

    void enter(CRefPtr<CEvent>&) override { journal().push_back("enter " + name); }
    void leave(CRefPtr<CEvent>&) override { journal().push_back("leave " + name); }
    void onReenter(CRefPtr<CEvent>&) override { journal().push_back("reenter " + name); }
    bool onMouse(int32_t kind, CPointF) override {
        journal().push_back("state mouse " + name + " " + std::to_string(kind));
        return takesMouse;
    }
    // Only the first argument is logged; the tests put the key code there.
    bool onKey(int32_t a, int32_t, int32_t) override {
        journal().push_back("key " + name + " " + std::to_string(a));
        return takesKey;
    }
    void prepareFrameDrawer(CRefPtr<CDrawer>&) override { journal().push_back("prepare state " + name); }
    bool redrawOnEnter() override { return redraws; }
};

// Two frame states: idle (initial) and working; the root activity events
// move between them, the keyboard has no transition.
class TestFSM : public CFrameFSM {
    ZOZODI_CLASS(TestFSM)
public:
    TestFSM();
    std::string name = "?";
    bool takesMouse = false;
    CRefPtr<TestState> idle;
    CRefPtr<TestState> working;

    // Every machine starts in idle.
    void getInitialState(CRefPtr<CFSMState>& state) override { state = CRefPtr<CFSMState>(idle); }
    bool onMouse(int32_t kind, CPointF) override {
        journal().push_back("fsm mouse " + name + " " + std::to_string(kind));
        return takesMouse;
    }
    void prepareFrameDrawer(CRefPtr<CDrawer>&) override { journal().push_back("prepare fsm " + name); }
};

// A second machine class, derived from the first, for addressing tests.
class OtherFSM : public TestFSM {
    ZOZODI_CLASS(OtherFSM)
};

// rects keeps each rectangle request in order, and full counts requests for the whole screen.
struct RecordingSink : CRedrawSink {
    std::vector<CRectF> rects;
    int full = 0;
    void setNeedsDisplay(const CRectF& rect) override { rects.push_back(rect); }
    void setNeedsDisplay() override { ++full; }
    // Being built registers the sink, so any redraw the framework requests afterwards lands here.
    RecordingSink() { set_redraw_sink(this); }
    ~RecordingSink() override { set_redraw_sink(nullptr); }
};

CRefPtr<CFrame> makeFrame(const CRectF& rect, const std::string& drawerName = "");
CRefPtr<TestFSM> makeFSM(const std::string& name);
CRefPtr<TestFSM> fsmOf(const CRefPtr<CFrame>& frame);

}  // namespace frametest
