#pragma once
// The settings page of the serial GPS receiver, shown while that provider
// is current and stopped: a port selector (an automatic item, then the
// serial ports present), a rate selector (an automatic item, then five
// rates) and one button. With a port and a rate chosen the button tries
// exactly that pair; otherwise it searches. A receiver found is stored in
// "GPSsettings", handed to the provider, and the location manager started.
#include <cstdint>
#include <vector>

#include "zozodi/framework/CDrawer.h"
#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/framework/CSpinSelector.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/framework/CStringSelector.h"

namespace zozodi {

// "zozodi.drawer.gpsportinfo"
class CGPSPortInfoDrawer : public CDrawer {
    ZOZODI_CLASS(CGPSPortInfoDrawer)
public:
    enum Area : int32_t { noArea = 0, portArea = 1, baudArea = 2, buttonArea = 4 };

    CGPSPortInfoDrawer();
    ~CGPSPortInfoDrawer() override;
    CGPSPortInfoDrawer(const CGPSPortInfoDrawer&) = delete;
    CGPSPortInfoDrawer& operator=(const CGPSPortInfoDrawer&) = delete;

    void draw(const CRectF& rect, CGraphContext& gc) override;
    // The button anywhere; the selectors only while the location manager
    // is stopped. Edges belong to the areas.
    int32_t hitTest(CPointF point) const;

    CRectF portRect, baudRect, buttonRect;
    CStringSelector portSelector;
    CSpinSelector baudSelector;
    // The page paints nothing while it is hidden.
    uint8_t pageActive = 1;
    int32_t manualMode = 0;
    int32_t pressedArea = noArea;

private:
    TextId m_PortLabel = nullptr;
    TextId m_BaudLabel = nullptr;
    CRectF m_LastFrameRect{0, 0, -0.0f, -0.0f};
};

// "zozodi.state.frame.gpssettings": the selectors and the button.
class CGPSSettingsState : public CFrameState {
    ZOZODI_CLASS(CGPSSettingsState)
public:
    // The serial ports present, read once.
    CGPSSettingsState();

    void enter(CRefPtr<CEvent>& event) override;
    void leave(CRefPtr<CEvent>&) override {}
    void onReenter(CRefPtr<CEvent>& event) override;
    bool onMouse(int32_t kind, CPointF point) override;

    const std::vector<CString>& portNames() const { return m_PortNames; }
    int32_t manualMode() const { return m_ManualMode; }

    // The choices of the program's run, shared by every page: a port name
    // or "Auto", and a rate or 0 for automatic.
    static CString& portChoice();
    static int32_t& baudChoice();
    static const int32_t gpsBaudRates[5];

private:
    CGPSPortInfoDrawer* drawer() const;
    void fillSelectors(CGPSPortInfoDrawer& d);
    void connectFound(const CEvent& found);
    void buttonAction();
    void setManualMode(int32_t mode);

    std::vector<CString> m_PortNames;
    int32_t m_ManualMode = 0;
    int32_t m_PressedArea = CGPSPortInfoDrawer::noArea;
};

// "zozodi.fsm.frame.NMEAcommSettingsFSM": the settings state and the search
// state (GpsPortSearch.h).
class CNMEAcommSettingsFSM : public CFrameFSM {
    ZOZODI_CLASS(CNMEAcommSettingsFSM)
public:
    void getInitialState(CRefPtr<CFSMState>& state) override;
    // Hiding the page cancels a search; results and progress of searches
    // the page no longer waits for are dropped.
    void handle(CRefPtr<CEvent>& event) override;
    bool onMouse(int32_t, CPointF) override { return false; }
    void attachToRoot(const CRefPtr<CRootFrame>& root) override;
    void detachFromRoot(const CRefPtr<CRootFrame>& root) override;

private:
    CRefPtr<CFSMState> m_Settings;
    CRefPtr<CFSMState> m_Search;
};

}  // namespace zozodi
