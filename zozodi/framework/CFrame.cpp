#include "zozodi/framework/CFrame.h"

#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/framework/RedrawSink.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CFrame, CObject, "zozodi.frame")
ZOZODI_REGISTER_CLASS(CRootFrame, CFrame, "zozodi.frame.root")

template <class Fn>
void CFrame::forChain(CFrame* first, Fn&& fn) {
    for (CFrame* f = first; f; f = f->m_NextSibling.get()) fn(f);
}

CFrame::CFrame() = default;

CFrame::~CFrame() {
    // Whatever outlives this frame must not reach it through a plain link:
    // the machine (a queue may still hold it) and the children (others may
    // hold them) forget it before the counts go.
    if (m_FSM) m_FSM->m_Frame = nullptr;
    forChain(m_FirstChild.get(), [](CFrame* child) { child->m_Parent = nullptr; });
    m_FSM.reset();
    m_Drawer.reset();
    m_FirstChild.reset();
    m_NextSibling.reset();
}

CRootFrame* CFrame::findRoot() const {
    for (const CFrame* f = this; f; f = f->m_Parent)
        if (auto* root = queryAs<CRootFrame>(const_cast<CFrame*>(f))) return root;
    return nullptr;
}

CRefPtr<CRootFrame> CFrame::getRoot() const { return CRefPtr<CRootFrame>(findRoot()); }

void CFrame::addChild(const CRefPtr<CFrame>& frame) {
    if (!frame) return;
    // A frame of the moving chain that is this frame or one of its ancestors
    // would close a loop of counted links: refuse the move.
    bool loops = false;
    forChain(frame.get(), [&](CFrame* moving) {
        for (const CFrame* f = this; f; f = f->m_Parent)
            if (f == moving) loops = true;
    });
    if (loops) return;

    CRefPtr<CFrame> keep(frame);
    if (frame->m_Parent) {
        CRefPtr<CFrame> oldParent(frame->m_Parent);
        oldParent->removeChild(frame);
    }
    forChain(frame.get(), [this](CFrame* f) { f->m_Parent = this; });
    if (!m_FirstChild) {
        m_FirstChild = frame;
    } else {
        CFrame* last = m_FirstChild.get();
        while (last->m_NextSibling) last = last->m_NextSibling.get();
        last->m_NextSibling = frame;
    }

    CRefPtr<CRootFrame> root = getRoot();
    if (!root) return;
    // Only the machines of the chain's own frames: a subtree built before
    // it joins a root has its deeper machines attached by its builder.
    forChain(frame.get(), [&](CFrame* f) {
        if (CRefPtr<CFrameFSM> fsm = f->m_FSM) {
            fsm->installOn(root->queue());
            fsm->attachToRoot(root);
        }
    });
}

void CFrame::dropCaptureWithin(CRootFrame* root, CFrame* chain) {
    CFrame* holder = root ? root->m_CaptureFrame : nullptr;
    if (!holder) return;
    CFrame* top = holder;
    while (top && top->m_Parent != this) top = top->m_Parent;
    if (!top) return;
    bool inside = false;
    forChain(chain, [&](CFrame* f) { inside = inside || f == top; });
    if (!inside) return;
    holder->m_Capture = false;
    root->m_CaptureFrame = nullptr;
}

void CFrame::removeChild(const CRefPtr<CFrame>& frame) {
    if (!frame || frame->m_Parent != this) return;
    CRefPtr<CFrame> keep(frame);
    if (m_FirstChild == frame) {
        m_FirstChild.reset();
    } else {
        CFrame* before = m_FirstChild.get();
        while (before && before->m_NextSibling != frame) before = before->m_NextSibling.get();
        if (!before) return;
        before->m_NextSibling.reset();
    }

    CRefPtr<CRootFrame> root = getRoot();
    // The root's capture must not name a frame that has left its tree.
    dropCaptureWithin(root.get(), frame.get());
    forChain(frame.get(), [](CFrame* f) { f->m_Parent = nullptr; });
    if (!root) return;
    forChain(frame.get(), [&](CFrame* f) {
        if (CRefPtr<CFrameFSM> fsm = f->m_FSM) {
            fsm->detachFromRoot(root);
            fsm->uninstallFrom(root->queue());
        }
    });
}

void CFrame::setFSM(const CRefPtr<CFrameFSM>& fsm) {
    CRefPtr<CRootFrame> root = getRoot();
    CRefPtr<CFrameFSM> old = m_FSM;
    if (old && old != fsm) {
        if (root) {
            old->detachFromRoot(root);
            old->uninstallFrom(root->queue());
        }
        old->m_Frame = nullptr;
    }
    m_FSM = fsm;
    if (!fsm) return;
    fsm->m_Frame = this;
    if (root) {
        fsm->installOn(root->queue());
        fsm->attachToRoot(root);
    }
}

void CFrame::setVisible(bool on, bool redraw) {
    if (on != m_Visible && redraw) request_redraw(m_Rect);
    m_Visible = on;
}

void CFrame::captureInput() {
    CRootFrame* root = findRoot();
    if (!root) return;
    // One holder at a time: a frame that lost the capture stops acting as
    // if it had it.
    if (CFrame* previous = root->m_CaptureFrame; previous && previous != this) previous->m_Capture = false;
    root->m_CaptureFrame = this;
    m_Capture = true;
}

void CFrame::releaseInput() {
    CRootFrame* root = findRoot();
    if (!root) return;
    if (CFrame* holder = root->m_CaptureFrame) holder->m_Capture = false;
    root->m_CaptureFrame = nullptr;
    m_Capture = false;
}

void CFrame::draw(CGraphContext& gc, const CRectF& clip) {
    if (!m_Visible) return;
    CRefPtr<CFrameFSM> fsm = m_FSM;
    if (m_Drawer) {
        if (fsm) {
            fsm->prepareFrameDrawer(m_Drawer);
            if (CFrameState* state = fsm->currentFrameState()) state->prepareFrameDrawer(m_Drawer);
        }
        if (CRefPtr<CDrawer> drawer = m_Drawer) {
            drawer->checkTarget(gc);
            drawer->draw(m_Rect, gc);
        }
    }
    if (fsm) {
        if (CRefPtr<CDrawer> stateDrawer = fsm->stateDrawer()) {
            stateDrawer->checkTarget(gc);
            stateDrawer->draw(m_Rect, gc);
        }
    }
    for (CRefPtr<CFrame> child = m_FirstChild; child; child = child->m_NextSibling) child->draw(gc, clip);
}

bool CFrame::dispatchToChildren(CFrame* child, bool first, int32_t kind, CPointF point) {
    if (!child) return false;
    CRefPtr<CFrame> keep(child);
    // Later siblings paint over earlier ones, so they are asked first: the
    // frame drawn on top takes the tap before whatever lies beneath it.
    if (dispatchToChildren(child->m_NextSibling.get(), false, kind, point)) return true;
    // The first child is asked wherever the point lies; it tests its own
    // rect before its machine sees the event.
    if (!first && !CRectF::contains(child->m_Rect, point.x, point.y)) return false;
    return child->dispatchMouse(kind, point);
}

bool CFrame::dispatchMouse(int32_t kind, CPointF point) {
    if (!m_Visible && !m_Capture) return false;
    if (dispatchToChildren(m_FirstChild.get(), true, kind, point)) return true;
    CRefPtr<CFrameFSM> fsm = m_FSM;
    if (!fsm) return false;
    if (!CRectF::contains(m_Rect, point.x, point.y) && !m_Capture) return false;
    if (CRefPtr<CFrameState> state = CRefPtr<CFrameState>(fsm->currentFrameState()); state && state->onMouse(kind, point)) return true;
    return fsm->onMouse(kind, point);
}

bool CRootFrame::dispatchMouse(int32_t kind, CPointF point) {
    bool handled = false;
    if (CRefPtr<CFrame> holder = CRefPtr<CFrame>(m_CaptureFrame))
        handled = holder->CFrame::dispatchMouse(kind, point);
    else
        handled = CFrame::dispatchMouse(kind, point);
    // A cancelled press nobody took: its frame keeps no capture.
    if (!handled && kind == kCancelKind && m_CaptureFrame) m_CaptureFrame->releaseInput();
    return handled;
}

}  // namespace zozodi
