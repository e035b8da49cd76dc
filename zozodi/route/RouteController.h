#pragma once
// The routing controller that the route commands and the plan helpers work
// on: the program's, made on first use, unless a test has put its own in
// place for a while.
namespace zozodi {

class CRouterMain;

CRouterMain& routeController();

// Makes `controller` the one routeController() gives until destroyed.
class ScopedRouteController {
public:
    explicit ScopedRouteController(CRouterMain& controller);
    ~ScopedRouteController();
    ScopedRouteController(const ScopedRouteController&) = delete;
    ScopedRouteController& operator=(const ScopedRouteController&) = delete;

private:
    CRouterMain* m_pPrevious;
};

}  // namespace zozodi
