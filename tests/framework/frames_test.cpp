/*
 * Tests frame trees built under a CRootFrame: drawing order, pointer routing and capture,
 * visibility, event routing through the root's queue, and how frames and their machines move when
 * children are added or removed. Each test uses the Frames fixture, whose RecordingSink and
 * RecordingGraphContext observe redraw requests and drawing, and reads callback lines from the
 * shared journal through take(). attach() gives a frame a started TestFSM, and post() pushes one
 * event through the root's queue and dispatches it at once.
 */
#include <gtest/gtest.h>

#include "framework/frame_fixtures.h"
#include "framework/recording_graph_context.h"
#include "zozodi/framework/CInputEvents.h"
#include "zozodi/framework/RootActivityEvents.h"

namespace frametest {
namespace {

using Lines = std::vector<std::string>;

class Frames : public ::testing::Test {
protected:
    // The journal is a static shared by every test, so it is cleared at both ends to keep one
    // test's lines out of the next.
    void SetUp() override { journal().clear(); }
    void TearDown() override { journal().clear(); }

    // Returns the lines gathered since the last call and leaves the journal empty, so each
    // expectation sees only what the preceding step caused.
    Lines take() { return std::exchange(journal(), {}); }

    // Members are destroyed in reverse order, so root is released while the sink is still
    // registered.
    RecordingSink sink;
    RecordingGraphContext gc;
    CRefPtr<CRootFrame> root{new CRootFrame};
};

// Gives the frame a started machine named `name` and returns it.
CRefPtr<TestFSM> attach(const CRefPtr<CFrame>& frame, const std::string& name) {
    CRefPtr<TestFSM> fsm = makeFSM(name);
    // The machine is set on the frame before start, so it has its frame when it enters its first
    // state.
    frame->setFSM(CRefPtr<CFrameFSM>(fsm));
    fsm->start();
    return fsm;
}

void post(const CRefPtr<CRootFrame>& root, CEvent* event) {
    root->queue().post(CRefPtr<CEvent>(event));
    // The dispatch delivers everything queued, so the posted event is handled before the call
    // returns.
    root->queue().dispatch();
}

// The expected order: the machine prepares, then its state, then the frame's own drawer, then the
// state's drawer, then the children depth first (a, a1, b).
TEST_F(Frames, DrawOrderIsOwnDrawerStateDrawerThenChildrenInListOrder) {
    root->setDrawer(makeFrame({}, "root")->getOwnDrawer());
    CRefPtr<TestFSM> fsm = attach(CRefPtr<CFrame>(root), "r");
    CRefPtr<NamedDrawer> stateDrawer(new NamedDrawer);
    stateDrawer->name = "root.state";
    fsm->idle->setDrawer(CRefPtr<CDrawer>(stateDrawer));
    // A second start is needed here, because the state drawer was set after the first start.
    fsm->start();  // picks up the state drawer set after the first start
    CRefPtr<CFrame> a = makeFrame({0, 0, 10, 10}, "a"), b = makeFrame({0, 0, 10, 10}, "b");
    CRefPtr<CFrame> a1 = makeFrame({0, 0, 5, 5}, "a1");
    a->addChild(a1);
    root->addChild(a);
    root->addChild(b);
    take();

    root->draw(gc, gc.clip);
    EXPECT_EQ(take(), (Lines{"prepare fsm r", "prepare state r.idle", "draw root", "draw root.state", "draw a",
                             "draw a1", "draw b"}));

    // An invisible frame hides its whole subtree, whatever the children say.
    a->setVisible(false, false);
    // With a hidden, a and its child a1 are both missing from the draw, while b is still drawn.
    root->draw(gc, gc.clip);
    EXPECT_EQ(take(), (Lines{"prepare fsm r", "prepare state r.idle", "draw root", "draw root.state", "draw b"}));
}

TEST_F(Frames, DrawersHearOfANewTargetOnceBeforeDrawing) {
    root->setDrawer(makeFrame({}, "root")->getOwnDrawer());
    gc.setTargetWord(7);
    root->draw(gc, gc.clip);
    root->draw(gc, gc.clip);
    gc.setTargetWord(9);
    root->draw(gc, gc.clip);
    // A drawer hears of a target word once, before its first draw with it, starting from 0; a
    // repeated draw with the same word brings no context line.
    EXPECT_EQ(take(), (Lines{"context root 0->7", "draw root", "draw root", "context root 7->9", "draw root"}));
}

// a spans 0 to 50 and b spans 40 to 90 on both axes, so they overlap from 40 to 50; b is added
// last and is asked first. The logs show a press as 1, a release as 2 and a move as 3.
TEST_F(Frames, PointerGoesToChildrenBeforeParentAndTheSiblingOnTopFirst) {
    root->setRect({0, 0, 100, 100});
    CRefPtr<CFrame> a = makeFrame({0, 0, 50, 50}), b = makeFrame({40, 40, 50, 50});
    CRefPtr<CFrame> a1 = makeFrame({60, 0, 10, 10}), b1 = makeFrame({0, 90, 10, 10});
    a->addChild(a1);
    b->addChild(b1);
    root->addChild(a);
    root->addChild(b);
    CRefPtr<TestFSM> rf = attach(CRefPtr<CFrame>(root), "root"), af = attach(a, "a"), bf = attach(b, "b");
    CRefPtr<TestFSM> a1f = attach(a1, "a1"), b1f = attach(b1, "b1");
    take();

    // In the overlap B, which paints over A, is asked first; nobody takes
    // it, so the root's state and machine end the walk.
    EXPECT_FALSE(root->dispatchMouse(CMouseEvent::press, {45, 45}));
    EXPECT_EQ(take(), (Lines{"state mouse b.idle 1", "fsm mouse b 1", "state mouse a.idle 1", "fsm mouse a 1",
                             "state mouse root.idle 1", "fsm mouse root 1"}));

    // A's child outside A's rect is reached (A is the first child); B's child
    // outside B's rect is not.
    root->dispatchMouse(CMouseEvent::press, {65, 5});
    EXPECT_EQ(take(), (Lines{"state mouse a1.idle 1", "fsm mouse a1 1", "state mouse root.idle 1", "fsm mouse root 1"}));
    root->dispatchMouse(CMouseEvent::press, {5, 95});
    EXPECT_EQ(take(), (Lines{"state mouse root.idle 1", "fsm mouse root 1"}));

    // The first taker ends the walk: the state before its machine, and the
    // frame on top before the one beneath it, which never hears of the tap.
    bf->idle->takesMouse = true;
    // b's state takes the release, so b's machine, a and the root are never asked.
    EXPECT_TRUE(root->dispatchMouse(CMouseEvent::release, {45, 45}));
    EXPECT_EQ(take(), (Lines{"state mouse b.idle 2"}));
    bf->idle->takesMouse = false;
    bf->takesMouse = true;
    EXPECT_TRUE(root->dispatchMouse(CMouseEvent::move, {45, 45}));
    EXPECT_EQ(take(), (Lines{"state mouse b.idle 3", "fsm mouse b 3"}));
    bf->takesMouse = false;
    af->takesMouse = true;
    // a's machine takes it: b is asked in full first, then a's state and machine, and the root
    // never hears of it.
    EXPECT_TRUE(root->dispatchMouse(CMouseEvent::press, {45, 45}));
    EXPECT_EQ(take(), (Lines{"state mouse b.idle 1", "fsm mouse b 1", "state mouse a.idle 1", "fsm mouse a 1"}));
    af->takesMouse = false;

    // Hidden frames take nothing.
    b->setVisible(false, false);
    // The point lies in b alone, and b is hidden, so only the root is asked.
    root->dispatchMouse(CMouseEvent::press, {85, 85});
    EXPECT_EQ(take(), (Lines{"state mouse root.idle 1", "fsm mouse root 1"}));
}

TEST_F(Frames, CaptureRoutesEverythingToTheHolderEvenWhenHidden) {
    root->setRect({0, 0, 100, 100});
    CRefPtr<CFrame> a = makeFrame({0, 0, 10, 10}), c = makeFrame({50, 50, 10, 10});
    CRefPtr<CFrame> c1 = makeFrame({0, 0, 5, 5});
    root->addChild(a);
    root->addChild(c);
    c->addChild(c1);
    attach(CRefPtr<CFrame>(root), "root");
    attach(a, "a");
    attach(c, "c");
    attach(c1, "c1");
    take();

    // The capture is recorded on the root, which is how captureFrame and isCapturing find it.
    c->captureInput();
    EXPECT_EQ(root->captureFrame(), c.get());
    EXPECT_TRUE(c->isCapturing());
    c->setVisible(false, false);
    // The point lies inside a, yet the capture sends it to c1 and then c, even though c is hidden.
    root->dispatchMouse(CMouseEvent::press, {2, 2});
    // Outside c's rect, c hidden: still c's subtree and c's machine, never a
    // sibling or the root.
    EXPECT_EQ(take(), (Lines{"state mouse c1.idle 1", "fsm mouse c1 1", "state mouse c.idle 1", "fsm mouse c 1"}));

    // Any frame of the tree ends the capture.
    a->releaseInput();
    // releaseInput is called on a, which does not hold the capture, and it still clears it.
    EXPECT_EQ(root->captureFrame(), nullptr);
    EXPECT_FALSE(c->isCapturing());
    root->dispatchMouse(CMouseEvent::press, {2, 2});
    EXPECT_EQ(take(), (Lines{"state mouse a.idle 1", "fsm mouse a 1", "state mouse root.idle 1", "fsm mouse root 1"}));

    // Without a root there is nothing to capture.
    CRefPtr<CFrame> loose = makeFrame({0, 0, 1, 1});
    // A frame with no root has nowhere to record the capture, so nothing changes.
    loose->captureInput();
    EXPECT_FALSE(loose->isCapturing());
}

TEST_F(Frames, TakingTheCaptureFromAnotherFrameEndsItsCapture) {
    CRefPtr<CFrame> a = makeFrame({0, 0, 10, 10}), b = makeFrame({20, 0, 10, 10});
    root->addChild(a);
    root->addChild(b);
    a->captureInput();
    // The second capture replaces the first, and a stops reporting that it captures.
    b->captureInput();
    EXPECT_EQ(root->captureFrame(), b.get());
    EXPECT_FALSE(a->isCapturing());
}

TEST_F(Frames, CaptureEndsWhenTheHolderLeavesTheTree) {
    CRefPtr<CFrame> a = makeFrame({0, 0, 10, 10}), b = makeFrame({20, 0, 10, 10}), b1 = makeFrame({20, 0, 5, 5});
    root->addChild(a);
    root->addChild(b);
    b->addChild(b1);

    // Removing a frame before the holder's branch keeps the capture.
    b1->captureInput();
    CRefPtr<CFrame> other = makeFrame({});
    root->addChild(other);
    // Adding and removing a frame outside the holder's branch leaves the capture in place.
    root->removeChild(other);
    EXPECT_EQ(root->captureFrame(), b1.get());

    // Removing b takes its subtree with it, and b1 holds the capture, so the capture is cleared.
    root->removeChild(b);  // the holder is below b
    EXPECT_EQ(root->captureFrame(), nullptr);
    EXPECT_FALSE(b1->isCapturing());
    b = nullptr;
    b1 = nullptr;  // destroyed: the root holds nothing that points at them
    // Nothing is attached to the tree's frames, so the press is taken by nobody and returns false.
    EXPECT_FALSE(root->dispatchMouse(CMouseEvent::press, {1, 1}));
}

// Hiding with redraw false records nothing, and showing with redraw true records a single
// rectangle equal to the frame's rect, never a full-screen request.
TEST_F(Frames, SetVisibleRequestsARedrawOnlyForARealChangeWithRedraw) {
    CRefPtr<CFrame> f = makeFrame({1, 2, 3, 4});
    f->setVisible(true, true);  // unchanged
    f->setVisible(false, false);
    EXPECT_TRUE(sink.rects.empty());
    EXPECT_FALSE(f->isVisible());
    f->setVisible(true, true);
    ASSERT_EQ(sink.rects.size(), 1u);
    EXPECT_EQ(sink.rects[0], (CRectF{1, 2, 3, 4}));
    EXPECT_EQ(sink.full, 0);
}

TEST_F(Frames, ShowFrameEventActsOnlyOnMachinesOfExactlyThatClass) {
    CRefPtr<CFrame> a = makeFrame({0, 0, 10, 10}), b = makeFrame({10, 0, 10, 10});
    root->addChild(a);
    root->addChild(b);
    attach(a, "a");
    CRefPtr<OtherFSM> other(new OtherFSM);
    b->setFSM(CRefPtr<CFrameFSM>(other));
    other->start();
    // The counter is reset because starting the machines may request full redraws, and the cases
    // count only what the events cause.
    sink.full = 0;

    struct Case {
        const char* what;
        const CClassInfo* target;
        bool show, redraw;
        bool aVisible, bVisible;
        size_t rects;
    };
    // Trace of the rows: hiding OtherFSM hides b only and adds one rect; hiding it again adds
    // none; hiding TestFSM without redraw hides a but not b, though OtherFSM derives from TestFSM;
    // showing TestFSM brings a back with no rect; CFrameFSM matches nobody; showing OtherFSM with
    // redraw shows b and adds the second rect.
    const Case cases[] = {
        {"hide the derived class only", &OtherFSM::classInfo(), false, true, true, false, 1},
        {"same visibility: no redraw", &OtherFSM::classInfo(), false, true, true, false, 1},
        {"hide the parent class only", &TestFSM::classInfo(), false, false, false, false, 1},
        {"show without redraw", &TestFSM::classInfo(), true, false, true, false, 1},
        {"a class nobody has", &CFrameFSM::classInfo(), false, true, true, false, 1},
        {"show with redraw", &OtherFSM::classInfo(), true, true, true, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRefPtr<CEvent> event(new CShowFrameEvent(c.target, c.show, c.redraw));
        root->queue().post(event);
        root->queue().dispatch();
        EXPECT_EQ(a->isVisible(), c.aVisible);
        EXPECT_EQ(b->isVisible(), c.bVisible);
        EXPECT_EQ(sink.rects.size(), c.rects);
        // The show-frame event is never marked handled, so every machine installed for it gets to
        // check the target class.
        EXPECT_FALSE(event->isHandled());
    }
    EXPECT_EQ(sink.rects.back(), (CRectF{10, 0, 10, 10}));
    EXPECT_EQ(sink.full, 0);
}

TEST_F(Frames, KeyTakenByTheStateIsMarkedHandledAndStopsThere) {
    CRefPtr<CFrame> a = makeFrame({}), b = makeFrame({});
    root->addChild(a);
    root->addChild(b);
    CRefPtr<TestFSM> fa = attach(a, "a"), fb = attach(b, "b");
    take();

    // The code goes into m_Arg1, which is the number that TestState logs.
    auto key = [](int32_t code) {
        auto* event = new CKeyboardEvent;
        event->m_Arg1 = code;
        return CRefPtr<CEvent>(event);
    };
    // Not taken: the machine ignores it (no state-machine flag), the next
    // machine sees it.
    CRefPtr<CEvent> first = key(1);
    root->queue().post(first);
    root->queue().dispatch();
    EXPECT_FALSE(first->isHandled());
    // Neither state takes the key, so it stays unhandled and goes on from a's machine to b's.
    EXPECT_EQ(take(), (Lines{"key a.idle 1", "key b.idle 1"}));

    fa->idle->takesKey = true;
    CRefPtr<CEvent> second = key(2);
    root->queue().post(second);
    root->queue().dispatch();
    // a's state takes the key: the event is marked handled, b never sees it, and a's machine stays
    // in idle.
    EXPECT_TRUE(second->isHandled());
    EXPECT_EQ(take(), (Lines{"key a.idle 2"}));
    EXPECT_EQ(fa->currentState(), fa->idle.get());

    // A keyboard event carrying the flag runs through the machine: without
    // a transition it re-enters the state.
    fa->idle->takesKey = false;
    CRefPtr<CEvent> third = key(3);
    // With the state-machine flag set, handle passes the key through the machine; there is no
    // keyboard transition, so the state is re-entered.
    third->m_Flags |= CEvent::flagStateMachine;
    fa->handle(third);
    EXPECT_EQ(take(), (Lines{"key a.idle 3", "reenter a.idle"}));
}

TEST_F(Frames, StateChangeSwapsTheStateDrawerAndRedrawsTheScreenOnce) {
    CRefPtr<CFrame> f = makeFrame({0, 0, 10, 10});
    root->addChild(f);
    CRefPtr<TestFSM> fsm = makeFSM("m");
    CRefPtr<NamedDrawer> idleDrawer(new NamedDrawer), workingDrawer(new NamedDrawer);
    idleDrawer->name = "idle";
    workingDrawer->name = "working";
    fsm->idle->setDrawer(CRefPtr<CDrawer>(idleDrawer));
    fsm->working->setDrawer(CRefPtr<CDrawer>(workingDrawer));
    f->setFSM(CRefPtr<CFrameFSM>(fsm));
    fsm->start();
    // Starting requests one full-screen redraw, and the state drawer is idle's, with idle owned by
    // the machine.
    EXPECT_EQ(sink.full, 1);
    EXPECT_EQ(fsm->stateDrawer(), CRefPtr<CDrawer>(idleDrawer));
    EXPECT_EQ(fsm->idle->owner(), fsm.get());

    // The transition to working swaps the state drawer, clears idle's owner, requests a second
    // full redraw, and after it the frame draws the working drawer.
    post(root, new CActivateRootEvent);
    EXPECT_EQ(sink.full, 2);
    EXPECT_EQ(fsm->stateDrawer(), CRefPtr<CDrawer>(workingDrawer));
    EXPECT_EQ(fsm->idle->owner(), nullptr);
    EXPECT_EQ(fsm->working->owner(), fsm.get());
    take();
    f->draw(gc, gc.clip);
    EXPECT_EQ(take(), (Lines{"draw working"}));

    // A state that asks for no redraw gets none.
    fsm->idle->redraws = false;
    // Entering idle now asks for no redraw, so neither counter moves, yet the drawer still
    // switches back.
    post(root, new CDeactivateRootEvent);
    EXPECT_EQ(sink.full, 2);
    EXPECT_EQ(fsm->stateDrawer(), CRefPtr<CDrawer>(idleDrawer));
    EXPECT_TRUE(sink.rects.empty());
}

TEST_F(Frames, StatesPostIntoTheirScreensRootWhileCurrent) {
    CRefPtr<CFrame> f = makeFrame({});
    root->addChild(f);
    CRefPtr<TestFSM> fsm = attach(f, "m");
    EXPECT_EQ(fsm->idle->getFrame(), f);
    take();
    // idle is current, so its post reaches the root's queue and the machine moves to working.
    fsm->idle->postEvent(activate_root_event());
    root->queue().dispatch();
    EXPECT_EQ(take(), (Lines{"leave m.idle", "enter m.working"}));

    // Idle is no longer current: what it posts is dropped.
    fsm->idle->postEvent(deactivate_root_event());
    root->queue().dispatch();
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(fsm->idle->getFrame(), CRefPtr<CFrame>());
}

TEST_F(Frames, AddingAChildMovesTheTrailingSiblingsAndTheirMachines) {
    CRefPtr<CRootFrame> other(new CRootFrame);
    CRefPtr<CFrame> a = makeFrame({}, "a"), b = makeFrame({}, "b"), c = makeFrame({}, "c");
    root->addChild(a);
    root->addChild(b);
    root->addChild(c);
    CRefPtr<TestFSM> fa = attach(a, "a"), fb = attach(b, "b"), fc = attach(c, "c");

    // Adding b to another root also moves c, the sibling after b, and leaves a with no next
    // sibling in the old root.
    other->addChild(b);
    EXPECT_EQ(b->getParent(), CRefPtr<CFrame>(other));
    EXPECT_EQ(c->getParent(), CRefPtr<CFrame>(other));
    EXPECT_EQ(root->firstChild(), a);
    EXPECT_EQ(a->nextSibling(), CRefPtr<CFrame>());
    EXPECT_EQ(b->getRoot(), other);
    take();

    post(root, new CActivateRootEvent);
    EXPECT_EQ(take(), (Lines{"leave a.idle", "enter a.working"}));
    post(other, new CActivateRootEvent);
    // Activate events on the old root now reach only a, while the new root's queue delivers to b
    // and then c.
    EXPECT_EQ(take(), (Lines{"leave b.idle", "enter b.working", "leave c.idle", "enter c.working"}));

    // Keys too (the frame machine's own classes) follow the frames.
    auto* key = new CKeyboardEvent;
    post(other, key);
    EXPECT_EQ(take(), (Lines{"key b.working 0", "key c.working 0"}));
}

TEST_F(Frames, RemovingTheSecondOfThreeChildrenAlsoRemovesTheThird) {
    CRefPtr<CFrame> a = makeFrame({}, "a"), b = makeFrame({}, "b"), c = makeFrame({}, "c");
    root->addChild(a);
    root->addChild(b);
    root->addChild(c);
    attach(a, "a");
    attach(b, "b");
    attach(c, "c");
    take();

    // Removing b also detaches c, which follows it: both lose their parent and root but stay
    // linked to each other.
    root->removeChild(b);
    EXPECT_EQ(b->getParent(), CRefPtr<CFrame>());
    EXPECT_EQ(c->getParent(), CRefPtr<CFrame>());
    EXPECT_EQ(b->nextSibling(), c);  // they leave together
    EXPECT_EQ(a->nextSibling(), CRefPtr<CFrame>());
    EXPECT_EQ(b->getRoot(), CRefPtr<CRootFrame>());

    // Only a is still installed on the root's queue and drawn by it.
    post(root, new CActivateRootEvent);
    EXPECT_EQ(take(), (Lines{"leave a.idle", "enter a.working"}));
    root->draw(gc, gc.clip);
    EXPECT_EQ(take(), (Lines{"prepare fsm a", "prepare state a.working", "draw a"}));

    // A frame of another parent, or no frame, changes nothing.
    root->removeChild(c);
    root->removeChild(CRefPtr<CFrame>());
    EXPECT_EQ(b->nextSibling(), c);
}

TEST_F(Frames, SettingAMachineInstallsItOnTheRootAndReplacingItUninstalls) {
    CRefPtr<CFrame> f = makeFrame({});
    root->addChild(f);
    CRefPtr<TestFSM> first = attach(f, "first");
    const int classes = root->queue().classCount();
    // The count comes from the machine's classes: two transition classes, show-frame and keyboard.
    EXPECT_EQ(classes, 4);  // two transition classes, show-frame, keyboard
    f->setFSM(CRefPtr<CFrameFSM>(first));  // again: one entry per class
    EXPECT_EQ(root->queue().classCount(), classes);

    // Setting a second machine uninstalls the first and clears its frame; only the second hears
    // the activate event.
    CRefPtr<TestFSM> second = attach(f, "second");
    EXPECT_EQ(first->frame(), nullptr);
    EXPECT_EQ(second->frame(), f.get());
    take();
    post(root, new CActivateRootEvent);
    EXPECT_EQ(take(), (Lines{"leave second.idle", "enter second.working"}));

    // Clearing the machine leaves the queue with no classes.
    f->setFSM(nullptr);
    EXPECT_EQ(root->queue().classCount(), 0);
}

TEST_F(Frames, AFrameNeverBecomesItsOwnAncestor) {
    CRefPtr<CFrame> a = makeFrame({}), b = makeFrame({}), b1 = makeFrame({});
    root->addChild(a);
    root->addChild(b);
    b->addChild(b1);
    // b follows a among root's children, so moving a would bring b under its own child b1; this
    // call and adding b to itself are both refused, and the tree stays unchanged.
    b1->addChild(a);  // would move b (after a) below its own child
    b->addChild(b);
    EXPECT_EQ(a->getParent(), CRefPtr<CFrame>(root));
    EXPECT_EQ(b->getParent(), CRefPtr<CFrame>(root));
    EXPECT_EQ(b1->firstChild(), CRefPtr<CFrame>());
}

TEST_F(Frames, AMachineOutlivingItsFrameForgetsIt) {
    CRefPtr<TestFSM> fsm = makeFSM("m");
    {
        CRefPtr<CFrame> f = makeFrame({});
        f->setFSM(CRefPtr<CFrameFSM>(fsm));
        fsm->start();
    }
    // Once the frame is gone the machine reports no frame and no drawer, and what its state posts
    // goes nowhere.
    EXPECT_EQ(fsm->frame(), nullptr);
    EXPECT_EQ(fsm->getDrawer(), CRefPtr<CDrawer>());
    fsm->idle->postEvent(activate_root_event());  // dropped, no crash
}

TEST_F(Frames, ReachingRootsParentsAndDrawers) {
    CRefPtr<CFrame> a = makeFrame({}, "a"), a1 = makeFrame({});
    a->addChild(a1);
    // a1 has no root until a joins the tree, and the root frame is its own root.
    EXPECT_EQ(a1->getRoot(), CRefPtr<CRootFrame>());
    root->addChild(a);
    EXPECT_EQ(a1->getRoot(), root);
    EXPECT_EQ(root->getRoot(), root);
    EXPECT_EQ(root->getParent(), CRefPtr<CFrame>());
    CRefPtr<TestFSM> fsm = attach(a, "a");
    // Both the machine and its state report the frame's own drawer.
    EXPECT_EQ(fsm->getDrawer(), a->getOwnDrawer());
    EXPECT_EQ(fsm->idle->getDrawer(), a->getOwnDrawer());
    EXPECT_TRUE(isKindOf(root.get(), &CFrame::classInfo()));

    // Built by name, the show-frame event shows and redraws, addressed to nobody.
    CRefPtr<CShowFrameEvent> show;
    // Built from its registered name, the event has no target class, show and redraw set, and no
    // state-machine flag.
    assignCast(show, BuildByName("zozodi.event.showframe"));
    ASSERT_TRUE(show);
    EXPECT_EQ(show->m_TargetClass, nullptr);
    EXPECT_TRUE(show->m_Show && show->m_Redraw && !show->isStateMachineEvent());
}

}  // namespace
}  // namespace frametest
