#pragma once
// The device selection page: a device group and a device of the device
// database in two selectors. In the start-up wizard Next stores them and
// merges the device's record into the device configuration; in the settings
// Apply does so after the apply page's confirmation and then forgets the
// GPS port and speed and the screen densities, which belong to the device.
// Its classes share their keys with the first-run language page and are
// reached by their records only.
#include <cstdint>
#include <vector>

#include "zozodi/base/CString.h"
#include "zozodi/framework/CDrawer.h"
#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/framework/CSelector.h"

namespace zozodi {

// The names sorted as the page lists them: lower-cased, byte by byte, a
// prefix first.
std::vector<CString> sorted_device_names(std::vector<CString> names);

class CDeviceSelectDrawer : public CDrawer {
    ZOZODI_CLASS(CDeviceSelectDrawer)
public:
    enum Rect : int32_t { groupSelector = 0, deviceSelector = 1, titleBar = 2, leftButton = 3, rightButton = 4 };

    void draw(const CRectF& rect, CGraphContext& gc) override;
    void layout(const CRectF& rect);
    void fillGroups();
    void fillDevices(const CString& group);
    int32_t hitTest(CPointF point) const;
    bool onMouse(int32_t kind, CPointF point);
    CString selectedGroup() const { return m_Groups.selectedValue(); }
    CString selectedDevice() const { return m_Devices.selectedValue(); }

    void setFirstRun(bool on) { m_bFirstRun = on; }
    bool laidOut() const { return m_bLaidOut; }
    const CRectF& rect(int32_t index) const { return m_Rects[size_t(index)]; }
    CStringSelector& groups() { return m_Groups; }
    CStringSelector& devices() { return m_Devices; }

private:
    CRectF m_Rects[5];
    bool m_bLaidOut = false;
    int32_t m_Pressed = -1;
    bool m_bFirstRun = true;
    CStringSelector m_Groups;
    CStringSelector m_Devices;
};

class CDeviceSelectState : public CFrameState {
    ZOZODI_CLASS(CDeviceSelectState)
public:
    void enter(CRefPtr<CEvent>& event) override { onReenter(event); }
    void leave(CRefPtr<CEvent>&) override {}
    void onReenter(CRefPtr<CEvent>& event) override;
    bool onMouse(int32_t kind, CPointF point) override;
    bool firstRun() const { return m_bFirstRun; }

private:
    int32_t m_DownIndex = -1;
    bool m_bFirstRun = true;
};

// The apply page's answer for a chosen group and device: confirmed, both
// are stored and applied and the GPS port and speed and the screen
// densities are forgotten; declined, nothing changes.
void applyDeviceSelection(bool confirmed, const CString& group, const CString& device);

}  // namespace zozodi
