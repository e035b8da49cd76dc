#pragma once
// The settings page of the NMEA replay provider, shown while it is current
// and stopped: the replay file, six replay speeds, and a button that starts
// the location manager with them (or stops it while it runs).
#include <array>
#include <cstdint>

#include "zozodi/base/CPath.h"
#include "zozodi/framework/CDrawer.h"
#include "zozodi/framework/CFrameFSM.h"

namespace zozodi {

// "zozodi.framedrawer.NMEAfileSettingsDrawer"
class CNMEAfileSettingsDrawer : public CDrawer {
    ZOZODI_CLASS(CNMEAfileSettingsDrawer)
public:
    enum Element : int32_t { browseButton = 0, connectButton = 1, firstSpeed = 2, lastSpeed = 7, none = 8 };

    // The replay factor and label of a speed button (2 to 7).
    static float speedFactor(int32_t speedIndex);
    static const char* speedLabel(int32_t speedIndex);

    // Paints the page and records the elements' rectangles.
    void draw(const CRectF& rect, CGraphContext& gc) override;
    // The first element holding the point (left edge in, top edge out); 8 for none.
    int32_t hitTest(CPointF point) const;
    const CRectF& hitRect(int32_t element) const { return m_HitRects[size_t(element)]; }

    CPath fileName;
    int32_t speedIndex = 4;  // speed "1"
    // The browse (0) or connect (1) button while held, else 8; speed
    // buttons never look pressed.
    int32_t pressedIndex = none;

private:
    std::array<CRectF, 8> m_HitRects{};
};

// "zozodi.fsm.frame.NMEAfileSettingsFSM": never changes state; acts on the
// page's presses and on the events the provider frame hands it.
class CNMEAfileSettingsFSM : public CFrameFSM {
    ZOZODI_CLASS(CNMEAfileSettingsFSM)
public:
    void getInitialState(CRefPtr<CFSMState>& state) override;
    void handle(CRefPtr<CEvent>& event) override;
    bool onMouse(int32_t kind, CPointF point) override;
    // Also listens on the root's queue for the file-open dialog's answer.
    void attachToRoot(const CRefPtr<CRootFrame>& root) override;
    void detachFromRoot(const CRefPtr<CRootFrame>& root) override;

    int32_t pressedIndex() const { return m_PressedIndex; }

private:
    CNMEAfileSettingsDrawer* drawer() const;
    void connect(const CNMEAfileSettingsDrawer& d);
    void browse();

    int32_t m_PressedIndex = CNMEAfileSettingsDrawer::none;
};

}  // namespace zozodi
