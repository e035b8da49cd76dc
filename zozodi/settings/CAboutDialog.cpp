#include "zozodi/settings/CAboutDialog.h"

#include "zozodi/base/FileSystem.h"
#include "zozodi/device/AboutTexts.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CTitlePath.h"
#include "zozodi/framework/GraphContextColor.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/framework/TextFitting.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/mapscreen/PauseGpsDispatch.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CAboutDialogRoot, CRootFrame, "zozodi.root.about")
ZOZODI_REGISTER_CLASS(CShowLicenseEvent, CEvent, "zozodi.event.about.showlicense")
ZOZODI_REGISTER_CLASS(CAboutFSM, CFrameFSM, "zozodi.fsm.aboutdlg")
ZOZODI_REGISTER_CLASS(CAboutMainState, CFrameState, "zozodi.frame.state.about.main")
ZOZODI_REGISTER_CLASS(CAboutLicenseState, CFrameState, "zozodi.frame.state.about.license")
ZOZODI_REGISTER_CLASS(CAboutMainDrawer, CDrawer, "zozodi.drawer.about.main")
ZOZODI_REGISTER_CLASS(CAboutLicenseDrawer, CDrawer, "zozodi.drawer.about.license")

namespace {

// Shrinks the text from `size` to `maximum` (never below 1.0) and leaves
// the context at the size chosen; the text's width there.
float shrunk(CGraphContext& gc, const CString& text, float& size, float maximum) {
    // shrink_font_to_width lowers `size` in place. A non-positive returned width is replaced by a
    // measurement at the final size.
    float width = shrink_font_to_width(gc, text, size, maximum, 1.0f);
    gc.setFontSize("Tahoma", size);
    if (width <= 0) width = text_width(gc, text);
    return width;
}

// Edges as the pages test them: left in, right out, top and bottom out.
bool hit(const CRectF& r, CPointF p) { return r.x <= p.x && p.x < r.x + r.width && r.y < p.y && p.y < r.y + r.height; }

// The two rectangles both pages share: title strip and bottom bar.
void pageStrips(const CRectF& r, CRectF& title, CRectF& bar) {
    // For example, with r.height 480 the title strip is 43.2 high at the top and the bar is 57.6
    // high, starting 422.4 below r.y.
    title = {r.x, r.y, r.width, 0.09f * r.height};
    bar = {r.x, r.y + r.height - 0.12f * r.height, r.width, 0.12f * r.height};
}

CString textOf(TextId id) { return text_id_string(id); }

}  // namespace

// The machine --------------------------------------------------------------

void CAboutFSM::getInitialState(CRefPtr<CFSMState>& state) {
    CRefPtr<CFSMState> main(new CAboutMainState());
    queryAs<CFrameState>(main.get())->setDrawer(CRefPtr<CDrawer>(new CAboutMainDrawer()));
    CRefPtr<CFSMState> license(new CAboutLicenseState());
    queryAs<CFrameState>(license.get())->setDrawer(CRefPtr<CDrawer>(new CAboutLicenseDrawer()));
    // Activation and deactivation keep the main page current, so its onReenter handles them.
    addTransition(main, &CActivateRootEvent::classInfo(), main);
    addTransition(main, &CDeactivateRootEvent::classInfo(), main);
    addTransition(main, &CShowLicenseEvent::classInfo(), license);
    // Deactivation on the licence page lands on main, whose enter() then does the main page's
    // leaving work.
    addTransition(license, &CDeactivateRootEvent::classInfo(), main);
    addTransition(license, &CSettingsBackEvent::classInfo(), main);
    state = main;
}

// The main page ------------------------------------------------------------

CAboutMainDrawer::CAboutMainDrawer() {
    make_text_id(m_Build, "T_ID_BUILD");
    make_text_id(m_BuildDate, "T_ID_BUILD_DATE");
}

CAboutMainDrawer::~CAboutMainDrawer() {
    release_text_id(m_Build);
    release_text_id(m_BuildDate);
}

CString CAboutMainDrawer::titleLine() const { return CString::fromBytes(aboutTitle()); }

CString CAboutMainDrawer::versionLine() const { return CString::fromBytes(" " + aboutVersion()); }

CString CAboutMainDrawer::buildLine() const {
    return textOf(m_Build) + " Linux " + textOf(m_BuildDate) + " " + CString::fromBytes(aboutBuildDate());
}

void CAboutMainDrawer::layOut(const CRectF& r) {
    // Layout is redone only on the first call or when the frame changes; the text file is reopened
    // each time.
    if (m_LaidOut && r == m_Frame) return;
    m_Frame = r;
    const float m = 0.02f * r.height;
    pageStrips(r, m_Title, m_BarRect);
    m_TitlePanel.setRect(m_Title);
    if (!m_LaidOut) {
        // Items are added only once, so a new frame size does not duplicate them. The tips item is
        // disabled and drawn blank.
        for (const char* id : {"T_ID_BACK", "T_ID_TO_MAP", "T_ID_TIPS", "T_ID_LICENSE"}) m_Bar.addItem(id);
        m_Bar.setItemEnabled(itemTips, false);
        m_Bar.setBlankWhenDisabled(true);
    }
    m_Bar.setRect(m_BarRect);
    const float titleBottom = m_Title.y + m_Title.height;
    m_Content = {r.x + m, titleBottom + m, r.width - 2 * m, m_BarRect.y - titleBottom - 2 * m};
    // The text view starts 36% of the way down the content, below the title and build lines drawn
    // in draw().
    const float textTop = m_Content.y + 0.36f * m_Content.height;
    const CRectF view{m_Content.x, textTop + m, m_Content.width, m_BarRect.y - textTop - 2 * m};
    CPath path = getAppDirectory();
    path.append("copyrights.txt");
    // Worked example with r.y 0 and height 480: m is 9.6, the content starts at 52.8 and is 360
    // high, textTop is 182.4, and the view is 220.8 high. 220.8 / 25.92 truncates to 8 lines; a
    // view too short for one line still asks for 1.
    const uint32_t lines = uint32_t(view.height / (0.6f * m_Title.height));
    // Without the file the view stays empty.
    m_TextLoaded = m_Text.open(view, path, lines > 0 ? lines : 1);
    m_LaidOut = true;
}

void CAboutMainDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    const CRectF clip = gc.getClipRect();
    gc.setAntialias(true);
    layOut(rect);
    m_TitlePanel.draw(gc);
    m_Bar.draw(gc);
    // The title panel and bar are always drawn; the text block is skipped when the clip misses the
    // content.
    if (!CRectF::intersects(clip, m_Content)) return;
    setFill(gc, theme_text_color(false));
    const float y1 = m_Content.y + 0.15f * m_Content.height;
    const float th = m_Title.height;

    const CString title = titleLine();
    float size = 0.9f * th;
    // The title may use the content width minus ten times its starting size; if that is not
    // positive, it may use the full width.
    float room = m_Content.width - 10 * (0.9f * th);
    if (room <= 0) room = m_Content.width;
    const float w1 = shrunk(gc, title, size, room);
    gc.setTextPosition(m_Content.x + (m_Content.width - w1) / 2, y1);
    show_text(gc, title);

    // The version right after the title, smaller, on the same baseline.
    const CString version = versionLine();
    size = 0.45f * th;
    // Within what is left right of the title, so that it stays on the page.
    shrunk(gc, version, size, (m_Content.width - w1) / 2);
    gc.setTextPosition(m_Content.x + (m_Content.width + w1) / 2, y1);
    show_text(gc, version);

    const CString build = buildLine();
    // `size` still holds the version's final size, so the build line starts there and can only
    // shrink to fit the content width.
    const float w3 = shrunk(gc, build, size, m_Content.width);
    gc.setTextPosition(m_Content.x + (m_Content.width - w3) / 2, y1 + 0.77f * th);
    show_text(gc, build);

    if (m_TextLoaded) m_Text.draw(gc);
}

CAboutMainDrawer* CAboutMainState::page() const {
    CRefPtr<CDrawer> drawer = getStateDrawer();
    return queryAs<CAboutMainDrawer>(drawer.get());
}

void CAboutMainState::leaving() {
    post_pause_dispatch_gps_pos(false);
    pop_screen_title();
    // Scrolling back makes the next visit start at the top of the text.
    if (CAboutMainDrawer* drawer = page()) drawer->text().scrollToTop();
}

void CAboutMainState::onReenter(CRefPtr<CEvent>& event) {
    if (queryAs<CActivateRootEvent>(event.get())) {
        // Activation posts true and pushes the title; leaving() posts false and pops it, keeping
        // the title stack balanced.
        post_pause_dispatch_gps_pos(true);
        push_screen_title("T_ID_ABOUT");
    } else if (queryAs<CDeactivateRootEvent>(event.get())) {
        leaving();
    }
}

// The licence state's leave() has already popped its own title, so leaving() here pops the main
// page's title.
void CAboutMainState::enter(CRefPtr<CEvent>& event) {
    // Left from the licence page: the dialog goes as from this one.
    if (queryAs<CDeactivateRootEvent>(event.get())) leaving();
}

bool CAboutMainState::onMouse(int32_t kind, CPointF point) {
    CAboutMainDrawer* drawer = page();
    CRefPtr<CFrame> frame = getFrame();
    if (!drawer || !frame) return false;
    // Areas are tested in the order content, title, bar; -1 means none of them.
    int area = -1;
    if (hit(drawer->content(), point))
        area = 0;
    else if (hit(drawer->titleRect(), point))
        area = 1;
    else if (hit(drawer->barRect(), point))
        area = 2;
    if (kind == 1) {
        frame->captureInput();
        // A press highlights the bar item under the point, or passes the press to the text view
        // when it falls in the content.
        if (area == 2) drawer->bar().setPressed(drawer->bar().hitTest(point), true);
        if (area == 0) drawer->text().onMouse(1, point);
        return true;
    }
    // A release counts only if this frame captured the press; anything else is declined.
    if (kind != 2 || !frame->isCapturing()) return false;
    frame->releaseInput();
    // An action needs the release itself over a bar item; the pressed look is cleared in every
    // case.
    const int item = area == 2 ? drawer->bar().hitTest(point) : -1;
    drawer->bar().setPressed(-1, true);
    // The disabled tips item has no case and falls to default.
    switch (item) {
        case CAboutMainDrawer::itemBack: postLeaveRoot(CRefPtr<CEvent>()); break;
        case CAboutMainDrawer::itemToMap: postUnwindRoot(CRefPtr<CEvent>()); break;
        case CAboutMainDrawer::itemLicense: postEvent(CRefPtr<CEvent>(new CShowLicenseEvent())); break;
        default: break;
    }
    if (area == 0) drawer->text().onMouse(2, point);
    return true;
}

// The licence page -----------------------------------------------------------

CAboutLicenseDrawer::CAboutLicenseDrawer() { make_text_id(m_Missing, "T_ID_LICENSE_MISSING"); }

CAboutLicenseDrawer::~CAboutLicenseDrawer() { release_text_id(m_Missing); }

void CAboutLicenseDrawer::layOut(const CRectF& r) {
    if (m_LaidOut && r == m_Frame) return;
    m_Frame = r;
    const float m = 0.02f * r.height;
    pageStrips(r, m_Title, m_BarRect);
    m_TitlePanel.setRect(m_Title);
    if (!m_LaidOut) {
        m_Bar.addItem("T_ID_BACK");
        m_Bar.addItem("T_ID_TO_MAP");
    }
    m_Bar.setRect(m_BarRect);
    const CRectF view{r.x + m, m_Title.y + m_Title.height + m, r.width - 2 * m,
                      r.height - m_BarRect.height - m_Title.height - 2 * m};
    CPath path("license.txt");
    path.makeAbsolute();
    // Lines per view come from 45% of the bar's height, with a minimum of 1; a failed open marks
    // the file as missing.
    const uint32_t lines = uint32_t(view.height / (0.45f * m_BarRect.height));
    m_FileMissing = !m_Text.open(view, path, lines > 0 ? lines : 1);
    m_LaidOut = true;
}

void CAboutLicenseDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    gc.setAntialias(true);
    layOut(rect);
    // The missing-file message starts at 8% of the height and is fitted into 95% of the width. It
    // is centred horizontally, with its baseline at mid-height.
    if (m_FileMissing) {
        const CString line = text_id_string(m_Missing);
        float size = 0.08f * rect.height;
        float width = fit_font_size_to_width(gc, line, size, 0.95f * rect.width, 1.0f);
        gc.setFontSize("Tahoma", size);
        if (width <= 0) width = text_width(gc, line);
        setFill(gc, theme_text_color(false));
        gc.setTextPosition(rect.x + (rect.width - width) / 2, rect.y + rect.height / 2);
        show_text(gc, line);
    } else {
        m_Text.draw(gc);
    }
    // The bar and title are painted after the text, so they cover any of it that reaches their
    // strips.
    m_Bar.draw(gc);
    m_TitlePanel.draw(gc);
}

CAboutLicenseDrawer* CAboutLicenseState::page() const {
    CRefPtr<CDrawer> drawer = getStateDrawer();
    return queryAs<CAboutLicenseDrawer>(drawer.get());
}

void CAboutLicenseState::enter(CRefPtr<CEvent>& event) {
    // Only the licence event pushes the title and scrolls to the top, while leave() pops the title
    // on every exit.
    if (!queryAs<CShowLicenseEvent>(event.get())) return;
    push_screen_title("T_ID_LICENSE");
    if (CAboutLicenseDrawer* drawer = page()) drawer->text().scrollToTop();
}

void CAboutLicenseState::leave(CRefPtr<CEvent>&) { pop_screen_title(); }

bool CAboutLicenseState::onMouse(int32_t kind, CPointF point) {
    CAboutLicenseDrawer* drawer = page();
    CRefPtr<CFrame> frame = getFrame();
    if (!drawer || !frame) return false;
    const bool onBar = hit(drawer->barRect(), point);
    if (kind == 1) {
        frame->captureInput();
        // A press on the bar presses its item. A press elsewhere goes to the text only when the
        // file loaded and the point is off the title.
        if (onBar)
            drawer->bar().setPressed(drawer->bar().hitTest(point), true);
        else if (!hit(drawer->titleRect(), point) && !drawer->fileMissing())
            drawer->text().onMouse(1, point);
        return true;
    }
    if (kind != 2 || !frame->isCapturing()) return false;
    frame->releaseInput();
    const int item = onBar ? drawer->bar().hitTest(point) : -1;
    drawer->bar().setPressed(-1, true);
    // Back posts CSettingsBackEvent, which the machine turns into a return to the main page.
    if (item == CAboutLicenseDrawer::itemBack)
        postEvent(CRefPtr<CEvent>(new CSettingsBackEvent()));
    else if (item == CAboutLicenseDrawer::itemToMap)
        postUnwindRoot(CRefPtr<CEvent>());
    else if (!onBar && !hit(drawer->titleRect(), point) && !drawer->fileMissing())
        drawer->text().onMouse(2, point);
    return true;
}

}  // namespace zozodi
