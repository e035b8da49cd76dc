#pragma once
// Frames: a screen is a tree of frames under a root frame. A frame is a
// rectangle that may carry a drawer and a frame state machine; the root owns
// the event queue on which the machines of its tree are installed and
// remembers which frame holds the pointer capture.
//
// Each frame counts its first child and its next sibling, so a tree lives as
// long as its root holds it; parent links hold no count. Frames are used on
// the main thread only and have no lock.
#include <cstdint>

#include "zozodi/framework/CDrawer.h"
#include "zozodi/framework/CEventQueue.h"
#include "zozodi/framework/CObject.h"
#include "zozodi/graphics/CGraphContext.h"

namespace zozodi {

class CFrameFSM;
class CRootFrame;

class CFrame : public virtual CObject {
    ZOZODI_CLASS(CFrame)
public:
    CFrame();
    ~CFrame() override;
    CFrame(const CFrame&) = delete;
    CFrame& operator=(const CFrame&) = delete;

    // Appends the frame, together with every sibling that follows it in its
    // current list, to this frame's children; their machines are attached to
    // this frame's root. A frame that would become its own ancestor is not
    // added.
    void addChild(const CRefPtr<CFrame>& frame);
    // Takes the frame and every sibling after it out of this frame's
    // children (they stay linked to one another) and detaches their
    // machines; nothing when the frame is not a child of this one.
    void removeChild(const CRefPtr<CFrame>& frame);

    CRefPtr<CFrame> getParent() const { return CRefPtr<CFrame>(m_Parent); }
    // This frame or its nearest ancestor that is a root; empty when none.
    CRefPtr<CRootFrame> getRoot() const;
    CRefPtr<CFrame> firstChild() const { return m_FirstChild; }
    CRefPtr<CFrame> nextSibling() const { return m_NextSibling; }

    void setFSM(const CRefPtr<CFrameFSM>& fsm);
    const CRefPtr<CFrameFSM>& getFSM() const { return m_FSM; }
    void setDrawer(const CRefPtr<CDrawer>& drawer) { m_Drawer = drawer; }
    const CRefPtr<CDrawer>& getOwnDrawer() const { return m_Drawer; }

    // Set by the code that lays out the screen; millimetres.
    void setRect(const CRectF& rect) { m_Rect = rect; }
    const CRectF& getRect() const { return m_Rect; }

    // With `redraw`, a change of visibility asks for a repaint of the rect.
    void setVisible(bool on, bool redraw);
    bool isVisible() const { return m_Visible; }

    // Routes every pointer event of the root to this frame, wherever it
    // falls, until released. Without a root nothing changes.
    void captureInput();
    // Ends the capture of whichever frame of the root holds it.
    void releaseInput();
    bool isCapturing() const { return m_Capture; }

    // Paints the subtree: the frame's drawer, its state's drawer over it,
    // then the children in list order. `clip` is already the context's clip.
    void draw(CGraphContext& gc, const CRectF& clip);
    // Children before their parent, the last child (drawn on top) first;
    // true when a frame's state or machine took the event.
    bool dispatchMouse(int32_t kind, CPointF point);

private:
    friend class CFrameFSM;
    friend class CRootFrame;

    CRootFrame* findRoot() const;
    // Frame and the siblings after it, in order.
    template <class Fn>
    static void forChain(CFrame* first, Fn&& fn);
    void dropCaptureWithin(CRootFrame* root, CFrame* chain);
    // Offers the event to `child` and the siblings after it, the last one
    // first; `first` when `child` is its parent's first child.
    static bool dispatchToChildren(CFrame* child, bool first, int32_t kind, CPointF point);

    CFrame* m_Parent = nullptr;
    CRefPtr<CFrame> m_NextSibling;
    CRefPtr<CFrame> m_FirstChild;
    CRefPtr<CFrameFSM> m_FSM;
    CRefPtr<CDrawer> m_Drawer;
    CRectF m_Rect;
    bool m_Capture = false;
    bool m_Visible = true;
};

// The top of one screen ("zozodi.frame.root").
class CRootFrame : public CFrame {
    ZOZODI_CLASS(CRootFrame)
public:
    CRootFrame() = default;
    // Tests drive the queue's delays with their own clock.
    explicit CRootFrame(CEventQueue::Clock clock) : m_Queue(clock) {}

    // Posted into from any thread; dispatched on the main thread.
    CEventQueue& queue() { return m_Queue; }
    CFrame* captureFrame() const { return m_CaptureFrame; }

    // Pointer kind 4: a press cancelled (CMouseEvent::cancel).
    static constexpr int32_t kCancelKind = 4;
    // Starts the routing at the capturing frame when there is one; a
    // cancel no frame takes frees the pointer.
    bool dispatchMouse(int32_t kind, CPointF point);

private:
    friend class CFrame;
    CEventQueue m_Queue;
    CFrame* m_CaptureFrame = nullptr;
};

}  // namespace zozodi
