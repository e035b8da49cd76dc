/*
 * Registers the fixture classes with their parents and builds the frames and machines that the
 * frame tests share. journal() returns one function-local static vector, so every drawer, state
 * and machine writes into the same log, and the tests clear it themselves. makeFrame and makeFSM
 * set the names that appear in log lines, and fsmOf casts a frame's machine back to TestFSM.
 */
#include "framework/frame_fixtures.h"

#include "zozodi/framework/RootActivityEvents.h"

namespace frametest {

ZOZODI_REGISTER_CLASS(NamedDrawer, CDrawer, "zozodi.test.drawer.named")
ZOZODI_REGISTER_CLASS(TestState, CFrameState, "zozodi.test.state.frame")
ZOZODI_REGISTER_CLASS(TestFSM, CFrameFSM, "zozodi.test.fsm.frame")
ZOZODI_REGISTER_CLASS(OtherFSM, TestFSM, "zozodi.test.fsm.frame.other")

std::vector<std::string>& journal() {
    static std::vector<std::string> lines;
    return lines;
}

TestFSM::TestFSM() : idle(new TestState), working(new TestState) {
    idle->name = "idle";
    working->name = "working";
    // Transitions are keyed by event class: activate-root moves idle to working and
    // deactivate-root moves it back, while any other event class has no transition.
    addTransition(CRefPtr<CFSMState>(idle), &CActivateRootEvent::classInfo(), CRefPtr<CFSMState>(working));
    addTransition(CRefPtr<CFSMState>(working), &CDeactivateRootEvent::classInfo(), CRefPtr<CFSMState>(idle));
}

CRefPtr<CFrame> makeFrame(const CRectF& rect, const std::string& drawerName) {
    CRefPtr<CFrame> frame(new CFrame);
    frame->setRect(rect);
    // An empty drawer name leaves the frame with no drawer at all.
    if (!drawerName.empty()) {
        CRefPtr<NamedDrawer> drawer(new NamedDrawer);
        drawer->name = drawerName;
        frame->setDrawer(CRefPtr<CDrawer>(drawer));
    }
    return frame;
}

CRefPtr<TestFSM> makeFSM(const std::string& name) {
    CRefPtr<TestFSM> fsm(new TestFSM);
    fsm->name = name;
    // State names are prefixed with the machine name, so log lines tell apart the states of
    // several machines.
    fsm->idle->name = name + ".idle";
    fsm->working->name = name + ".working";
    return fsm;
}

CRefPtr<TestFSM> fsmOf(const CRefPtr<CFrame>& frame) {
    CRefPtr<TestFSM> fsm;
    assignCast(fsm, frame->getFSM().get());
    return fsm;
}

}  // namespace frametest
