/*
 * Runs the first-run language page: a selector of the string manager's languages between a title
 * strip and a bar with Quit and Next. The state takes press and release from the frame and acts
 * only when both fall in the same area. Choosing in the selector switches the language at once,
 * while Next also stores it and posts the event that moves the wizard on. The drawer keeps its own
 * pressed area only to paint the bar, and lays itself out once, on its first draw.
 */
#include "zozodi/settings/CLoaderLanguagesPage.h"

#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/GraphContextColor.h"
#include "zozodi/settings/CLoaderFSM.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/framework/MainSettings.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/TextBoxes.h"
#include "zozodi/framework/TextFitting.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/settings/LanguageChoice.h"
#include "zozodi/settings/PageGeometry.h"
#include "zozodi/settings/SettingsPageSources.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CLoaderLanguagesState, CFrameState, "zozodi.frame.state.loader.languages")
ZOZODI_REGISTER_CLASS(CLoaderLanguagesDrawer, CDrawer, "zozodi.drawer.loader.languages")

namespace {

// The text fitted from `size` into `width` (never below 1.0); its width.
float fittedWidth(CGraphContext& gc, const CString& text, float& size, float width) {
    // A positive result is the fitted width; otherwise the width is measured at the size as it
    // stands.
    const float fitted = shrink_font_to_width(gc, text, size, width, 1.0f);
    if (fitted > 0) return fitted;
    gc.setFontSize("Tahoma", size);
    return gc.getTextWidth(text.c_str(), text.byteSize() - 1);
}

CRectF unionOf(const CRectF& a, const CRectF& b) {
    const float left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    const float right = std::max(a.x + a.width, b.x + b.width), bottom = std::max(a.y + a.height, b.y + b.height);
    return {left, top, right - left, bottom - top};
}

}  // namespace

bool CLoaderLanguagesState::onMouse(int32_t kind, CPointF point) {
    CRefPtr<CDrawer> own = getStateDrawer();
    auto* drawer = queryAs<CLoaderLanguagesDrawer>(own.get());
    CRefPtr<CFrame> frame = getFrame();
    if (!drawer || !frame) return false;
    const int32_t area = drawer->hitTest(point);
    // On kind 1 the area is recorded and input is captured, so the release (kind 2) comes here
    // wherever it lands. A press in no area is not taken.
    if (kind == 1) {
        m_PressedArea = area;
        if (area == CLoaderLanguagesDrawer::noArea) return false;
        frame->captureInput();
        drawer->onMouse(kind, point);
        return true;
    }
    // Only a release while capturing counts; any other kind returns false.
    if (kind != 2 || !frame->isCapturing()) return false;
    frame->releaseInput();
    // The selector steps on its arrows with the release.
    drawer->onMouse(kind, point);
    // A release in a different area from the press, or a press and release on the title, does
    // nothing beyond resetting the pressed area.
    if (area == m_PressedArea) {
        switch (area) {
            case CLoaderLanguagesDrawer::selectorArea:
                m_SelectedLanguage = drawer->selector().selectedValue();
                // The selector only applies the language; it is not stored until Next.
                language_select(m_SelectedLanguage);
                // Every text of the screen changes.
                request_full_redraw();
                break;
            case CLoaderLanguagesDrawer::quitArea: postCloseApp(); break;
            case CLoaderLanguagesDrawer::nextArea:
                m_SelectedLanguage = drawer->selector().selectedValue();
                language_select(m_SelectedLanguage);
                language_store(m_SelectedLanguage);
                postEvent(CRefPtr<CEvent>(new CNextDlgEvent()));
                break;
            default: break;
        }
    }
    m_PressedArea = -1;
    return true;
}

void CLoaderLanguagesDrawer::layout(const CRectF& r) {
    m_Title = {r.x, r.y, r.width, 0.09f * r.height};
    m_Quit = {r.x, r.y + 0.88f * r.height, 0.25f * r.width, 0.12f * r.height};
    m_Next = {r.x + 0.75f * r.width, m_Quit.y, 0.25f * r.width, 0.12f * r.height};
    // For a 400 by 500 page: the title is 45 high, Quit and Next are 100 wide at y 440, and the
    // selector is 280 wide at x 60, y (440 - 45) / 2 = 197.5, and 63 high.
    m_Selector = {r.x + 0.15f * r.width, r.y + (m_Quit.y - (m_Title.y + m_Title.height)) * 0.5f, 0.7f * r.width,
                  1.4f * m_Title.height};
    m_Languages.setRect(m_Selector);
    m_Languages.clearItems();
    CStrResMgr& texts = CStrResMgr::instance();
    for (int i = 0; i < texts.count(); ++i) m_Languages.addItem(texts.languageName(i), i);
    m_Languages.setSelection(m_Languages.items().empty() ? -1 : 0);
    m_Languages.selectValue(settings_page_main_settings().getLanguage());
    m_bLaidOut = true;
}

int32_t CLoaderLanguagesDrawer::hitTest(CPointF p) const {
    if (page_rect_contains(m_Selector, p)) return selectorArea;
    if (page_rect_contains(m_Title, p)) return titleArea;
    if (page_rect_contains(m_Quit, p)) return quitArea;
    if (page_rect_contains(m_Next, p)) return nextArea;
    return noArea;
}

bool CLoaderLanguagesDrawer::onMouse(int32_t kind, CPointF point) {
    m_PressedArea = -1;
    // The selector sees every event first. When it does not take one, the bar is repainted so that
    // a button shows or drops its pressed look.
    const bool taken = m_Languages.onMouse(kind, point);
    if (!taken) request_redraw(unionOf(m_Quit, m_Next));
    if (kind != 1) return taken;
    if (page_rect_contains(m_Next, point)) {
        m_PressedArea = nextArea;
        return true;
    }
    // A press on Quit is marked, but the return value stays the selector's answer.
    if (page_rect_contains(m_Quit, point)) m_PressedArea = quitArea;
    return taken;
}

void CLoaderLanguagesDrawer::drawBar(CGraphContext& gc) {
    const CRectF bar = unionOf(m_Quit, m_Next);
    const float thin = theme_line_width(false);
    gc.setLineWidth(thin);
    setStroke(gc, theme_frame_color(false));
    setFill(gc, theme_fill_color(false));
    gc.fillRect(bar);
    gc.beginPath();
    gc.moveTo(bar.x, bar.y + thin);
    gc.lineTo(bar.x + bar.width, bar.y + thin);
    gc.drawCurrentPath(kDrawStroke);
    // Buttons are inset by 1% of the bar's width, which is 4 units on a 400 wide bar.
    const float inset = 0.01f * bar.width;
    const struct {
        const CRectF& rect;
        int32_t area;
        const char* label;
    } buttons[] = {{m_Quit, quitArea, "T_ID_QUIT"}, {m_Next, nextArea, "T_ID_NEXT"}};
    for (const auto& b : buttons) {
        CRectF r = b.rect;
        CRectF::inflate(r, -inset, -inset);
        const bool pressed = m_PressedArea == b.area;
        gc.setLineWidth(theme_line_width(pressed));
        setStroke(gc, theme_frame_color(pressed));
        gc.beginPath();
        gc.addRoundedRect(r, 0.2f, 0.3f);
        gc.drawCurrentPath(kDrawStroke);
        ColorF text = theme_text_color(false);
        text.a = 1.0f;
        setFill(gc, text);
        const CString label = text_of_id(b.label);
        // The label starts at 55% of the button height, shrinks to fit the button's width, and is
        // centred with its baseline at 70% of the height.
        float size = 0.55f * r.height;
        const float width = fittedWidth(gc, label, size, r.width);
        gc.setTextPosition(r.x + (r.width - width) / 2, r.y + 0.7f * r.height);
        show_text(gc, label);
    }
}

void CLoaderLanguagesDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    if (!m_bLaidOut) layout(rect);
    // The whole surface is cleared and the clip is reset before the haze fills it.
    gc.clear();
    gc.resetClip();
    gc.setAntialias(true);
    setFill(gc, theme_haze_color());
    gc.fillRect(rect);
    setFill(gc, theme_fill_color(false));
    gc.fillRect(m_Title);

    const CString title = text_of_id("T_ID_FIRST_RUN") + " / " + text_of_id("T_ID_LANGUAGE");
    draw_text_box(m_Title, gc, title.c_str(), kAlignCentreY, false);

    drawBar(gc);

    setFill(gc, theme_text_color(false));
    const CString caption = text_of_id("T_ID_SELECT_LANGUAGE");
    float size = 0.45f * m_Selector.height;
    const float width = fittedWidth(gc, caption, size, m_Selector.width);
    gc.setTextPosition(m_Selector.x + (m_Selector.width - width) / 2,
                       m_Selector.y - 1.2f * m_Selector.height + 0.7f * m_Selector.height);
    show_text(gc, caption);

    m_Languages.draw(m_Selector, gc, false);
}

}  // namespace zozodi
