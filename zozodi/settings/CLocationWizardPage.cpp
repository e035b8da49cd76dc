/*
 * Implements the wizard's position-source page. The drawer lays out a title bar, a bottom bar and
 * two buttons on every draw, and the state handles entry, the embedded provider frame and button
 * presses. On entry the state either hands the next-dialog event straight to its machine or embeds
 * the provider frame between the bars; leave deactivates and removes that child again. A press is
 * kept both in the state's m_Pressed and in the drawer's public pressed field, which draw reads to
 * paint the button down. A release acts only when it falls on the same button as the press.
 */
#include "zozodi/settings/CLocationWizardPage.h"

#include "platform/log.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CFrame.h"
#include "zozodi/framework/GraphContextColor.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/framework/TextBoxes.h"
#include "zozodi/framework/TextFitting.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/location/CLocationManager.h"
#include "zozodi/location/CLocationProvider.h"
#include "zozodi/locationscreens/LocationProviderEvents.h"
#include "zozodi/settings/WizardPageLinks.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CLocationWizardState, CFrameState, "zozodi.state.frame.wzd.locationmanager")
ZOZODI_REGISTER_CLASS(CLocationWizardDrawer, CDrawer, "zozodi.drawer.wzd.locationmanager")

namespace {

// Half-open test: a point on the right or bottom edge counts as outside, so rectangles that touch
// never both claim it.
bool contains(const CRectF& r, CPointF p) {
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

CLocationManager& manager() { return CLocationManager::instance(); }

}  // namespace

// The three label ids are made once per drawer and released in the destructor, while paintButton
// reads them on every draw.
CLocationWizardDrawer::CLocationWizardDrawer() {
    make_text_id(m_Skip, "T_ID_SKIP");
    make_text_id(m_Next, "T_ID_NEXT");
    make_text_id(m_Providers, "T_ID_PROVIDERS");
}

CLocationWizardDrawer::~CLocationWizardDrawer() {
    release_text_id(m_Skip);
    release_text_id(m_Next);
    release_text_id(m_Providers);
}

// All sizes are fractions of r. For a 1000×600 rect the margin is 10 and the title bar is 54 high.
// The bottom bar starts 528 down and is 72 high. The left button sits at (10, 538) from the corner
// and is 230×52.
void CLocationWizardDrawer::layout(const CRectF& r) {
    m_Margin = 0.01f * r.width;
    const float e = m_Margin;
    m_TitleBar = {r.x, r.y, r.width, 0.09f * r.height};
    m_BottomBar = {r.x, r.y + r.height - 0.12f * r.height, r.width, 0.12f * r.height};
    m_LeftButton = {m_BottomBar.x + e, m_BottomBar.y + e, 0.25f * r.width - 2 * e, m_BottomBar.height - 2 * e};
}

// Mirrors the left button against the bar's right edge with the same margin; in the 1000-wide
// example x = 1000 − 230 − 10 = 760 from r.x. It reads the rectangles that layout last set.
CRectF CLocationWizardDrawer::rightButton() const {
    return {m_BottomBar.x + m_BottomBar.width - m_LeftButton.width - m_Margin, m_LeftButton.y, m_LeftButton.width,
            m_LeftButton.height};
}

int32_t CLocationWizardDrawer::hitTest(CPointF p) const {
    // The bar test comes first, so the buttons are only looked at for points inside the bottom
    // bar.
    if (!contains(m_BottomBar, p)) return none;
    if (contains(m_LeftButton, p)) return left;
    if (contains(rightButton(), p)) return right;
    return none;
}

// The frame takes the pressed line and colour when down; the label always uses the unpressed text
// colour at full opacity.
void CLocationWizardDrawer::paintButton(CGraphContext& gc, const CRectF& box, bool down, TextId label) {
    gc.setLineWidth(theme_line_width(down));
    setStroke(gc, theme_frame_color(down));
    gc.beginPath();
    gc.addRoundedRect(box, 0.2f, 0.3f);
    gc.drawCurrentPath(kDrawStroke);
    const CString text = text_id_string(label);
    float size = 0.55f * box.height;
    // The size may shrink to fit box.width, and the width returned centres the label. A
    // non-positive width falls back to measuring the text.
    float width = shrink_font_to_width(gc, text, size, box.width, 1.0f);
    gc.setFontSize("Tahoma", size);
    if (!(width > 0)) width = gc.getTextWidth(text.c_str(), text.byteSize() - 1);
    ColorF colour = theme_text_color(false);
    colour.a = 1.0f;
    setFill(gc, colour);
    gc.setTextPosition(box.x + (box.width - width) / 2, box.y + 0.7f * box.height);
    show_text(gc, text);
}

// layout(r) runs before any rectangle is used, so every draw follows the current size.
void CLocationWizardDrawer::draw(const CRectF& r, CGraphContext& gc) {
    setFill(gc, theme_fill_color(false));
    gc.fillRect(r);
    gc.setAntialias(true);
    layout(r);
    const bool running = manager().isRunning();
    const float thin = theme_line_width(false);
    // The title bar, with the T_ID_FIRST_RUN and T_ID_GPS strings joined by " / ", is painted only
    // while the manager isn't running.
    if (!running) {
        gc.setLineWidth(thin);
        setStroke(gc, theme_frame_color(false));
        setFill(gc, theme_fill_color(false));
        gc.fillRect(m_TitleBar);
        gc.beginPath();
        gc.moveTo(m_TitleBar.x, m_TitleBar.y + m_TitleBar.height - thin);
        gc.lineTo(m_TitleBar.x + m_TitleBar.width, m_TitleBar.y + m_TitleBar.height - thin);
        gc.drawCurrentPath(kDrawStroke);
        TextId first = nullptr;
        TextId gps = nullptr;
        make_text_id(first, "T_ID_FIRST_RUN");
        make_text_id(gps, "T_ID_GPS");
        const CString caption = text_id_string(first) + CString(" / ") + text_id_string(gps);
        release_text_id(first);
        release_text_id(gps);
        draw_text_box(m_TitleBar, gc, caption.c_str(), 33, false);
    }
    gc.setLineWidth(thin);
    setStroke(gc, theme_frame_color(false));
    setFill(gc, theme_fill_color(false));
    gc.fillRect(m_BottomBar);
    gc.beginPath();
    gc.moveTo(m_BottomBar.x, m_BottomBar.y + thin);
    gc.lineTo(m_BottomBar.x + m_BottomBar.width, m_BottomBar.y + thin);
    gc.drawCurrentPath(kDrawStroke);
    paintButton(gc, m_LeftButton, pressed == left, m_Skip);
    // The right button reads Next while running and Providers when a provider is chosen, and is
    // not painted otherwise. hitTest still reports right for its rectangle, and release then
    // returns without acting because there is no provider.
    if (running)
        paintButton(gc, rightButton(), pressed == right, m_Next);
    else if (manager().getProvider())
        paintButton(gc, rightButton(), pressed == right, m_Providers);
}

CLocationWizardDrawer* CLocationWizardState::pageDrawer() const {
    return queryAs<CLocationWizardDrawer>(getStateDrawer().get());
}

void CLocationWizardState::passOn() {
    CRefPtr<CEvent> next(new CNextDlgEvent());
    // Without an owning machine the event is dropped.
    if (CFrameFSM* machine = owner()) machine->handle(next);
}

// Both press fields are cleared first so that no pressed look is left from an earlier visit.
void CLocationWizardState::enter(CRefPtr<CEvent>&) {
    m_Pressed = CLocationWizardDrawer::none;
    if (CLocationWizardDrawer* d = pageDrawer()) d->pressed = CLocationWizardDrawer::none;
    CLocationManager& locations = manager();
    if (locations.isRunning()) {
        platform::log_printf("CLocationWizardState: a position source runs, on");
        passOn();
        return;
    }
    CRefPtr<CLocationProvider> provider = locations.getProvider();
    // Only a provider without a settings machine is started here. One with a settings machine, or
    // one whose start fails, leaves the page up with the provider frame embedded.
    if (provider && !provider->getSettingsFSM() && locations.start()) {
        platform::log_printf("CLocationWizardState: the chosen position source started, on");
        passOn();
        return;
    }
    embedProviderFrame();
}

// The child fills the band between the bars, from 0.09 of the height down to the bottom bar's top
// at 0.88; for a height of 600 it starts 54 down and is 474 high. It is activated like a root.
// With no page, factory or child, the page stays without it.
void CLocationWizardState::embedProviderFrame() {
    CRefPtr<CFrame> page = getFrame();
    CRefPtr<CFrame> (*factory)(const CRectF&) = wizard_page_links().providerFrame;
    if (!page || !factory) return;
    const CRectF r = page->getRect();
    CRefPtr<CFrame> child = factory({r.x, r.y + 0.09f * r.height, r.width, r.height - 0.21f * r.height});
    if (!child) return;
    page->addChild(child);
    if (CRefPtr<CFrameFSM> machine = child->getFSM()) {
        CRefPtr<CEvent> activate = activate_root_event();
        machine->handle(activate);
    }
}

// Deactivates the first child's machine before removing the child, undoing the activation done in
// embedProviderFrame.
void CLocationWizardState::leave(CRefPtr<CEvent>&) {
    CRefPtr<CFrame> page = getFrame();
    if (!page) return;
    if (CRefPtr<CFrame> child = page->firstChild()) {
        if (CRefPtr<CFrameFSM> machine = child->getFSM()) {
            CRefPtr<CEvent> deactivate = deactivate_root_event();
            machine->handle(deactivate);
        }
        page->removeChild(child);
    }
}

void CLocationWizardState::release(int32_t button) {
    // Skip posts next-dialog through the queue whatever the manager's state; the right button does
    // so only while the manager runs.
    if (button == CLocationWizardDrawer::left) {
        postEvent(CRefPtr<CEvent>(new CNextDlgEvent()));
        return;
    }
    if (button != CLocationWizardDrawer::right) return;
    CLocationManager& locations = manager();
    if (locations.isRunning()) {
        postEvent(CRefPtr<CEvent>(new CNextDlgEvent()));
        return;
    }
    CRefPtr<CLocationProvider> provider = locations.getProvider();
    if (!provider) return;
    // Forget the provider that does not start; the embedded page goes back
    // to its list when the uninstall reaches it on the root's queue. The
    // event names the provider: the page remembers it and selects and
    // starts it again when the user leaves without choosing another (Skip).
    locations.deactivate();
    postEvent(CRefPtr<CEvent>(new CLPUninstallEvent(provider)));
}

// Kind 1 is a press, 2 a release, and 3 is only consumed while capturing. A press outside both
// buttons is not consumed and starts no capture.
bool CLocationWizardState::onMouse(int32_t type, CPointF point) {
    CLocationWizardDrawer* d = pageDrawer();
    CRefPtr<CFrame> frame = getFrame();
    if (!d || !frame) return false;
    if (type == 1) {
        const int32_t rc = d->hitTest(point);
        if (rc == CLocationWizardDrawer::none) return false;
        frame->captureInput();
        m_Pressed = rc;
        d->pressed = rc;
        // Only the bottom bar is redrawn, because the pressed look lives there.
        request_redraw(d->bottomBar());
        return true;
    }
    if (!frame->isCapturing()) return false;
    if (type == 2) {
        const int32_t rc = d->hitTest(point);
        // m_Pressed is copied before it is cleared, so the comparison uses the button of the
        // press; releasing anywhere else only restores the look.
        const int32_t pressed = m_Pressed;
        frame->releaseInput();
        m_Pressed = CLocationWizardDrawer::none;
        d->pressed = CLocationWizardDrawer::none;
        request_redraw(d->bottomBar());
        if (rc == pressed) release(rc);
        return true;
    }
    return type == 3;
}

}  // namespace zozodi
