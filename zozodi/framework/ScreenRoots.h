#pragma once
// Root classes of screens whose subsystems build them later: each gives its
// screen a class key of its own, so that the application can find, enter
// and broadcast to it, and the screens built later name these records.
// They add nothing to CRootFrame.
#include "zozodi/framework/CFrame.h"

namespace zozodi {

// "zozodi.root.route": route planning.
class CRouteRoot : public CRootFrame {
    ZOZODI_CLASS(CRouteRoot)
};

// "zozodi.root.address_search": address and object search.
class CAddressSearchRoot : public CRootFrame {
    ZOZODI_CLASS(CAddressSearchRoot)
};

// "zozodi.root.bookmarks": the bookmarks.
class CBookmarksRoot : public CRootFrame {
    ZOZODI_CLASS(CBookmarksRoot)
};

// "zozodi.root.LocationManagerRoot": the GPS source screen.
class CLocationManagerRoot : public CRootFrame {
    ZOZODI_CLASS(CLocationManagerRoot)
};

// "zozodi.root.trip_computer": heading, position, speed and trip values.
class CTripComputerRoot : public CRootFrame {
    ZOZODI_CLASS(CTripComputerRoot)
};

// "zozodi.root.tracker": the recorded tracks.
class CTrackerRoot : public CRootFrame {
    ZOZODI_CLASS(CTrackerRoot)
};

// "zozodi.root.quit": the quit dialog.
class CQuitRoot : public CRootFrame {
    ZOZODI_CLASS(CQuitRoot)
};

// "zozodi.root.jam_settings": the traffic settings.
class CJamSettingsRoot : public CRootFrame {
    ZOZODI_CLASS(CJamSettingsRoot)
};

}  // namespace zozodi
