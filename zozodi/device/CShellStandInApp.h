#pragma once
// "zozodi.eventhandler.baseapp.test_navcore": the application object the
// shell creates. Until the navigator's own application object exists, this
// stand-in builds the screens that are there: the map-opening screen
// ("zozodi.map_open.root" with "zozodi.fsm.map_open"), shown first, and the
// map screen ("zozodi.root.navcore" with the map drawer
// "zozodi.drawer.navcore" and its machine "zozodi.fsm.frame.map"), which an
// opened map changes to. All come by their registered names; without them
// it shows one text screen saying that the map is not available yet. The
// start-up wizard runs before it as it will later.
#include "zozodi/framework/CBaseApp.h"

namespace zozodi {

class CShellStandInApp : public CBaseApp {
    ZOZODI_CLASS(CShellStandInApp)
public:
    static constexpr const char* classKey = "zozodi.eventhandler.baseapp.test_navcore";
    static constexpr const char* notice = "The map is not available yet";

    CRefPtr<CRootFrame> init() override;

private:
    // A root of the registered class with its drawer (the drawer of
    // `drawerKey`, else a plain background) and machine, added to the
    // roots; empty when the classes are not there.
    CRefPtr<CRootFrame> makeRoot(const char* rootKey, const char* machineKey, const char* drawerKey = nullptr);
};

}  // namespace zozodi
