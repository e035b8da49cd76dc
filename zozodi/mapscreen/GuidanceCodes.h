#pragma once
// Guidance's codes 1 to 8 as the map views keep them (GuidanceDisplay): the
// manoeuvre list, whether it shows, and the texts of the top banner and the
// bottom line.
#include <cstdint>

#include "zozodi/mapscreen/GuidanceDisplay.h"
#include "zozodi/route/CRouterMain.h"
#include "zozodi/route/IRouterMainListener.h"

namespace zozodi {

// Answers whether the code was one of guidance's.
inline bool apply_guidance_code(GuidanceDisplay& drawer, const CRouterMain& router, int32_t code) {
    switch (code) {
    case IRouterMainListener::ManoeuvresCleared:
        drawer.clearManeuvers();
        return true;
    case IRouterMainListener::ManoeuvreChanged:
        drawer.addManeuver(router.routeRecord());
        return true;
    case IRouterMainListener::ManoeuvresShown:
    case IRouterMainListener::ManoeuvresHidden:
        drawer.setManeuversVisible(code == IRouterMainListener::ManoeuvresShown);
        return true;
    case IRouterMainListener::BannerShown:
        drawer.setTopBanner(router.bannerText(), true);
        return true;
    case IRouterMainListener::BannerHidden:
        drawer.setTopBanner(CString(), false);
        return true;
    case IRouterMainListener::FixInfoShown:
        drawer.setBottomLine(router.routeText(), true);
        return true;
    case IRouterMainListener::FixInfoHidden:
        drawer.setBottomLine(CString(), false);
        return true;
    default:
        return false;
    }
}

}  // namespace zozodi
