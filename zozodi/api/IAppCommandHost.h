#pragma once
// What the "zozodi.api.app" commands need of the application object: the
// map screen's custom-button bar and the screen's size. The application
// object installs itself at start-up; without it the commands answer as an
// application without a user interface would. Every operation is called on
// the main thread.
#include <cstdint>

#include "zozodi/base/CString.h"

namespace zozodi {

// Components from 0 to 1; an alpha of -1 marks a colour that was not given.
struct CCustomButtonColor {
    float r = 0, g = 0, b = 0, a = -1.0f;
    bool operator==(const CCustomButtonColor&) const = default;
};

// A button for the custom-button bar. Index 0 of the look arrays is the
// normal look, 1 the highlighted one. Widths and heights of -1 were not
// given; flash times of 0 mean no flashing. The units are the bar's.
struct CCustomButtonDesc {
    enum Look { normal = 0, highlighted = 1 };
    CString id;
    CString text;
    CString insertBefore;
    uint32_t flashOffMs = 0;
    uint32_t flashOnMs = 0;
    CCustomButtonColor background[2];
    CCustomButtonColor textColor[2];
    CCustomButtonColor frameColor[2];
    float frameWidth[2] = {-1.0f, -1.0f};
    float textHeight[2] = {-1.0f, -1.0f};
    float x = 0, y = 0, width = 0, height = 0;
};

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
