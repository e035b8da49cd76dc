#pragma once
// The app commands' view of the running program: the application object's
// custom-button bar and its screen. What the application object cannot do
// yet (a program without the map screen has no bar) it refuses, and the
// commands answer as for an application without that part of the UI.
#include "zozodi/api/IAppCommandHost.h"

namespace zozodi {

class CApplicationCommandHost final : public IAppCommandHost {
public:
    bool addCustomButton(const CCustomButtonDesc& button) override;
    void removeCustomButton(const CString& id) override;
    // The application object's screen in millimetres (0 without one) and
    // the window graph context's densities (96 without one).
    void getScreenMetrics(float& widthMm, float& heightMm, float& dpiX, float& dpiY) override;
};

}  // namespace zozodi
