/*
 * Runs the apply page: the state keeps the callback delivered by each apply event and, on a
 * release over the bar, answers it and posts the next event. The drawer lays out the title strip,
 * the content and the four-item bar on every draw and centres the message in the content. A press
 * and its release are tied together by the area recorded on the press and by the frame's input
 * capture, so the page acts only when the press began in the bar and the release ends there.
 */
#include "zozodi/settings/CSettingsApplyPage.h"

#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/TextFitting.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/settings/PageGeometry.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CSettingsApplyState, CFrameState, "zozodi.frame.state.settings.apply")
ZOZODI_REGISTER_CLASS(CSettingsApplyDrawer, CDrawer, "zozodi.drawer.settings.apply")

void CSettingsApplyState::onReenter(CRefPtr<CEvent>& event) {
    // An event of another kind leaves the stored callback as it was.
    if (auto* apply = queryAs<CSettingsApplyEvent>(event.get())) m_Callback = apply->m_Callback;
}

void CSettingsApplyState::finish(int32_t answer, const CRefPtr<CEvent>& next) {
    // Taken out first: a second tap, or a callback that posts again, finds
    // none.
    CSettingsApplyEvent::Callback callback = std::move(m_Callback);
    m_Callback = nullptr;
    if (callback) callback(answer);
    postEvent(next);
}

bool CSettingsApplyState::onMouse(int32_t kind, CPointF point) {
    CRefPtr<CDrawer> own = getStateDrawer();
    auto* drawer = queryAs<CSettingsApplyDrawer>(own.get());
    CRefPtr<CFrame> frame = getFrame();
    if (!drawer || !frame) return false;
    const int32_t area = drawer->areaAt(point);
    // Kind 1 is handled as a press and kind 2 as a release. A press over no area captures nothing,
    // so its release fails the capture check below.
    if (kind == 1) {
        m_PressedArea = area;
        if (area == noArea) return false;
        frame->captureInput();
        if (area != barArea) return true;
        drawer->itemBar().setPressed(drawer->itemBar().hitTest(point), false);
        return false;
    }
    if (kind != 2 || !frame->isCapturing()) return false;
    frame->releaseInput();
    // Only a press and a release both in the bar act. The item under the release point decides:
    // Cancel answers 0 and goes back, Quit answers 1 and quits.
    if (area != m_PressedArea || area != barArea) return true;
    switch (drawer->itemBar().hitTest(point)) {
        case barCancel:
            drawer->itemBar().setPressed(-1, true);
            finish(0, CRefPtr<CEvent>(new CSettingsBackEvent()));
            break;
        case barQuit:
            drawer->itemBar().setPressed(-1, true);
            finish(1, quit_event());
            break;
        default: break;
    }
    return false;
}

CSettingsApplyDrawer::CSettingsApplyDrawer() { make_text_id(m_Message, "T_ID_RESETDEV2APPLY"); }

CSettingsApplyDrawer::~CSettingsApplyDrawer() { release_text_id(m_Message); }

void CSettingsApplyDrawer::layout(const CRectF& r) {
    // On a 480-high page the title strip is 43.2 high and the bar is 57.6 high, starting at y
    // 422.4. The content runs from the page top down to the bar.
    m_TitleStrip = {r.x, r.y, r.width, 0.09f * r.height};
    m_TitlePanel.setRect(m_TitleStrip);
    m_Bar = {r.x, r.y + r.height - 0.12f * r.height, r.width, 0.12f * r.height};
    m_ItemBar.setRect(m_Bar);
    m_Content = {r.x, r.y, r.width, m_Bar.y - r.y};
    // Layout runs on every draw, so the items are added only once.
    if (!m_bItemsAdded) {
        for (const char* id : {"T_ID_CANCEL", "T_ID_HELP", "T_ID_MAP", "T_ID_QUIT"}) m_ItemBar.addItem(CString(id));
        m_ItemBar.setItemEnabled(CSettingsApplyState::barHelp, false);
        m_ItemBar.setItemEnabled(CSettingsApplyState::barMap, false);
        m_ItemBar.setBlankWhenDisabled(true);
        m_bItemsAdded = true;
    }
}

int32_t CSettingsApplyDrawer::areaAt(CPointF p) const {
    // Areas are tried in this order, and the first one that contains the point wins.
    if (page_rect_contains(m_Content, p)) return CSettingsApplyState::contentArea;
    if (page_rect_contains(m_TitleStrip, p)) return CSettingsApplyState::titleArea;
    if (page_rect_contains(m_Bar, p)) return CSettingsApplyState::barArea;
    return CSettingsApplyState::noArea;
}

void CSettingsApplyDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    const CRectF clip = gc.getClipRect();
    layout(rect);
    m_ItemBar.draw(gc);
    if (!CRectF::intersects(clip, m_Content)) return;
    const CString message = text_id_string(m_Message);
    float size = 0.07f * m_Content.height;
    // The font is fitted to 98% of the content width, starting from 7% of the content height. A
    // non-positive width sends it to the fallback, which measures the text at that starting size.
    float width = fit_font_size_to_width(gc, message, size, 0.98f * m_Content.width, 1.0f);
    if (width <= 0) {
        gc.setFontSize("Tahoma", size);
        width = gc.getTextWidth(message.c_str(), message.byteSize() - 1);
    }
    const ColorF text = theme_text_color(false);
    gc.setFillColor(text.r, text.g, text.b, text.a);
    gc.setTextPosition((m_Content.width - width) / 2, m_Content.y + m_Content.height / 2);
    show_text(gc, message);
}

}  // namespace zozodi
