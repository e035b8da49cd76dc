#pragma once
// The traffic panel in the top right corner of the map: hidden while the
// traffic service is idle, else a small traffic light (collapsed) or the
// expanded panel of CJamPanelWidget.h. A tap on the light expands it, a tap
// on the expanded panel collapses it and opens the traffic settings; it
// expands by itself for an error once data came, and collapses 4500 ms
// after its latest expansion. It announces its expansion and collapse to
// the other emerging panels and ignores taps while one is open over it.
//
// Threads: the service tells its listeners on its worker. The machine's
// listener only copies what the panel shows of the service and posts it to
// the main queue; the panel applies it there, where it is painted. Once the
// machine is destroyed the service never calls it again.
//
// "zozodi.fsm.panel.jam" names the map's emerging menu; the panel's machine
// only carries the record of that key and is always made directly.
#include <atomic>
#include <cstdint>
#include <memory>

#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/mapscreen/CJamPanelWidget.h"
#include "zozodi/online/CMainJamTransfer.h"
#include "zozodi/online/IJamTransferListener.h"

namespace zozodi {

// "zozodi.event.panel.jam.auto_hide": collapses the panel when it belongs
// to the latest expansion (or to none: 0).
class CJamPanelAutoHideEvent : public CEvent {
    ZOZODI_CLASS(CJamPanelAutoHideEvent)
public:
    CJamPanelAutoHideEvent() { m_Flags |= flagStateMachine; }
    int32_t generation = 0;
};

// "zozodi.drawer.panel.jam"
class CJamPanelDrawer : public CDrawer {
    ZOZODI_CLASS(CJamPanelDrawer)
public:
    void draw(const CRectF& rect, CGraphContext& gc) override;
    // Places the light and the widget in the panel's frame `rect` (mm).
    void layout(const CRectF& rect);
    // One step of both animations.
    void tick();
    // The light's rectangle, or the widget's while expanded.
    CRectF visibleLightRect() const { return m_Expanded ? m_Widget.rect() : m_LightRect; }

    bool m_LaidOut = false;
    CRectF m_LightRect;
    CJamPanelWidget m_Widget;
    bool m_Expanded = false;
    bool m_Pressed = false;
    bool m_Animating = false;
    bool m_LightPhase = false;
    float m_Angle = kTrafficLightStartAngle;
    int32_t m_LightColor = 0;
    int32_t m_Points = 0;
    uint64_t m_DataTime = 0;
    bool m_Stale = false;
};

// The machine of the traffic panel ("zozodi.fsm.panel.jam", record only).
class CJamPanelFSM : public CFrameFSM, public IJamTransferListener {
    ZOZODI_CLASS(CJamPanelFSM)
public:
    // What the panel shows of the service, copied when it told.
    struct ServiceCopy {
        bool running = false;
        int32_t state = 0;
        int32_t status = 0;
        uint32_t retries = 0;
        bool stale = false;
        CMainJamTransfer::StatusInfo info;
        CString statusText;
        CString regionName;  // of the chosen region, empty when not listed
        static ServiceCopy of(const CMainJamTransfer& service);
    };

    // Hears no service (the record's form).
    CJamPanelFSM();
    // Listens to `service` until destroyed; notices go through `mainQueue`.
    CJamPanelFSM(std::shared_ptr<CMainJamTransfer> service, CEventQueue& mainQueue);
    ~CJamPanelFSM() override;

    void handle(CRefPtr<CEvent>& event) override;
    void getInitialState(CRefPtr<CFSMState>& state) override;
    bool onMouse(int32_t kind, CPointF point) override;
    void attachToRoot(const CRefPtr<CRootFrame>& root) override;
    void detachFromRoot(const CRefPtr<CRootFrame>& root) override;

    // The service's worker: a copy and a post only.
    void onStatus(int code) override;
    void onProgress(double dltotal, double dlnow, double ultotal, double ulnow) override;

    // On the main thread: what the service told.
    void applyStatus(int code, const ServiceCopy& copy);
    void applyProgress();

    uint8_t blinking = 0;
    int32_t m_PressKind = 0;
    uint8_t m_TapsEnabled = 1;
    uint8_t m_DataSeen = 0;
    int32_t m_HideGeneration = 0;

    class Relay;

private:
    CJamPanelDrawer* panelDrawer() const;
    int64_t now() const;
    void expand(CJamPanelDrawer& d);
    void announce(int32_t kind);
    void stopAnimation(CJamPanelDrawer& d);
    void postAutoHide(int32_t generation, uint32_t delayMs);
    void redrawLight(const CJamPanelDrawer& d) const;
    void redrawFrame() const;

    std::shared_ptr<CMainJamTransfer> m_Service;
    CEventQueue* m_pQueue = nullptr;
    CRefPtr<CEventHandler> m_Relay;
    std::atomic<bool> m_ProgressPending{false};
};

// The panel over `rect`, hidden until the process's traffic service leaves
// its idle state.
CRefPtr<CFrame> createJamPanel(const CRectF& rect);
// The same for a service and main queue of the caller's (tests).
CRefPtr<CFrame> createJamPanel(const CRectF& rect, std::shared_ptr<CMainJamTransfer> service, CEventQueue& mainQueue);

}  // namespace zozodi
