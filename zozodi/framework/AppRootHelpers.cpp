/*
 * Each helper fetches the application instance and forwards to it. When getInstance gives none, it
 * does nothing, or returns {0, 0}.
 */
#include "zozodi/framework/AppRootHelpers.h"

#include "zozodi/framework/CBaseApp.h"

namespace zozodi {

void broadcast_to_roots(const CRefPtr<CEvent>& event, const CClassInfo* rootClass, bool postOnly) {
    if (CRefPtr<CBaseApp> app = CBaseApp::getInstance()) app->broadcast(event, rootClass, postOnly);
}

void send_to_current_root(const CRefPtr<CEvent>& event, bool postOnly) {
    if (CRefPtr<CBaseApp> app = CBaseApp::getInstance()) app->sendToRoot(event, postOnly);
}

CPointF app_screen_size() {
    // Width and height come from the application's rect.
    if (CRefPtr<CBaseApp> app = CBaseApp::getInstance()) return {app->rect().width, app->rect().height};
    return {0, 0};
}

}  // namespace zozodi
