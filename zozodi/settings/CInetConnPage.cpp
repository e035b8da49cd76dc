/*
 * Lets the user pick an internet connection kind and, for GPRS, a cell operator, and in the wizard
 * connect, cancel or disconnect before moving on. The state keeps the choice and the connection
 * state and copies them into the drawer through showState; the drawer recomputes its areas on
 * every draw and answers hitTest from them. A connect posts an apply event back to the page, which
 * stores the choice and dials on a detached worker thread; the result returns through the main
 * thread's queue and reaches the page only if the shared mailbox still points at it and its serial
 * still matches. Cancelling, disconnecting, destroying the page or receiving a result each move
 * the serial or clear the pointer, so late answers are dropped.
 */
#include "zozodi/settings/CInetConnPage.h"

#include "navcore/global_object.h"
#include "platform/log.h"
#include "zozodi/base/CThread.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CBaseApp.h"
#include "zozodi/framework/CFrame.h"
#include "zozodi/framework/GraphContextColor.h"
#include "zozodi/settings/CLoaderCEFSM.h"
#include "zozodi/settings/CLoaderFSM.h"
#include "zozodi/framework/MainSettings.h"
#include "zozodi/framework/MainThreadCall.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/TextBoxes.h"
#include "zozodi/framework/TextFitting.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/online/CMainConnectionManager.h"
#include "zozodi/online/IProvider.h"
#include "zozodi/settings/SettingsEvents.h"
#include "zozodi/settings/SettingsPageSources.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CInetConnState, CFrameState, "zozodi.state.frame.wzd.inetconn")
ZOZODI_REGISTER_CLASS(CInetConnDrawer, CDrawer, "zozodi.drawer.wzd.inetconn")

namespace {

// A text-id handle of the status line, made before main with its page's
// file and released at exit.
struct StatusText {
    // The handle is bound to its text id once and released by the destructor; copying is deleted
    // so it is released only once.
    explicit StatusText(const char* id) { make_text_id(handle, id); }
    ~StatusText() { release_text_id(handle); }
    StatusText(const StatusText&) = delete;
    StatusText& operator=(const StatusText&) = delete;
    TextId handle = nullptr;
};

// The three handles are made on the first call and shared by every later call.
TextId statusText(int32_t state) {
    static navcore::Global_object<StatusText> select("text-id.T_ID_CONNECTION_SELECT", "T_ID_CONNECTION_SELECT");
    static navcore::Global_object<StatusText> done("text-id.T_ID_CONNECTION_DONE", "T_ID_CONNECTION_DONE");
    static navcore::Global_object<StatusText> connecting("text-id.T_ID_CONNECTING", "T_ID_CONNECTING");
    switch (state) {
        // Any state other than connected or connecting shows the selection prompt.
        case CInetConnState::connected: return done->handle;
        case CInetConnState::connecting: return connecting->handle;
        default: return select->handle;
    }
}

// Calling once during static initialization makes all three handles before main.
[[maybe_unused]] const bool s_statusTextsMade = (statusText(0), true);

// The button's label follows the state: connect while idle, cancel while dialling, disconnect once
// connected.
const char* connectButtonText(int32_t state) {
    switch (state) {
        case CInetConnState::connected: return "T_ID_GPS_DISCONNECT";
        case CInetConnState::connecting: return "T_ID_CANCEL";
        default: return "T_ID_GPS_CONNECT";
    }
}

// Edges included.
bool contains(const CRectF& r, CPointF p) {
    return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}

// Work on a thread of its own that deletes itself; nothing waits for it
// (the program waits for such threads before its static objects go).
class CDetachedWork : public CRunnable {
public:
    // The work is moved in and runs once on the new thread.
    explicit CDetachedWork(std::function<void()> work) : m_Work(std::move(work)) {}
    int run() override {
        m_Work();
        return 0;
    }

private:
    std::function<void()> m_Work;
};

bool runDetached(const char* name, std::function<void()> work) {
    // Only whether the thread could be created is reported; the work's own outcome has to travel
    // by other means.
    return CThread::create(new CDetachedWork(std::move(work)), CString(name), true, 0, 0) != nullptr;
}

// Indexed by connection kind 0 to 3, in the order connectionTypeName uses.
constexpr const char* kKindLabels[] = {"T_ID_NO", "T_ID_INET_GPRS", "T_ID_INET_BLUETOOTH", "T_ID_INET_SYSTEM"};

}  // namespace

// ---------------------------------------------------------------- drawer

CInetConnDrawer::CInetConnDrawer() {
    // Made here and released in the destructor, so both handles live exactly as long as the
    // drawer.
    make_text_id(m_TypeText, "T_ID_CONNECTION_TYPE");
    make_text_id(m_OperatorText, "T_ID_CELL_OPERATOR");
}

CInetConnDrawer::~CInetConnDrawer() {
    release_text_id(m_TypeText);
    release_text_id(m_OperatorText);
}

// The left button mirrored to the bar's right end with a 1% margin: a bar 100 wide at x 0 and a
// button 23 wide give x 76.
CRectF CInetConnDrawer::nextButtonRect() const {
    CRectF r = m_LeftButton;
    r.x = m_Bar.x + m_Bar.width - r.width - 0.01f * m_Bar.width;
    return r;
}

// In the wizard, Next appears once connected, or at once when kind 0, no connection, is chosen.
bool CInetConnDrawer::nextShown() const { return wizardMode && (m_bConnected || m_Kinds.selection() == 0); }

int32_t CInetConnDrawer::hitTest(CPointF p) const {
    // The connect button is tried first; it needs a kind other than 0 but not wizard mode, which
    // release checks instead.
    if (m_Kinds.selection() != 0 && contains(m_ConnectButton, p)) return Connect;
    // The selector area counts only while not connected, matching when the selectors take input.
    if (!m_bConnected && contains(m_Options, p)) return Options;
    if (contains(m_Bar, p)) {
        if (contains(m_LeftButton, p)) return LeftButton;
        if (contains(nextButtonRect(), p)) return Next;
        return noArea;
    }
    return noArea;
}

void CInetConnDrawer::paintBarButton(CGraphContext& gc, const CRectF& box, bool pressed, const char* label) {
    gc.setLineWidth(theme_line_width(pressed));
    setStroke(gc, theme_frame_color(pressed));
    gc.beginPath();
    gc.addRoundedRect(box, 0.2f, 0.3f);
    gc.drawCurrentPath(kDrawStroke);
    const CString text = text_of_id(label);
    float size = 0.55f * box.height;
    float width = shrink_font_to_width(gc, text, size, box.width, 1.0f);
    gc.setFontSize("Tahoma", size);
    if (!(width > 0)) width = gc.getTextWidth(text.c_str(), text.byteSize() - 1);
    ColorF colour = theme_text_color(false);
    // The theme's text colour is made fully opaque for button labels.
    colour.a = 1.0f;
    setFill(gc, colour);
    gc.setTextPosition(box.x + (box.width - width) / 2, box.y + 0.7f * box.height);
    show_text(gc, text);
}

void CInetConnDrawer::drawToolbar(CGraphContext& gc) {
    const float thin = theme_line_width(false);
    gc.setLineWidth(thin);
    setStroke(gc, theme_frame_color(false));
    setFill(gc, theme_fill_color(false));
    gc.fillRect(m_Bar);
    gc.beginPath();
    gc.moveTo(m_Bar.x, m_Bar.y + thin);
    gc.lineTo(m_Bar.x + m_Bar.width, m_Bar.y + thin);
    gc.drawCurrentPath(kDrawStroke);
    // While disabled the bar is drawn empty, so neither button can be seen during a dial.
    if (!barEnabled) return;
    // The left button skips the step in the wizard and goes back in the settings.
    paintBarButton(gc, m_LeftButton, barPressedArea == LeftButton, wizardMode ? "T_ID_SKIP" : "T_ID_BACK");
    if (nextShown()) paintBarButton(gc, nextButtonRect(), barPressedArea == Next, "T_ID_NEXT");
}

void CInetConnDrawer::draw(const CRectF& r, CGraphContext& gc) {
    gc.clear();
    gc.resetClip();
    gc.setAntialias(true);
    setFill(gc, theme_haze_color());
    gc.fillRect(r);

    // All areas are recomputed on each draw, so hitTest reflects the last drawn layout. With r 100
    // by 100: e 1, hc 86, a about 2.87 as the gap, b about 17.92 as the row height; the status row
    // starts near y 9.24.
    const float e = 0.01f * r.width;
    m_Bar = {r.x, r.y + 0.88f * r.height, r.width, 0.12f * r.height};
    m_LeftButton = {r.x + e, m_Bar.y + e, 0.25f * r.width - 2 * e, 0.12f * r.height - 2 * e};
    const float hc = r.height - 2 * e - 0.12f * r.height;
    const float a = hc / 30;
    const float b = (hc - a) * 0.25f - a;
    drawToolbar(gc);

    const CRectF status{r.x + e, r.y + e + 0.3f * b + a, r.width - 2 * e, b};
    draw_text_id_box(status, gc, statusText(m_eState), kAlignCentreX | kAlignCentreY, false, false);

    float g = r.x + e, f = r.width - 2 * e;
    const CRefPtr<CBaseApp> app = CBaseApp::getInstance();
    const CRectF screen = app ? app->rect() : r;
    // On a screen wider than 1.4 times its height the rows are pulled in by 10% of the page width
    // on each side.
    if (screen.width > 1.4f * screen.height) {
        g = r.x + e + 0.1f * r.width;
        f = r.width - 2 * e - 0.2f * r.width;
    }
    const float y1 = status.y + 0.75f * b + a;
    // Each row gives 40% of its width to the label and 60% to the selector.
    draw_text_id_box({g, y1, 0.4f * f, b}, gc, m_TypeText, kAlignCentreY, false, false);
    m_Kinds.draw({g + 0.4f * f, y1, 0.6f * f, b}, gc, false);
    // The options area is the kind selector's rectangle, replaced by the operator selector's when
    // that row is shown.
    m_Options = m_Kinds.getRect();
    const CSpinSelector::Item* kind = m_Kinds.selectedItem();
    // The operator row appears only for the GPRS kind.
    if (kind && kind->value == CMainConnectionManager::kGprs) {
        const float y2 = y1 + b + a;
        draw_text_id_box({g, y2, 0.4f * f, b}, gc, m_OperatorText, kAlignCentreY, false, false);
        m_Operators.draw({g + 0.4f * f, y2, 0.6f * f, b}, gc, false);
        m_Options = m_Operators.getRect();
    }

    m_ConnectButton = m_Options;
    // Same x and size as the last selector, placed one gap above the bar.
    m_ConnectButton.y = m_Bar.y - m_Options.height - a;
    if (wizardMode && m_Kinds.selection() != 0) {
        TextId label = nullptr;
        // The label's handle is made and released within this draw, following the state.
        make_text_id(label, connectButtonText(m_eState));
        draw_text_id_box(m_ConnectButton, gc, label, kAlignCentreX | kAlignCentreY, true, pressedArea == Connect);
        release_text_id(label);
    }
    m_Page = r;
}

// ---------------------------------------------------------------- state

CInetConnState::CInetConnState() : m_Mailbox(std::make_shared<InetConnMailbox>()) {
    // A press must move 50 units to count as a drag.
    m_Drag.threshold = 50.0f;
    // The mailbox outlives the page if a worker still holds it; the back pointer is how a result
    // finds the page.
    m_Mailbox->page = this;
}

// Clearing the pointer makes any result still queued find no page.
CInetConnState::~CInetConnState() { m_Mailbox->page = nullptr; }

bool CInetConnState::IsActive() { return CLoaderCEFSM::connectionStepNeeded(); }

const char* CInetConnState::connectionTypeName(int32_t kind) {
    switch (kind) {
        // These names are what the settings store; an unknown kind gives an empty name.
        case 0: return "None";
        case 1: return "GPRS";
        case 2: return "BT";
        case 3: return "System";
        default: return "";
    }
}

CInetConnDrawer* CInetConnState::connDrawer() const {
    CRefPtr<CDrawer> own = getStateDrawer();
    return queryAs<CInetConnDrawer>(own.get());
}

void CInetConnState::showState() {
    // Without a drawer only the redraw is requested.
    if (CInetConnDrawer* d = connDrawer()) {
        d->m_eState = m_eState;
        d->m_bConnected = m_bConnected;
        // The bar's buttons are disabled while a dial is in progress.
        d->barEnabled = m_eState != connecting;
    }
    request_full_redraw();
}

void CInetConnState::enter(CRefPtr<CEvent>& event) {
    // Opening from the settings leaves wizard mode; any other event keeps the mode as it was.
    if (event && queryAs<CInetConnOpenEvent>(event.get())) m_bWizardMode = false;
    const std::shared_ptr<IConnection> live = CMainConnectionManager::instance().getConnection();
    // A live connection at entry: the wizard moves straight on, the settings hang it up so the
    // user chooses afresh.
    if (live && live->isConnected()) {
        if (m_bWizardMode)
            postEvent(CRefPtr<CEvent>(new CNextDlgEvent()));
        else
            disconnect();
    }
    CInetConnDrawer* d = connDrawer();
    if (!d) return;
    CSpinSelector& kinds = d->kinds();
    kinds.clearItems();
    kinds.setSelection(-1);
    // Each kind's item carries its index as value, so m_Kind and the selection agree.
    for (int32_t k = 0; k < 4; ++k) kinds.addItem(text_of_id(kKindLabels[k]), k);
    MainSettings& settings = settings_page_main_settings();
    const CString type = settings.getInetConnectionType();
    m_Kind = 0;
    // The stored type is matched against kinds 1 to 3; anything else, empty included, means kind
    // 0.
    for (int32_t k = 1; k < 4; ++k)
        if (type == connectionTypeName(k)) m_Kind = k;
    kinds.setSelection(m_Kind);
    m_Name = settings.getInetConnectionName();

    CStringSelector& operators = d->operators();
    operators.clearItems();
    operators.setSelection(-1);
    for (const CString& key : IProvider::getProviderNames())
        if (std::unique_ptr<IProvider> provider = IProvider::Create(key)) operators.addItem(provider->getName(), key);
    if (!m_Name.empty()) {
        // A stored name is sought among the keys.
        operators.selectValue(m_Name);
    } else {
        operators.setSelection(operators.items().empty() ? -1 : 0);
        // The operator shown is the one a connect or Back stores.
        if (const CStringSelector::Item* first = operators.selectedItem()) m_Name = first->value;
    }
    d->wizardMode = m_bWizardMode;
    d->m_eState = m_eState;
}

void CInetConnState::storeChoice() {
    MainSettings& settings = settings_page_main_settings();
    // The kind is stored by name, not by number, and the operator by key.
    settings.setInetConnectionType(CString(connectionTypeName(m_Kind)));
    settings.setInetConnectionName(m_Name);
}

void CInetConnState::onReenter(CRefPtr<CEvent>& event) {
    // Only the apply event that release posts for Connect starts a dial; other re-entries change
    // nothing.
    if (!event || !queryAs<CWzdApplyEvent>(event.get())) return;
    storeChoice();
    startConnect();
}

void CInetConnState::startConnect() {
    // The dial may take long: it runs on a worker and its answer comes
    // back through the main queue to the attempt still awaited.
    const uint64_t serial = ++m_Mailbox->serial;
    // The worker gets copies of the mailbox, kind and name, so it never reads the page itself.
    std::shared_ptr<InetConnMailbox> mailbox = m_Mailbox;
    const int32_t kind = m_Kind;
    const CString name = m_Name;
    const bool started = runDetached("InetConnect", [mailbox, serial, kind, name] {
        CMainConnectionManager::Create(kind, name);
        const bool connected = CMainConnectionManager::instance().connect();
        const bool posted = post_to_main_thread([mailbox, serial, connected] {
            // Runs on the main thread: the page must still exist and no cancel, disconnect or
            // other result may have moved the serial since this attempt began.
            if (mailbox->page && mailbox->serial == serial) mailbox->page->takeConnectResult(connected);
        });
        if (!posted) platform::log_printf("CInetConnState: no main thread for the connect's result");
    });
    // If no worker thread could be made, the attempt fails at once and the page returns to idle.
    if (!started) takeConnectResult(false);
}

void CInetConnState::takeConnectResult(bool connected) {
    // Raising the serial drops any other answer still in flight for this attempt.
    ++m_Mailbox->serial;
    m_bConnected = connected;
    m_eState = connected ? CInetConnState::connected : idle;
    showState();
}

void CInetConnState::cancelConnect() {
    // A late answer is dropped; the hang-up waits behind the dial on a
    // worker of its own.
    ++m_Mailbox->serial;
    runDetached("InetDisconnect", [] { CMainConnectionManager::instance().disconnect(); });
    // The page shows idle at once without waiting for the hang-up; m_bConnected stays false from
    // before.
    m_eState = idle;
    showState();
}

void CInetConnState::disconnect() {
    // When the page thinks it is not connected, the connection manager is asked; with nothing
    // live, nothing happens.
    if (!m_bConnected) {
        const std::shared_ptr<IConnection> live = CMainConnectionManager::instance().getConnection();
        if (!live || !live->isConnected()) return;
    }
    // The hang-up runs on a worker while the page shows disconnected at once.
    runDetached("InetDisconnect", [] { CMainConnectionManager::instance().disconnect(); });
    m_bConnected = false;
    m_eState = idle;
    showState();
}

void CInetConnState::release(CInetConnDrawer& d, int32_t area, CPointF point) {
    // The selectors see releases only while idle and not connected, the same condition as for
    // presses.
    if (m_eState != connecting && !m_bConnected) {
        if (d.kinds().onMouse(2, point) && d.kinds().selectedItem()) {
            // The kind item's value is the kind number.
            m_Kind = d.kinds().selectedItem()->value;
            request_full_redraw();
        }
        if (d.operators().onMouse(2, point) && d.operators().selectedItem()) {
            m_Name = d.operators().selectedItem()->value;
            request_full_redraw();
        }
    }
    // The drag ends with every release, whichever area it lands on.
    m_Drag.clear();
    // A release away from the pressed area does nothing further.
    if (area != m_PressedArea) return;
    switch (area) {
        case CInetConnDrawer::Connect:
            // Connect acts only in the wizard.
            if (!m_bWizardMode) break;
            if (m_bConnected) {
                disconnect();
            } else if (m_eState == idle) {
                // The page shows connecting before the dial begins; the dial itself starts when
                // the posted apply event returns.
                m_eState = connecting;
                showState();
                postEvent(CRefPtr<CEvent>(new CWzdApplyEvent()));
            } else if (m_eState == connecting) {
                cancelConnect();
            }
            break;
        case CInetConnDrawer::LeftButton:
            if (m_bWizardMode) {
                // Skipping in the wizard moves on without storing the choice.
                postEvent(CRefPtr<CEvent>(new CNextDlgEvent()));
            } else {
                storeChoice();
                postEvent(CRefPtr<CEvent>(new CSettingsBackEvent()));
            }
            break;
        case CInetConnDrawer::Next:
            if (m_bWizardMode) {
                // Next acts only where it is shown.
                if (!d.nextShown()) break;
                storeChoice();
                postEvent(CRefPtr<CEvent>(new CNextDlgEvent()));
            } else {
                // Outside the wizard a release over the Next area stores the choice and goes back,
                // just like Back.
                storeChoice();
                postEvent(CRefPtr<CEvent>(new CSettingsBackEvent()));
            }
            break;
        default: break;
    }
}

bool CInetConnState::onMouse(int32_t type, CPointF point) {
    CInetConnDrawer* d = connDrawer();
    CRefPtr<CFrame> frame = getFrame();
    if (!d || !frame) return false;
    const int32_t area = d->hitTest(point);
    if (type == 1) {
        // Every press captures input, even on no area, so the matching release always reaches
        // release.
        frame->captureInput();
        m_PressedArea = area;
        d->pressedArea = area;
        m_Drag.press(point);
        // The connect button and the bar are redrawn to show the pressed look.
        if (area == CInetConnDrawer::Connect) request_redraw(d->connectRect());
        d->barPressedArea = area;
        request_redraw(d->barRect());
        // The selectors take the press only while idle and not connected.
        if (m_eState != connecting && !m_bConnected) {
            d->kinds().onMouse(1, point);
            d->operators().onMouse(1, point);
        }
        return true;
    }
    if (type == 2) {
        // A release without a captured press is not handled.
        if (!frame->isCapturing()) return false;
        d->pressedArea = -1;
        frame->releaseInput();
        release(*d, area, point);
        return true;
    }
    // Type 3 moves feed the drag only while a press is captured.
    if (type == 3 && frame->isCapturing()) {
        m_Drag.update(point);
        return true;
    }
    return false;
}

}  // namespace zozodi
