#pragma once
// IRouterMainListener: what the guidance widgets hear from the routing
// controller about guidance's messages.
#include <cstdint>

namespace zozodi {

class IRouterMainListener {
public:
    enum Code : int32_t {
        ManoeuvresCleared = 1,
        ManoeuvreChanged = 2,  // read CRouterMain::routeRecord
        ManoeuvresShown = 3,
        ManoeuvresHidden = 4,
        BannerShown = 5,  // read the banner text
        BannerHidden = 6,
        FixInfoShown = 7,  // read CRouterMain::routeText
        FixInfoHidden = 8,
    };

    virtual ~IRouterMainListener() = default;
    virtual void onRouterEvent(int32_t code, int32_t argument) = 0;
};

}  // namespace zozodi
