/*
 * Keeps the custom buttons in display order; each node holds its button, id, placement kind, blink
 * times and a serial. addButton and removeButton keep auto-placed buttons packed from the bar's
 * left, with m_NextSlot as the next free slot, and ask for redraws of what moved. Blinking runs as
 * a chain of delayed blink events. Each one is handled through blink, which sets the look and
 * posts the opposite phase, and the serial ties a chain to one button instance.
 */
#include "zozodi/mapscreen/CCustomBtnBarDrawer.h"

#include "zozodi/framework/RedrawSink.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CCustomBtnBlinkEvent, CEvent, "zozodi.event.custombtnblink")
ZOZODI_REGISTER_CLASS(CCustomBtnBarDrawer, CDrawer, "zozodi.framedrawer.custom_btn_bar")

namespace {

ColorF colorOf(const CCustomButtonColor& c) { return {c.r, c.g, c.b, c.a}; }

bool sameId(const CString& a, const CString& b) { return a.view() == b.view(); }

// Allocated on the heap and never freed, so buttonId can return a reference for any index.
const CString& noId() {
    static const CString* empty = new CString();
    return *empty;
}

}  // namespace

CCustomBtnBarDrawer::CCustomBtnBarDrawer(const CRectF& area, CEventQueue* mainQueue)
    : m_Area(area), m_NextSlot{area.x, area.y, area.width * 0.25f, area.height}, m_MainQueue(mainQueue) {}

CCustomBtnBarDrawer::~CCustomBtnBarDrawer() = default;

CButton* CCustomBtnBarDrawer::button(int index) const {
    return index >= 0 && size_t(index) < m_Nodes.size() ? m_Nodes[size_t(index)].button.get() : nullptr;
}

const CString& CCustomBtnBarDrawer::buttonId(int index) const {
    return index >= 0 && size_t(index) < m_Nodes.size() ? m_Nodes[size_t(index)].id : noId();
}

int CCustomBtnBarDrawer::indexOf(const CString& buttonId) const {
    for (size_t i = 0; i < m_Nodes.size(); ++i)
        if (sameId(m_Nodes[i].id, buttonId)) return int(i);
    return -1;
}

void CCustomBtnBarDrawer::postBlink(const Node& node, bool on, uint32_t delayMs) {
    CEventQueue& queue = m_MainQueue ? *m_MainQueue : mainEQ();
    CRefPtr<CEvent> event(new CCustomBtnBlinkEvent(node.id, on ? 1 : 0, node.serial));
    event->setDelay(delayMs, uint64_t(queue.now()));
    queue.post(event);
}

int CCustomBtnBarDrawer::addButton(const CCustomButtonDesc& d, const CString& insertBefore) {
    // A duplicate id leaves the bar unchanged.
    if (indexOf(d.id) >= 0) return -1;
    const int before = insertBefore.empty() ? -1 : indexOf(insertBefore);

    Node node;
    node.id = d.id;
    node.button = std::make_unique<CButton>(d.text, CRefPtr<CGraphImage>());
    node.autoPlaced = d.width <= 0 || d.height <= 0;
    const CRectF placed = node.autoPlaced ? m_NextSlot : CRectF{d.x, d.y, d.width, d.height};
    node.button->layout(placed, CButton::iconLeft, false);
    CButton& b = *node.button;
    for (int look = 0; look < 2; ++look) {
        // Each of the two looks is the pressed one when its index equals highlighted. A negative
        // alpha, width or height keeps the button's own value for that look.
        const bool pressed = look == CCustomButtonDesc::highlighted;
        if (d.background[look].a >= 0) b.setFillColor(pressed, colorOf(d.background[look]));
        if (d.textColor[look].a >= 0) b.setTextColor(pressed, colorOf(d.textColor[look]));
        if (d.frameColor[look].a >= 0) b.setFrameColor(pressed, colorOf(d.frameColor[look]));
        if (d.frameWidth[look] >= 0) b.setLineWidth(pressed, d.frameWidth[look]);
        if (d.textHeight[look] >= 0) b.setLabelFontSize(pressed, d.textHeight[look]);
    }
    node.offMs = d.flashOffMs;
    node.onMs = d.flashOnMs;
    node.serial = ++m_LastSerial;
    // Serial 0 means any button, so a wrap past the maximum skips it.
    if (node.serial == 0) node.serial = ++m_LastSerial;
    const bool autoPlaced = node.autoPlaced;
    // An id naming the first button and an id naming no button both give 0, the front. An empty id
    // gives the end.
    const int at = before > 0 ? before : insertBefore.empty() ? int(m_Nodes.size()) : 0;

    m_Nodes.insert(m_Nodes.begin() + at, std::move(node));

    if (!autoPlaced) {
        request_redraw(placed);
    } else if (!insertBefore.empty()) {
        // The order changed: the slots are handed out again from the left,
        // to the buttons that take slots (a client's placed button stays).
        CRectF slot{m_Area.x, m_NextSlot.y, m_NextSlot.width, m_NextSlot.height};
        for (Node& n : m_Nodes) {
            if (!n.autoPlaced) continue;
            n.button->layout(slot, CButton::iconLeft, false);
            request_redraw(slot);
            slot.x += slot.width;
        }
    } else {
        request_redraw(m_NextSlot);
    }
    // The first phase is pressed and is posted after the off time. With off 500 and on 300, the
    // button shows normal for 500 ms, then pressed for 300 ms, and so on.
    if (d.flashOffMs != 0) postBlink(m_Nodes[size_t(at)], true, d.flashOffMs);
    // The slot advances only for an auto-placed button, one slot per button.
    if (autoPlaced) m_NextSlot.x += m_NextSlot.width;
    return ++m_Count;
}

void CCustomBtnBarDrawer::removeButton(const CString& buttonId) {
    const int index = indexOf(buttonId);
    if (index < 0) return;
    Node removed = std::move(m_Nodes[size_t(index)]);
    m_Nodes.erase(m_Nodes.begin() + index);
    const CRectF r = removed.button->getRect();
    if (removed.autoPlaced) {
        // The slots after it close up; placed buttons stay where they are.
        for (size_t i = size_t(index); i < m_Nodes.size(); ++i) {
            if (!m_Nodes[i].autoPlaced) continue;
            CButton& b = *m_Nodes[i].button;
            CRectF moved = b.getRect();
            moved.x -= r.width;
            b.layout(moved, CButton::iconLeft, false);
        }
        request_redraw(m_Area);
        m_NextSlot.x -= m_NextSlot.width;
    } else {
        request_redraw(r);
    }
    --m_Count;
}

void CCustomBtnBarDrawer::blink(const CString& buttonId, bool on, uint32_t serial) {
    const int index = indexOf(buttonId);
    if (index < 0) return;
    const Node& node = m_Nodes[size_t(index)];
    // A serial of 0 accepts any button with the id. A stale chain aimed at a re-added button stops
    // here.
    if (serial != 0 && serial != node.serial) return;
    node.button->setPressed(on, true);
    const uint32_t next = on ? node.onMs : node.offMs;
    // A phase time of zero ends the chain.
    if (next != 0) postBlink(node, !on, next);
}

int CCustomBtnBarDrawer::hitTest(CPointF p) const {
    for (size_t i = 0; i < m_Nodes.size(); ++i) {
        const CRectF& r = m_Nodes[i].button->getRect();
        if (p.x >= r.x && p.x < r.x + r.width && p.y > r.y && p.y < r.y + r.height) return int(i);
    }
    return -1;
}

void CCustomBtnBarDrawer::draw(const CRectF&, CGraphContext& gc) {
    gc.setAntialias(true);
    for (Node& n : m_Nodes) n.button->draw(gc);
}

}  // namespace zozodi
