/*
 * Every method takes m_Lock for its whole body, so guidance's thread can write while the painting
 * thread reads. The manoeuvre list is a two-slot array filled in order by addManeuver and emptied
 * only by clearManeuvers. m_bManeuversChanged is raised by both and lowered only by takeManeuvers,
 * so the painter needs to copy the list only after a change. Banner and bottom-line text are each
 * set together with their shown flag, so a reader never sees one without the other.
 */
#include "zozodi/mapscreen/GuidanceDisplay.h"

namespace zozodi {

void GuidanceDisplay::clearManeuvers() {
    std::lock_guard<std::mutex> lock(m_Lock);
    m_ManeuverCount = 0;
    m_bManeuversChanged = true;
}

bool GuidanceDisplay::addManeuver(const RouteRecord& record) {
    std::lock_guard<std::mutex> lock(m_Lock);
    m_bManeuversChanged = true;
    // The change flag is raised before this check, so even a dropped third record makes the next
    // maneuversChanged answer true.
    if (m_ManeuverCount >= 2) return false;
    m_Maneuvers[m_ManeuverCount++] = record;
    return true;
}

int GuidanceDisplay::maneuverCount() const {
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_ManeuverCount;
}

bool GuidanceDisplay::maneuversChanged() const {
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_bManeuversChanged;
}

// The copy and the lowering of the flag happen under one lock, so an add that arrives meanwhile
// waits and raises the flag again afterwards.
int GuidanceDisplay::takeManeuvers(RouteRecord (&out)[2]) {
    std::lock_guard<std::mutex> lock(m_Lock);
    for (int i = 0; i < m_ManeuverCount; ++i) out[i] = m_Maneuvers[i];
    m_bManeuversChanged = false;
    return m_ManeuverCount;
}

void GuidanceDisplay::setManeuversVisible(bool visible) {
    std::lock_guard<std::mutex> lock(m_Lock);
    m_bManeuversVisible = visible;
}

bool GuidanceDisplay::maneuversVisible() const {
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_bManeuversVisible;
}

void GuidanceDisplay::setTopBanner(const CString& text, bool shown) {
    std::lock_guard<std::mutex> lock(m_Lock);
    m_TopBanner = text;
    m_bTopBannerShown = shown;
}

void GuidanceDisplay::setBottomLine(const CString& text, bool shown) {
    std::lock_guard<std::mutex> lock(m_Lock);
    m_BottomLine = text;
    m_bBottomLineShown = shown;
}

bool GuidanceDisplay::topBannerShown() const {
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_bTopBannerShown;
}

bool GuidanceDisplay::bottomLineShown() const {
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_bBottomLineShown;
}

CString GuidanceDisplay::topBannerText() const {
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_TopBanner;
}

CString GuidanceDisplay::bottomLineText() const {
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_BottomLine;
}

}  // namespace zozodi
