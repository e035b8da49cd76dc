#pragma once
// The internet connection page: the connection kind (none, GPRS through a
// mobile operator, Bluetooth, the system's own network) and, for GPRS, the
// operator. In the start-up wizard the user may try the connection before
// going on (Connect / Next) or skip the step; in the settings Back stores the
// choice. Connecting runs on a worker thread: the page stays responsive,
// Cancel stops waiting, and the result comes back through the main queue.
#include <cstdint>
#include <memory>

#include "zozodi/base/CString.h"
#include "zozodi/framework/CDragTracker.h"
#include "zozodi/framework/CDrawer.h"
#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/framework/CSelector.h"
#include "zozodi/framework/CStrResMgr.h"

namespace zozodi {

// "zozodi.drawer.wzd.inetconn"
class CInetConnDrawer : public CDrawer {
    ZOZODI_CLASS(CInetConnDrawer)
public:
    enum Area : int32_t { noArea = -1, Options = 0, Connect = 1, LeftButton = 2, Next = 3 };

    CInetConnDrawer();
    ~CInetConnDrawer() override;

    void draw(const CRectF& rect, CGraphContext& gc) override;
    void drawToolbar(CGraphContext& gc);
    int32_t hitTest(CPointF point) const;
    // The painted Next button (shown or not).
    CRectF nextButtonRect() const;
    // In the wizard, once connected or with kind "none".
    bool nextShown() const;

    CSpinSelector& kinds() { return m_Kinds; }
    CStringSelector& operators() { return m_Operators; }
    const CRectF& optionsRect() const { return m_Options; }
    const CRectF& connectRect() const { return m_ConnectButton; }
    const CRectF& leftButtonRect() const { return m_LeftButton; }
    const CRectF& barRect() const { return m_Bar; }

    // The state's copies.
    int32_t m_eState = 0;
    int32_t barPressedArea = -1;
    bool barEnabled = true;
    int32_t pressedArea = -1;
    bool m_bConnected = false;
    bool wizardMode = false;

private:
    void paintBarButton(CGraphContext& gc, const CRectF& box, bool pressed, const char* label);

    CRectF m_Options;
    CRectF m_ConnectButton;
    CSpinSelector m_Kinds;
    CStringSelector m_Operators;
    TextId m_TypeText = nullptr;
    TextId m_OperatorText = nullptr;
    CRectF m_Page;
    CRectF m_Bar;
    CRectF m_LeftButton;
};

// Where a connect's result goes: the page while it lives and waits for that
// attempt. Touched on "MainThread" only; workers only carry it.
struct InetConnMailbox {
    class CInetConnState* page = nullptr;
    uint64_t serial = 0;
};

// "zozodi.state.frame.wzd.inetconn"
class CInetConnState : public CFrameState {
    ZOZODI_CLASS(CInetConnState)
public:
    enum State : int32_t { idle = 0, connected = 1, connecting = 2 };

    CInetConnState();
    ~CInetConnState() override;

    // The wizard offers the page while no connection type is stored ("None"
    // counts as one).
    static bool IsActive();
    // "None", "GPRS", "BT", "System"; the empty text for other kinds.
    static const char* connectionTypeName(int32_t kind);

    void enter(CRefPtr<CEvent>& event) override;
    void leave(CRefPtr<CEvent>&) override {}
    void onReenter(CRefPtr<CEvent>& event) override;
    bool onMouse(int32_t type, CPointF point) override;
    void disconnect();

    int32_t connectionState() const { return m_eState; }
    bool isConnected() const { return m_bConnected; }
    int32_t kind() const { return m_Kind; }
    const CString& operatorKey() const { return m_Name; }
    bool wizardMode() const { return m_bWizardMode; }

    // A connect's outcome, on "MainThread", for the attempt still awaited.
    void takeConnectResult(bool connected);

private:
    CInetConnDrawer* connDrawer() const;
    void storeChoice();
    void startConnect();
    void cancelConnect();
    void showState();
    void release(CInetConnDrawer& d, int32_t area, CPointF point);

    int32_t m_eState = idle;
    bool m_bConnected = false;
    int32_t m_PressedArea = -1;
    CDragTracker m_Drag;
    int32_t m_Kind = 1;
    CString m_Name;
    bool m_bWizardMode = true;
    std::shared_ptr<InetConnMailbox> m_Mailbox;
};

}  // namespace zozodi
