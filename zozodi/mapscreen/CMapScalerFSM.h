#pragma once
// "zozodi.fsm.framefsm.mapscaler": the machine of the map's scale control.
// A tap on a zoom button steps the map to the next preset scale; holding it
// zooms on by 0.9 or 1.1 per repeat event until the release. A tap on the
// middle part opens or closes the list of distances, which closes itself
// 5000 ms after it opened; picking a row sets that scale or hands the
// scale to auto-zoom. The control keeps in step with the other emerging
// panels of the map screen through the shared hide-panels event.
//
// It follows the map drawer's notifications: after a render that shows a
// scale the user chose, the scale is stored in the view settings of the
// view mode, and a change of view mode brings back that mode's scale. The
// render notification comes on "Renderer": it only takes the atomic flag
// and hands the store to the main queue, where the settings are written.
//
// Everything else runs on the main thread. The control leaves the map
// drawer's chain when it is destroyed; a notification under way finishes
// before the destructor goes on.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/mapscreen/CMapScalerDrawer.h"
#include "zozodi/mapscreen/CNavcoreDrawer.h"
#include "zozodi/mapscreen/MapScreenEvents.h"

namespace zozodi {

// "zozodi.event.mapscaler.hideset": the list's closing timer.
class CMapScalerHideSetEvent : public CEvent {
    ZOZODI_CLASS(CMapScalerHideSetEvent)
public:
    CMapScalerHideSetEvent() { m_Flags |= flagStateMachine; }
};

// The shared instances, made on first use and kept for the whole run.
const CRefPtr<CRepeatZoomEvent>& repeatZoomEvent();
const CRefPtr<CMapScalerHideSetEvent>& hideSetEvent();

// Stores the auto-zoom mask of the main settings (1: 3D view, 2: 2D view).
void saveAutoZoomMode(int bits);

class CMapScalerFSM : public CFrameFSM {
    ZOZODI_CLASS(CMapScalerFSM)
public:
    // The list's automatic closing.
    static constexpr uint32_t kListTimeoutMs = 5000;
    // A press held this long starts the continuous zoom.
    static constexpr uint32_t kHoldMs = 250;

    explicit CMapScalerFSM(bool withAutoRow = false);
    ~CMapScalerFSM() override;

    void handle(CRefPtr<CEvent>& event) override;
    void getInitialState(CRefPtr<CFSMState>& state) override;
    bool onMouse(int32_t kind, CPointF point) override;
    void attachToRoot(const CRefPtr<CRootFrame>& root) override;
    void detachFromRoot(const CRefPtr<CRootFrame>& root) override;

    // Follows the map drawer (and its notifications) from now on.
    void attachMapDrawer(const CRefPtr<CNavcoreDrawer>& mapDrawer);
    // The map drawer's notification codes (CNavcoreDrawer::Code).
    void onMapNotify(int32_t code);

    bool repeating() const { return m_bRepeating; }
    bool scaleChangedByUser() const { return m_bUserScale.load(); }
    bool browseMode() const { return m_bBrowse; }
    const CRefPtr<CNavcoreDrawer>& mapDrawer() const { return m_MapDrawer; }

private:
    CMapScalerDrawer* scalerDrawer() const;
    bool autoRowActive() const { return m_bWithAuto && !m_bBrowse; }
    void setAutomatic(CMapScalerDrawer& drawer, bool on);
    void postHidePanels(int32_t flag, const CRectF& rect, bool fromThis);
    void postRepeat(uint32_t delayMs);
    int64_t now() const;
    void onRepeatZoom(CRefPtr<CEvent>& event);
    void onRelease(CMapScalerDrawer& drawer, CPointF point);
    void detachMapDrawer();

    // Shared with the notification callback, so that the destructor can
    // wait out a call under way on "Renderer".
    struct Link {
        std::mutex lock;
        CMapScalerFSM* owner = nullptr;
    };

    CRefPtr<CNavcoreDrawer> m_MapDrawer;
    MapViewNotification m_Notification;
    std::shared_ptr<Link> m_Link;
    int32_t m_PressPart = CMapScalerDrawer::kNone;
    bool m_bRepeating = false;
    bool m_bRepeatStepped = false;
    std::atomic<bool> m_bUserScale{false};
    bool m_bWithAuto = false;
    bool m_bBrowse = false;
    // Copies of the shared repeat event waiting in the queue: a press soon
    // after a release posts it again before the earlier copy came due, and
    // only the last copy may step, or the zoom would run twice as fast.
    int m_RepeatsQueued = 0;
};

// Builds the control's frame over the map drawer: the rectangle is the
// column's and is widened to the frame's (column and list).
CRefPtr<CFrame> createMapScaler(CRectF rect, const CRefPtr<CNavcoreDrawer>& mapDrawer, bool withAutoRow);

}  // namespace zozodi
