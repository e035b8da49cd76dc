/*
 * Asks whether to quit, then closes the application. The machine starts in the question state with
 * a CQuitQuestionDrawer; releasing on Yes posts quit_event, which moves to the closing state with
 * a CLoaderDrawer, and entering that state calls postCloseApp. Releasing on No leaves the root,
 * and deactivation from either state returns to the question. CQuitProgressDrawer paints a
 * full-screen quitting message.
 */
#include "zozodi/settings/CQuitDialog.h"

#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/GraphContextColor.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/framework/TextFitting.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/settings/CLoaderDrawer.h"
#include "zozodi/settings/SettingsEvents.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CQuitFSM, CFrameFSM, "zozodi.fsm.quit")
ZOZODI_REGISTER_CLASS(CQuitQuestionState, CFrameState, "zozodi.frame.state.quite.question")
ZOZODI_REGISTER_CLASS(CQuitMainState, CFrameState, "zozodi.frame.state.quite.main")
ZOZODI_REGISTER_CLASS(CQuitQuestionDrawer, CDrawer, "zozodi.drawer.quit_question")
ZOZODI_REGISTER_CLASS(CQuitProgressDrawer, CDrawer, "zozodi.drawer.quit_progress")

namespace {

// Fits the text from `size` down into `maximum` (never below 1.0) and
// answers its width at the size the context is left at.
float fitted(CGraphContext& gc, const CString& text, float& size, float maximum) {
    // A positive width from fit_font_size_to_width is used as is; otherwise the context is set to
    // the size and the text measured.
    const float width = fit_font_size_to_width(gc, text, size, maximum, 1.0f);
    if (width > 0) return width;
    gc.setFontSize("Tahoma", size);
    return gc.getTextWidth(text.c_str(), text.byteSize() - 1);
}

// Edges inclusive, as the buttons are drawn.
bool inside(const CRectF& r, CPointF p) {
    return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}

}  // namespace

void CQuitFSM::getInitialState(CRefPtr<CFSMState>& state) {
    CRefPtr<CFSMState> question(new CQuitQuestionState());
    queryAs<CQuitQuestionState>(question.get())->setDrawer(CRefPtr<CDrawer>(new CQuitQuestionDrawer()));
    CRefPtr<CFSMState> closing(new CQuitMainState());
    queryAs<CQuitMainState>(closing.get())->setDrawer(CRefPtr<CDrawer>(new CLoaderDrawer()));
    // Activation and deactivation keep the question current, so the dialog opens on it each time.
    addTransition(question, &CActivateRootEvent::classInfo(), question);
    addTransition(question, &CDeactivateRootEvent::classInfo(), question);
    addTransition(question, &CQuitEvent::classInfo(), closing);
    addTransition(closing, &CDeactivateRootEvent::classInfo(), question);
    state = question;
}

bool CQuitQuestionState::onMouse(int32_t kind, CPointF point) {
    CRefPtr<CDrawer> own = getStateDrawer();
    auto* drawer = queryAs<CQuitQuestionDrawer>(own.get());
    CRefPtr<CFrame> frame = getFrame();
    if (!drawer || !frame) return false;
    if (kind == 1) {
        // The press takes the capture wherever it lands, so the release comes back here; only a
        // press on a button highlights it.
        frame->captureInput();
        if (inside(drawer->yesButton(), point)) {
            drawer->setPressed(CQuitQuestionDrawer::yes);
            request_full_redraw();
        } else if (inside(drawer->noButton(), point)) {
            drawer->setPressed(CQuitQuestionDrawer::no);
            request_full_redraw();
        }
        return true;
    }
    if (kind != 2 || !frame->isCapturing()) return false;
    frame->releaseInput();
    drawer->setPressed(CQuitQuestionDrawer::none);
    request_full_redraw();
    // Where the stylus is lifted decides, not where it went down.
    if (inside(drawer->yesButton(), point))
        postEvent(quit_event());
    else if (inside(drawer->noButton(), point))
        postLeaveRoot(CRefPtr<CEvent>());
    // A release off both buttons only clears the highlight.
    return true;
}

// Entering the closing state closes the application at once.
void CQuitMainState::enter(CRefPtr<CEvent>&) { postCloseApp(); }

CQuitQuestionDrawer::CQuitQuestionDrawer() {
    make_text_id(m_Question, "T_ID_QUIT");
    make_text_id(m_YesLabel, "T_ID_YES");
    make_text_id(m_NoLabel, "T_ID_NO");
}

CQuitQuestionDrawer::~CQuitQuestionDrawer() {
    release_text_id(m_Question);
    release_text_id(m_YesLabel);
    release_text_id(m_NoLabel);
}

void CQuitQuestionDrawer::draw(const CRectF& r, CGraphContext& gc) {
    gc.setAntialias(true);
    gc.setLineWidth(theme_line_width(false));
    setStroke(gc, theme_frame_color(false));
    setFill(gc, theme_fill_color(false));
    // The box is half the rect in each direction, centred.
    const CRectF box{r.x + 0.25f * r.width, r.y + 0.25f * r.height, 0.5f * r.width, 0.5f * r.height};
    gc.beginPath();
    gc.addRoundedRect(box, 0.09f, 0.4f);
    gc.drawCurrentPath(kDrawFillStroke);

    setFill(gc, theme_text_color(false));
    // fs passes by reference through each fitted call, so a size the question had to shrink to
    // also caps the labels, and the No label may shrink further.
    float fs = 0.125f * box.height;
    const CString question = text_id_string(m_Question) + "?";
    const float questionWidth = fitted(gc, question, fs, 0.7f * box.width);
    gc.setTextPosition(box.x + (box.width - questionWidth) / 2, box.y + box.height / 3);
    show_text(gc, question);

    // The buttons' height follows the size the Yes label could take.
    const CString yesText = text_id_string(m_YesLabel);
    const float yesWidth = fitted(gc, yesText, fs, 0.3f * box.width);
    // Buttons are 5/14 of the box wide, 1/14 in from its left, 2 × fs high: for a 400 × 300 box
    // with fs unshrunk at 37.5, Yes is 142.9 × 75 with its top 187.5 below the box top; No sits
    // half a box width further right.
    m_Yes = {box.x + box.width / 14, box.y + 0.75f * box.height - fs, 0.5f * box.width - box.width / 7, 2 * fs};
    m_No = m_Yes;
    m_No.x += 0.5f * box.width;

    const auto button = [&](const CRectF& rect, bool pressed) {
        gc.setLineWidth(theme_line_width(pressed));
        setStroke(gc, theme_frame_color(pressed));
        setFill(gc, theme_fill_color(pressed));
        gc.beginPath();
        gc.addRoundedRect(rect, 0.2f, 0.3f);
        gc.drawCurrentPath(kDrawFillStroke);
        setFill(gc, theme_text_color(pressed));
    };
    button(m_Yes, m_Pressed == yes);
    gc.setFontSize("Tahoma", fs);
    // With the rect at x = 0 the Yes button's centre is at 0.375 of its width, and the label is
    // centred there; No is centred the same way at 0.625.
    gc.setTextPosition((0.75f * r.width - yesWidth) / 2, m_Yes.y + 1.3f * fs);
    show_text(gc, yesText);

    const CString noText = text_id_string(m_NoLabel);
    const float noWidth = fitted(gc, noText, fs, 0.3f * box.width);
    button(m_No, m_Pressed == no);
    gc.setFontSize("Tahoma", fs);
    gc.setTextPosition(0.625f * r.width - noWidth / 2, m_No.y + 1.3f * fs);
    show_text(gc, noText);
}

CQuitProgressDrawer::CQuitProgressDrawer() { make_text_id(m_Text, "T_ID_QUITING_APPLICATION"); }

CQuitProgressDrawer::~CQuitProgressDrawer() { release_text_id(m_Text); }

void CQuitProgressDrawer::draw(const CRectF& r, CGraphContext& gc) {
    gc.setAntialias(true);
    setFill(gc, theme_background_color());
    gc.beginPath();
    gc.addRect(r);
    gc.drawCurrentPath(kDrawFill);
    // The message starts at a tenth of the height, shrinks to fit 70% of the width, and is centred
    // with its baseline 3/7 down.
    float fs = 0.1f * r.height;
    const CString text = text_id_string(m_Text);
    setFill(gc, theme_text_color(false));
    const float width = fitted(gc, text, fs, 0.7f * r.width);
    gc.setTextPosition((r.width - width) / 2, r.y + r.height * 3 / 7);
    show_text(gc, text);
}

}  // namespace zozodi
