// What the routing controller does with the route work and route following
// it hears as a route listener of its own, and what guidance's message sinks
// hand it.
#include <utility>

#include <json/value.h>

#include "navcore/router/key_point.h"
#include "zozodi/api/CApiEventQueue.h"
#include "zozodi/host/CMapDataset.h"
#include "zozodi/route/CRouterMain.h"
#include "zozodi/route/IRouterMainListener.h"

namespace zozodi {

void CRouterMain::postRouteTarget(const char* eventType, bool clearTitle) {
    RoutePoint target;
    CString title;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        target = m_Destination;
        title = m_DestinationTitle;
        // The title belongs to the request that created the route.
        if (clearTitle) m_DestinationTitle = CString();
    }
    Json::Value payload(Json::objectValue);
    payload["targetPoint"]["lat"] = double(target.lat);
    payload["targetPoint"]["lon"] = double(target.lon);
    if (!title.empty()) payload["targetFormattedAddress"] = title.str();
    payload["UISource"] = title.empty() ? "main" : "search";
    CApiEventQueue::instance().post(eventType, payload);
}

void CRouterMain::onRouteEvent(int32_t code, const double*) {
    const int32_t kind = m_Kind.load(std::memory_order_relaxed);
    if (code == Started) m_bRequestFailed.store(false);
    if (code == Error) m_bRequestFailed.store(true);
    if (code == Started && kind == 1) {
        postRouteTarget("NewUserRouteRequestEvent", false);
        return;
    }
    if (code != Finished) return;
    switch (kind) {
        case 1:
            postRouteTarget("NewUserRouteEvent", true);
            // Not here on the route manager's thread: the request is done
            // only once its listeners return, and a write to settings.db
            // waits for the disk. A plan that made no route is not stored.
            if (!m_bRequestFailed.load()) saveRouteHintsSoon();
            break;
        case 2: {
            // The route was made again from where the car is: the points
            // passed before are no longer part of it.
            const GeoDegrees here = CMapDataset::mapToDegrees(m_Host.currentPosition());
            std::lock_guard<std::mutex> guard(m_Lock);
            const int32_t passed = m_LastPassedPoint;
            if (passed < 0 || size_t(passed) >= m_Plan.points.size()) break;
            CDynArray<RoutePoint> points;
            points.reserve(m_Plan.points.size() - size_t(passed));
            points.pushBack({float(here.lat), float(here.lon)});
            for (size_t i = size_t(passed) + 1; i < m_Plan.points.size(); ++i) points.pushBack(m_Plan.points[i]);
            m_Plan.points = std::move(points);
            m_RoutedPlan = m_Plan;
            m_LastPassedPoint = -1;
            break;
        }
        case 3: {
            {
                std::lock_guard<std::mutex> guard(m_Lock);
                m_bHasStart = false;
            }
            // The route is gone (arrival, or cleared): guidance says nothing
            // more about it, so the views drop its last manoeuvre, banner and
            // line here.
            notifyListeners(IRouterMainListener::ManoeuvresCleared, 0);
            notifyListeners(IRouterMainListener::ManoeuvresHidden, 0);
            notifyListeners(IRouterMainListener::BannerHidden, 0);
            notifyListeners(IRouterMainListener::FixInfoHidden, 0);
            break;
        }
        default:
            break;
    }
}

// Route following reports the finish near well before guidance speaks the
// arrival, and removing the route resets guidance: the route goes once the
// arrival message was played, the finish was passed, or the wait is over,
// whichever comes first.
void CRouterMain::onFixEvent(int32_t kind, int32_t index, int32_t type, double) {
    bool remove = false;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        if (kind == navcore::Key_point::finish && type == 2) {
            if (m_bRemovalPending) return;
            const int64_t now = m_Clock();
            if (m_bArrivalPlayed && now - m_ArrivalPlayedMs <= kArrivalWaitMs) {
                remove = true;
                clearArrivalLocked();
            } else {
                m_bRemovalPending = true;
                m_RemovalMarkMs = now;
            }
        } else if (kind == navcore::Key_point::finish && type == 3) {
            remove = m_bRemovalPending;
            clearArrivalLocked();
        } else if (type == 3) {
            m_LastPassedPoint = index;
        }
    }
    if (remove) queueRemoveRoute();
}

void CRouterMain::arrivalPlayed() {
    bool remove = false;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        if (m_bRemovalPending) {
            remove = true;
            clearArrivalLocked();
        } else {
            m_bArrivalPlayed = true;
            m_ArrivalPlayedMs = m_Clock();
        }
    }
    if (remove) queueRemoveRoute();
}

void CRouterMain::removeArrivedRouteWhenDue() {
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        if (!m_bRemovalPending || m_Clock() - m_RemovalMarkMs < kArrivalWaitMs) return;
        clearArrivalLocked();
    }
    queueRemoveRoute();
}

bool CRouterMain::arrivalRemovalPending() const {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_bRemovalPending;
}

void CRouterMain::clearArrivalLocked() {
    m_bRemovalPending = false;
    m_bArrivalPlayed = false;
}

void CRouterMain::changeRouteRecord(const std::function<void(RouteRecord&)>& change) {
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        change(m_RouteRecord);
    }
    notifyListeners(IRouterMainListener::ManoeuvreChanged, 0);
}

void CRouterMain::setBannerText(const CString& text) {
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_BannerText = text;
    }
    notifyListeners(IRouterMainListener::BannerShown, 0);
}

void CRouterMain::setRouteText(const CString& text) {
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_FixInfoText = text;
    }
    notifyListeners(IRouterMainListener::FixInfoShown, 0);
}

}  // namespace zozodi
