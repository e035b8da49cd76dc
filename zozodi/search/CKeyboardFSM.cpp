/*
 * Turns presses, slides and releases on the on-screen keyboard into typed characters, deletions
 * and layout changes, and keeps the shared drawer's pressed flags and the screen's repaints in
 * step with them. CKeyboardState::onMouse routes each pointer event to press, release or move;
 * each of these hit-tests through the drawer and stores the result in m_Hit and m_HitArea, which
 * release and move read later. Delete-key repeat and multi-tap typing run on one shared event
 * instance each, posted to the root's queue by schedule and answered in onReenter. CKeyboardFSM
 * gives the state self-transitions for those events and installs itself on the root queue for
 * active-key changes.
 */
#include "zozodi/search/CKeyboardFSM.h"

#include <algorithm>

#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/search/KeyboardEvents.h"
#include "zozodi/search/KeyboardLayouts.h"
#include "zozodi/search/KeyboardSettings.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CKeyboardLongPressEvent, CEvent, "zozodi.event.keyboard.longpress")
ZOZODI_REGISTER_CLASS(CKeyboardMultiplePressEvent, CEvent, "zozodi.event.keyboard.multiplepress")
ZOZODI_REGISTER_CLASS(CKeyboardState, CFrameState, "zozodi.frame.state.new_keyboard")
ZOZODI_REGISTER_CLASS(CKeyboardFSM, CFrameFSM, "zozodi.fsm.new_keyboard")

namespace {

using Guard = navcore::Mutex_guard;

// Every edge is inclusive, so a point on a shared border between two keys is held by both
// rectangles.
bool holds(const CRectF& r, CPointF p) {
    return r.x <= p.x && p.x <= r.x + r.width && r.y <= p.y && p.y <= r.y + r.height;
}

}  // namespace

// One event object serves every chain, which lets schedule move a queued chain to a new time
// instead of posting a second copy.
CRefPtr<CKeyboardLongPressEvent> keyboard_longpress_event_instance() {
    CKeyboardLongPressEvent::classInfo();
    static const CRefPtr<CKeyboardLongPressEvent> instance(new CKeyboardLongPressEvent());
    return instance;
}

CRefPtr<CKeyboardMultiplePressEvent> keyboard_multiplepress_event_instance() {
    CKeyboardMultiplePressEvent::classInfo();
    static const CRefPtr<CKeyboardMultiplePressEvent> instance(new CKeyboardMultiplePressEvent());
    return instance;
}

CRefPtr<CKeyboardDrawer> shared_keyboard_drawer() {
    CKeyboardDrawer::classInfo();
    static const CRefPtr<CKeyboardDrawer> drawer(new CKeyboardDrawer());
    return drawer;
}

// --- CKeyboardState

CKeyboardDrawer* CKeyboardState::keyboard() const { return static_cast<CKeyboardDrawer*>(getStateDrawer().get()); }

bool CKeyboardState::capturing() const {
    CRefPtr<CFrame> frame = getFrame();
    return frame && frame->isCapturing();
}

void CKeyboardState::repaint(const CRectF& rect) const { request_redraw(rect); }

// With no root nothing is posted and `queued` stays false. `queued` is set here and cleared only
// by the handler of the arriving event (onLongPress, onMultiplePress), so it is true exactly while
// the event is in the queue.
void CKeyboardState::schedule(const CRefPtr<CEvent>& event, bool& queued, uint32_t delayMs) {
    CRefPtr<CFrame> frame = getFrame();
    CRefPtr<CRootFrame> root = frame ? frame->getRoot() : CRefPtr<CRootFrame>();
    if (!root) return;
    if (queued) {
        // Still on its way round the queue: the new time is read there.
        event->setDelay(delayMs, uint64_t(root->queue().now()));
        return;
    }
    queued = true;
    root->queue().postDelayed(event, delayMs);
}

// A hit counts only if the drawer's rectangle has a non-zero size and holds the point. On a miss
// m_HitArea still keeps the drawer's answer, and m_Hit keeps its position but loses its code and
// size, so holds() against it no longer matches at its old place.
bool CKeyboardState::hitTest(CPointF point) {
    CKeyboardDrawer* drawer = keyboard();
    CKeyboardDrawer::Hit hit;
    m_HitArea = drawer ? drawer->hitTest(point, hit) : CKeyboardDrawer::none;
    if (m_HitArea != CKeyboardDrawer::none && holds(hit.rect, point) && hit.rect.width > 0 && hit.rect.height > 0) {
        m_Hit = hit;
        return true;
    }
    m_Hit.code = 0;
    m_Hit.rect.width = m_Hit.rect.height = 0;
    return false;
}

// Kinds 1, 2 and 3 are press, release and move. The lock covers only the hit test, so press() runs
// without holding it.
bool CKeyboardState::onMouse(int32_t kind, CPointF point) {
    switch (kind) {
        case 1: {
            bool hit;
            {
                Guard guard(m_Lock);
                hit = hitTest(point);
            }
            if (!hit) return false;
            press();
            return true;
        }
        case 2: return release();
        case 3: move(point); return false;
        default: return false;
    }
}

// Capturing input at the end is what makes the later release and move reach this state; release()
// treats a frame that is not capturing as a press that never began. The preview box (area 4) is
// hit-tested, but this method gives it no pressed flag and no repaint.
void CKeyboardState::press() {
    CKeyboardDrawer& d = *keyboard();
    switch (m_HitArea) {
        case CKeyboardDrawer::keyGrid: d.m_PressedChar = m_Hit.code; break;
        case CKeyboardDrawer::deleteKey:
            d.m_bDeletePressed = true;
            m_bLongPressFired = false;
            m_bReleased = false;
            // Starts the delete-repeat chain; m_bReleased = false keeps onLongPress repeating
            // until release() sets it.
            schedule(CRefPtr<CEvent>(keyboard_longpress_event_instance().get()), m_bLongPressQueued, kFirstRepeatMs);
            break;
        case CKeyboardDrawer::spaceKey: d.m_bSpacePressed = true; break;
        case CKeyboardDrawer::languageButtons:
            d.m_bLanguagePressed = true;
            d.m_PressedLanguage = int32_t(m_Hit.code);
            break;
        default: break;
    }
    if (m_HitArea >= CKeyboardDrawer::keyGrid && m_HitArea <= CKeyboardDrawer::languageButtons) repaint(m_Hit.rect);
    if (CRefPtr<CFrame> frame = getFrame()) frame->captureInput();
}

// Example of a multi-tap sequence: a release on key A makes A pending and schedules the shared
// event with code A at 1000 ms. If key B is released before the event fires, B's centre lies
// outside A's rectangle, so A is typed here. B then becomes pending, and the same event is moved
// to a new time with its code set to B.
bool CKeyboardState::release() {
    CKeyboardDrawer& d = *keyboard();
    KeyboardLayouts& layouts = d.layouts();
    const bool tap = layouts.isMultiTap(d.drawnLayout());
    // Ends a delete run started by onLongPress; m_bReleased stops its rescheduling.
    if (m_bLongPressFired) layouts.notifyDeleteEnd();
    m_bReleased = true;
    if (tap) {
        Guard guard(m_Lock);
        if (m_bMultiTapPending && m_Pending.code != 0) {
            const CPointF centre = m_Hit.rect.center();
            if (!holds(m_Pending.rect, centre)) {
                // Another key: the pending character is typed now.
                layouts.notifyChar(m_Pending.code);
                if (m_HitArea != CKeyboardDrawer::keyGrid) {
                    d.m_PressedChar = 0;
                    d.m_LastMultiTapKey = -1;
                }
                repaint(m_Pending.rect);
                m_bMultiTapPending = false;
            }
        }
    }
    // Without capture there was no matching press, so only the pressed visuals are cleared and the
    // release is left unconsumed.
    if (!capturing()) {
        d.m_PressedChar = 0;
        d.m_LastMultiTapKey = -1;
        repaint(m_Pending.rect);
        if (tap) repaint(d.area(CKeyboardDrawer::previewBox));
        m_bLongPressFired = false;
        return false;
    }
    if (CRefPtr<CFrame> frame = getFrame()) frame->releaseInput();
    switch (m_HitArea) {
        case CKeyboardDrawer::keyGrid:
            if (!tap) {
                layouts.notifyChar(m_Hit.code);
                d.m_PressedChar = 0;
                d.m_LastMultiTapKey = -1;
            } else {
                // A multi-tap key is not typed on release; it waits for onMultiplePress, or for a
                // release on another key above.
                m_Pending = m_Hit;
                m_bMultiTapPending = true;
                CRefPtr<CKeyboardMultiplePressEvent> due = keyboard_multiplepress_event_instance();
                due->m_Code = m_Pending.code;
                schedule(CRefPtr<CEvent>(due.get()), m_bMultiPressQueued, kMultiTapMs);
            }
            break;
        case CKeyboardDrawer::spaceKey:
            layouts.notifyChar(m_Hit.code);
            d.m_bSpacePressed = false;
            break;
        case CKeyboardDrawer::languageButtons: {
            repaint(d.languageButtonRect());
            repaint(d.area(CKeyboardDrawer::keyGrid));
            d.m_bLanguagePressed = false;
            d.m_PressedLanguage = int32_t(m_Hit.code);
            if (KeyboardSettingsList* settings = d.settings()) {
                // The button index picks the active keyboard setting, and the layouts then follow
                // that setting's name.
                settings->setActiveByIndex(int32_t(m_Hit.code));
                layouts.selectByName(settings->activeName());
            }
            layouts.activeKeyMask(true);
            break;
        }
        case CKeyboardDrawer::deleteKey:
            d.m_bDeletePressed = false;
            // A short press deletes once; after a repeat has run, the release adds no further
            // deletion.
            if (!m_bLongPressFired) layouts.notifyDelete(true);
            break;
        default: break;
    }
    repaint(m_Hit.rect);
    if (tap) repaint(d.area(CKeyboardDrawer::previewBox));
    m_bLongPressFired = false;
    return true;
}

// Runs only while a press is held and the pointer has left the pressed rectangle. Sliding is
// allowed only among grid keys and the space key; a slide onto or off any other area puts back the
// earlier hit, so the release acts on what was pressed.
void CKeyboardState::move(CPointF point) {
    if (!capturing() || holds(m_Hit.rect, point)) return;
    CKeyboardDrawer& d = *keyboard();
    const CKeyboardDrawer::Hit before = m_Hit;
    const int32_t beforeArea = m_HitArea;
    bool hit;
    {
        Guard guard(m_Lock);
        hit = hitTest(point);
    }
    auto slidable = [](int32_t area) { return area == CKeyboardDrawer::keyGrid || area == CKeyboardDrawer::spaceKey; };
    if (!hit || !slidable(beforeArea) || !slidable(m_HitArea)) {
        m_Hit = before;
        m_HitArea = beforeArea;
        return;
    }
    d.m_bSpacePressed = m_HitArea == CKeyboardDrawer::spaceKey;
    d.m_PressedChar = m_Hit.code;
    repaint(before.rect);
    repaint(m_Hit.rect);
}

// Each bit of the mask stands for one key, and only ordinary layouts repaint per key, at most 64
// of them. Example: previous mask 0b101 and new mask 0b110 XOR to 0b011, so keys 0 and 1 are
// repainted.
void CKeyboardState::onActiveButtons() {
    CKeyboardDrawer& d = *keyboard();
    KeyboardLayouts& layouts = d.layouts();
    const uint64_t mask = layouts.activeKeyMask(true);
    if (!layouts.isMultiTap(d.drawnLayout()) && mask != m_PreviousMask) {
        const int32_t keys = std::min<int32_t>(layouts.keyCount(d.drawnLayout()), 64);
        for (int32_t i = 0; i < keys; ++i)
            if (((mask ^ m_PreviousMask) >> i) & 1) repaint(d.keyRect(i));
    }
    m_PreviousMask = mask;
}

// The flag is cleared first because the event has just left the queue. A release since the last
// schedule ends the chain; otherwise one more character is deleted and the next repeat follows
// after 100 ms.
void CKeyboardState::onLongPress() {
    m_bLongPressQueued = false;
    if (m_bReleased) return;
    m_bLongPressFired = true;
    keyboard()->layouts().notifyDelete(false);
    schedule(CRefPtr<CEvent>(keyboard_longpress_event_instance().get()), m_bLongPressQueued, kRepeatMs);
}

// The character is typed only if it is still the pending one. A release on another key has either
// typed it already or replaced it, and that case clears m_bMultiTapPending or changes
// m_Pending.code.
void CKeyboardState::onMultiplePress(uint32_t code) {
    Guard guard(m_Lock);
    m_bMultiPressQueued = false;
    CKeyboardDrawer& d = *keyboard();
    const bool tap = d.layouts().isMultiTap(d.drawnLayout());
    if (m_bMultiTapPending && m_Pending.code != 0 && m_Pending.code == code && tap) d.layouts().notifyChar(code);
    d.m_PressedChar = 0;
    d.m_LastMultiTapKey = -1;
    repaint(m_Pending.rect);
    if (tap) repaint(d.area(CKeyboardDrawer::previewBox));
    m_bMultiTapPending = false;
}

void CKeyboardState::onReenter(CRefPtr<CEvent>& event) {
    if (!event || !keyboard()) return;
    const CClassInfo* kind = event->getClass();
    if (kind == &CActivateRootEvent::classInfo()) {
        // All ones makes the next mask from onActiveButtons differ from this value, so the keys
        // whose bits are clear get repainted.
        m_PreviousMask = ~uint64_t(0);
        keyboard()->layouts().clearAllowedChars();
    } else if (kind == &CKeyboardActiveButtonsEvent::classInfo()) {
        onActiveButtons();
    } else if (kind == &CKeyboardLongPressEvent::classInfo()) {
        onLongPress();
    } else if (kind == &CKeyboardMultiplePressEvent::classInfo()) {
        onMultiplePress(static_cast<CKeyboardMultiplePressEvent*>(event.get())->m_Code);
    }
}

// --- CKeyboardFSM

CKeyboardFSM::CKeyboardFSM() : CKeyboardFSM(shared_keyboard_drawer()) {}

CKeyboardFSM::CKeyboardFSM(CRefPtr<CKeyboardDrawer> drawer) : m_Drawer(std::move(drawer)) {}

// One state handles everything: each of these four event classes loops from the state back to
// itself, which brings it to onReenter without leaving the state.
void CKeyboardFSM::getInitialState(CRefPtr<CFSMState>& state) {
    m_State = CRefPtr<CKeyboardState>(new CKeyboardState);
    m_State->setDrawer(CRefPtr<CDrawer>(m_Drawer.get()));
    const CRefPtr<CFSMState> self(m_State.get());
    const CClassInfo* const classes[] = {&CActivateRootEvent::classInfo(), &CKeyboardActiveButtonsEvent::classInfo(),
                                         &CKeyboardLongPressEvent::classInfo(),
                                         &CKeyboardMultiplePressEvent::classInfo()};
    for (const CClassInfo* c : classes) addTransition(self, c, self);
    state = self;
}

// Active-button events are taken from the root's queue only while attached; detachFromRoot removes
// the handler before the base class detaches.
void CKeyboardFSM::attachToRoot(const CRefPtr<CRootFrame>& root) {
    CFrameFSM::attachToRoot(root);
    if (!root) return;
    const CClassInfo* classes[] = {&CKeyboardActiveButtonsEvent::classInfo()};
    root->queue().installHandler(CRefPtr<CEventHandler>(this), 1, classes);
}

void CKeyboardFSM::detachFromRoot(const CRefPtr<CRootFrame>& root) {
    if (root) {
        const CClassInfo* classes[] = {&CKeyboardActiveButtonsEvent::classInfo()};
        root->queue().uninstallHandler(CRefPtr<CEventHandler>(this), 1, classes);
    }
    CFrameFSM::detachFromRoot(root);
}

// The given machine is started before it is set on the frame; the frame is created hidden.
CRefPtr<CFrame> createKeyboardFrame(const CRectF& rect, const CRefPtr<CKeyboardFSM>& machine) {
    CRefPtr<CFrame> frame(new CFrame);
    frame->setRect(rect);
    frame->setVisible(false, false);
    if (machine) {
        machine->start();
        frame->setFSM(CRefPtr<CFrameFSM>(machine.get()));
    }
    return frame;
}

// The machine comes from the class registry; if creation or the cast fails, the frame is returned
// without a machine.
CRefPtr<CFrame> createKeyboardFrame(const CRectF& rect) {
    CRefPtr<CKeyboardFSM> machine;
    assignCast(machine, createFSM(&CKeyboardFSM::classInfo()));
    CRefPtr<CFrame> frame(new CFrame);
    frame->setRect(rect);
    frame->setVisible(false, false);
    if (machine) frame->setFSM(CRefPtr<CFrameFSM>(machine.get()));
    return frame;
}

}  // namespace zozodi
