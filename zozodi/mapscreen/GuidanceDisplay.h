#pragma once
// What guidance last told a map view: up to two manoeuvres (kept until a
// clear), whether they show, and the texts of the top banner and the bottom
// line with whether each shows. The navigation view paints them; the browse
// view only keeps them, so that they are current whichever view guidance
// spoke to. Guidance speaks from its own thread while the view paints, so
// everything here is kept under one lock.
#include <mutex>

#include "zozodi/base/CString.h"
#include "zozodi/route/CRouterMain.h"

namespace zozodi {

class GuidanceDisplay {
public:
    void clearManeuvers();
    // False for one too many: a third before a clear is ignored.
    bool addManeuver(const RouteRecord& record);
    int maneuverCount() const;
    // Whether the list changed since it was last taken.
    bool maneuversChanged() const;
    // Copies the list out, oldest first, answers its count and marks it seen.
    int takeManeuvers(RouteRecord (&out)[2]);
    void setManeuversVisible(bool visible);
    bool maneuversVisible() const;

    void setTopBanner(const CString& text, bool shown);
    void setBottomLine(const CString& text, bool shown);
    bool topBannerShown() const;
    bool bottomLineShown() const;
    CString topBannerText() const;
    CString bottomLineText() const;

private:
    mutable std::mutex m_Lock;
    RouteRecord m_Maneuvers[2];
    int m_ManeuverCount = 0;
    bool m_bManeuversChanged = false;
    bool m_bManeuversVisible = false;
    CString m_TopBanner, m_BottomLine;
    bool m_bTopBannerShown = false;
    bool m_bBottomLineShown = false;
};

}  // namespace zozodi
