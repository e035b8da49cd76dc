#pragma once
// "zozodi.eventhandler.baseapp.test_navcore": the application object the
// shell creates. Until the navigator's own screens exist, this stand-in
// shows one screen with the program's name and says that the map is not
// available yet; the start-up wizard runs before it as it will later.
#include "zozodi/framework/CBaseApp.h"

namespace zozodi {

class CShellStandInApp : public CBaseApp {
    ZOZODI_CLASS(CShellStandInApp)
public:
    static constexpr const char* classKey = "zozodi.eventhandler.baseapp.test_navcore";
    static constexpr const char* notice = "The map is not available yet";

    CRefPtr<CRootFrame> init() override;
};

}  // namespace zozodi
