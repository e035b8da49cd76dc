#pragma once
// "zozodi.drawer.nmeainfo": the GPS information page. A header line that
// classifies the signal, one bar row per receiver channel with the SNR of
// the satellites in view, boxes with fix time, elevation, speed and course,
// the position in degrees, and a compass rose with a course needle and a
// sky plot (green for the satellites used in the solution, red for the
// others).
//
// Threads: fixes and satellite reports arrive on the provider's thread
// (through CNMEAInfoFSM) while the main thread paints. Everything a paint
// reads is written under the drawer's lock, and a paint copies it under
// that lock before drawing. A satellite report builds its new node list
// outside the lock, swaps it in under it, and gives the old nodes back to
// the pool only afterwards, so a paint never reads a node that is back in
// the pool. The layout is written by the paint and read by the provider's
// thread (its redraw requests) under the same lock.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "zozodi/framework/CDrawer.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/location/CLocationFix.h"
#include "zozodi/location/CSatelliteInfo.h"

namespace zozodi {

class CNMEAInfoDrawer : public CDrawer {
    ZOZODI_CLASS(CNMEAInfoDrawer)
public:
    // The page's parts in millimetres, computed from the frame rectangle.
    struct Layout {
        CRectF header, bars, rose, time, elevation, speed, course, position;
        // The compass rose's square inside `rose`.
        CRectF roseSquare;
    };
    static Layout computeLayout(const CRectF& frame);

    // One satellite as a paint sees it.
    struct Satellite {
        uint8_t prn = CSatelliteInfo::no_prn;
        float elevation = -1.0f;
        float azimuth = -1.0f;
        uint8_t snr = CSatelliteInfo::no_snr;
    };

    CNMEAInfoDrawer();
    ~CNMEAInfoDrawer() override;
    CNMEAInfoDrawer(const CNMEAInfoDrawer&) = delete;
    CNMEAInfoDrawer& operator=(const CNMEAInfoDrawer&) = delete;

    void draw(const CRectF& rect, CGraphContext& gc) override;

    // From the provider's thread.
    void setFix(const CLocationFix& fix, int signalStatus);
    // Channels 0 (or below) keep the array and the channel count; the used
    // count kept is at most the array's size.
    void setSatellites(int channels, int usedCount, const int32_t* usedPrns, const CSatelliteInfo* satellites);

    // One labelled value; `framed` draws its rounded box first.
    void drawInfoBox(CGraphContext& gc, const CRectF& box, const CString& label, const CString& value, bool framed);

    // Copies, for any thread.
    CLocationFix fix() const;
    int signalStatus() const;
    int channelCount() const;
    int usedCount() const;
    std::vector<int32_t> usedPrns() const;
    std::vector<Satellite> satellites() const;
    // The frame rectangle of the last paint (width and height -0 before it).
    CRectF lastFrameRect() const;
    // The layout of the last paint; empty rectangles before it.
    Layout layout() const;

private:
    struct Snapshot {
        CLocationFix fix;
        int status = 0;
        int channels = 0;
        std::vector<int32_t> used;
        std::vector<Satellite> satellites;
    };
    void takeSnapshot(Snapshot& out) const;
    void drawHeader(CGraphContext& gc, const Snapshot& s);
    void drawBars(CGraphContext& gc, const Snapshot& s);
    void drawBoxes(CGraphContext& gc, const Snapshot& s);
    void drawPosition(CGraphContext& gc, const Snapshot& s);
    void drawRose(CGraphContext& gc);
    void drawNeedle(CGraphContext& gc, const Snapshot& s);
    void drawSkyPlot(CGraphContext& gc, const Snapshot& s);

    mutable std::mutex m_Lock;
    // Written under m_Lock.
    CLocationFix m_Fix;
    int32_t m_ChannelCount = 0;
    int32_t m_UsedCount = 0;
    std::unique_ptr<int32_t[]> m_UsedPrns;
    CSatelliteInfo* m_Satellites = nullptr;
    int32_t m_SignalStatus = 0;
    bool m_LayoutValid = false;
    CRectF m_LastFrame{0.0f, 0.0f, -0.0f, -0.0f};
    Layout m_Layout;

    TextId m_TimeLabel = nullptr;
    TextId m_ElevationLabel = nullptr;
    TextId m_MetreUnit = nullptr;
    TextId m_SpeedLabel = nullptr;
    TextId m_KmhUnit = nullptr;
    TextId m_CourseLabel = nullptr;
    TextId m_Sectors[8] = {};
    TextId m_Degree = nullptr;
    TextId m_LatitudeLabel = nullptr;
    TextId m_LongitudeLabel = nullptr;

    // The paint's own copy, kept to spare the allocations (main thread only).
    Snapshot m_Paint;
};

}  // namespace zozodi
