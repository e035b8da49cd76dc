/*
 * Gives route commands the controller a test installed through ScopedRouteController, or else the
 * program's own; nested scopes each restore the one before.
 */
#include "zozodi/route/RouteController.h"

#include <atomic>

#include "zozodi/route/CRouterMain.h"

namespace zozodi {

namespace {
std::atomic<CRouterMain*> g_pInstalled{nullptr};
}

CRouterMain& routeController() {
    if (CRouterMain* installed = g_pInstalled.load(std::memory_order_acquire)) return *installed;
    return CRouterMain::instance();
}

// The exchange keeps the displaced controller so that the destructor can put it back.
ScopedRouteController::ScopedRouteController(CRouterMain& controller)
    : m_pPrevious(g_pInstalled.exchange(&controller, std::memory_order_acq_rel)) {}

ScopedRouteController::~ScopedRouteController() { g_pInstalled.store(m_pPrevious, std::memory_order_release); }

}  // namespace zozodi
