#pragma once
// The application's screens: which roots exist, with which machine, drawer
// and child frames, in the order the application builds them. A root is
// built only when its root class and its machine class are found (a root
// that a subsystem builds whole, only when that subsystem's factory is
// set); a child frame only when its factory is set and gives a frame.
// Entering a root that was not built does nothing, so a screen without a
// way back can never be reached.
#include <functional>
#include <vector>

#include "zozodi/app/AppLayout.h"
#include "zozodi/app/AppWiring.h"

namespace zozodi {

class CBaseApp;

// One child frame of a root, in the order the root holds them.
struct AppChildRow {
    const char* name;
    AppFrameFactory AppFrameFactories::*factory;
    CRectF (AppLayout::*rect)() const;
    bool withMapDrawer = false;
    int32_t drawerOption = 0;
    bool hidden = false;             // hidden at once, without a redraw
    bool customButtonHost = false;   // gets the application's host field
};

enum class AppRootDrawer { haze, map, factory };

struct AppRootRow {
    const char* rootKey;
    const char* machineKey;  // null: the root factory builds it whole
    AppRootDrawer drawer;
    std::vector<AppChildRow> children;
};

// The fourteen roots, in building order; the map root's children first.
const std::vector<AppRootRow>& app_root_table();

// What the builder hands on: the shared drawers and the host field.
struct AppRootContext {
    const AppWiring* wiring = nullptr;
    const AppLayout* layout = nullptr;
    CRefPtr<CDrawer> mapDrawer;
    CRefPtr<CDrawer> hazeDrawer;
    ICustomButtonHost** customButtonHost = nullptr;
    // Called after each root is complete (the start's memory probe).
    std::function<void()> rootDone;
};

// Builds one root with its children and adds it to `app`; the root built,
// or empty when its classes are not there. A root whose class `app` holds
// already stays; the new one is dropped and empty is returned.
CRefPtr<CRootFrame> build_app_root(CBaseApp& app, const AppRootRow& row, const AppRootContext& context);
// Every root of the table, in its order.
void build_app_roots(CBaseApp& app, const AppRootContext& context);

// The map screen's MENU button: a rounded panel with "T_ID_MENU" in the
// theme's colours, run by "zozodi.fsm.mainmenu.button"; empty while that
// machine is not there.
CRefPtr<CFrame> CreateMenuButton(const AppFrameArgs& args);

}  // namespace zozodi
