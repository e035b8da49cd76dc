#pragma once
// "zozodi.framedrawer.custom_btn_bar": the buttons remote clients put on
// the map screen. Buttons without a rectangle of their own fill the bar
// area from the left, a quarter of its width each; the others sit where
// the client placed them. A button may blink: normal for its off time,
// pressed for its on time, each phase one blink event on the main queue.
//
// The list is the main thread's alone: the remote commands reach the bar
// through the main-thread call, and blinking, painting and the pointer
// are main-queue work, so the list needs no lock.
#include <cstdint>
#include <memory>
#include <vector>

#include "zozodi/framework/CButton.h"
#include "zozodi/framework/CDrawer.h"
#include "zozodi/framework/CEventQueue.h"
#include "zozodi/framework/ICustomButtonHost.h"

namespace zozodi {

// "zozodi.event.custombtnblink": the next phase of a blinking button.
class CCustomBtnBlinkEvent : public CEvent {
    ZOZODI_CLASS(CCustomBtnBlinkEvent)
public:
    CCustomBtnBlinkEvent() { m_Flags |= flagStateMachine; }
    CCustomBtnBlinkEvent(const CString& id, uint8_t on, uint32_t serial) : CCustomBtnBlinkEvent() {
        m_ButtonId = id;
        m_On = on;
        m_Serial = serial;
    }
    CString m_ButtonId;
    uint8_t m_On = 0;
    // The button the chain belongs to, so that a button removed and added
    // again under its id does not take over the old chain (0: any button
    // of the id).
    uint32_t m_Serial = 0;
};

class CCustomBtnBarDrawer : public CDrawer, public ICustomButtonHost {
    ZOZODI_CLASS(CCustomBtnBarDrawer)
public:
    CCustomBtnBarDrawer() = default;
    // `mainQueue`: where the blink events go (null: the program's).
    explicit CCustomBtnBarDrawer(const CRectF& area, CEventQueue* mainQueue = nullptr);
    ~CCustomBtnBarDrawer() override;

    void draw(const CRectF& rect, CGraphContext& gc) override;

    // The new number of buttons, or -1 when the id is on the bar already.
    // An insert-before id of a button puts the new one before it; one
    // that names no button puts it at the front; none at the end.
    int addButton(const CCustomButtonDesc& button, const CString& insertBeforeId) override;
    void removeButton(const CString& buttonId) override;
    int count() const { return m_Count; }

    // The index of the first button under the point; -1 when none.
    int hitTest(CPointF point) const;
    // The next blink phase of a button; a button gone ends its chain.
    void blink(const CString& buttonId, bool on, uint32_t serial = 0);

    CButton* button(int index) const;
    const CString& buttonId(int index) const;
    int indexOf(const CString& buttonId) const;
    const CRectF& area() const { return m_Area; }
    const CRectF& nextSlot() const { return m_NextSlot; }

private:
    struct Node {
        std::unique_ptr<CButton> button;
        CString id;
        bool autoPlaced = false;
        uint32_t offMs = 0;
        uint32_t onMs = 0;
        uint32_t serial = 0;
    };
    void postBlink(const Node& node, bool on, uint32_t delayMs);

    std::vector<Node> m_Nodes;  // in display order
    CRectF m_Area;
    CRectF m_NextSlot;
    int m_Count = 0;
    uint32_t m_LastSerial = 0;
    CEventQueue* m_MainQueue = nullptr;
};

}  // namespace zozodi
