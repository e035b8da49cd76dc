#pragma once
// What the "zozodi.api.app" commands need of the application object: the
// map screen's custom-button bar and the screen's size. The application
// object installs itself at start-up; without it the commands answer as an
// application without a user interface would. Every operation is called on
// the main thread.
#include <cstdint>

#include "zozodi/base/CString.h"
#include "zozodi/framework/CCustomButtonDesc.h"

namespace zozodi {

class IAppCommandHost {
public:
    virtual ~IAppCommandHost() = default;
    // False when the bar does not exist yet or refuses the button (its id is taken).
    virtual bool addCustomButton(const CCustomButtonDesc& button) = 0;
    // Nothing when there is no such button.
    virtual void removeCustomButton(const CString& id) = 0;
    // The screen in millimetres and the window's densities (96 when there is
    // no graph context yet).
    virtual void getScreenMetrics(float& widthMm, float& heightMm, float& dpiX, float& dpiY) = 0;
};

// Installed by the program at start-up, before the main thread runs, and
// removed after it has ended; null while there is none.
void set_app_command_host(IAppCommandHost* host);
IAppCommandHost* app_command_host();

}  // namespace zozodi
