#include "zozodi/api/CApplicationCommandHost.h"

#include "zozodi/framework/CBaseApp.h"

namespace zozodi {

namespace {

void copyColour(const CCustomButtonColor& from, float (&to)[4]) {
    to[0] = from.r;
    to[1] = from.g;
    to[2] = from.b;
    to[3] = from.a;
}

}  // namespace

bool CApplicationCommandHost::addCustomButton(const CCustomButtonDesc& button) {
    CRefPtr<CBaseApp> app = CBaseApp::getInstance();
    if (!app) return false;
    CCustomButtonStyle style;
    style.flashOffMs = button.flashOffMs;
    style.flashOnMs = button.flashOnMs;
    // Background, text and frame colours, each normal then highlighted.
    for (int look = 0; look < 2; ++look) {
        copyColour(button.background[look], style.colours[0 + look]);
        copyColour(button.textColor[look], style.colours[2 + look]);
        copyColour(button.frameColor[look], style.colours[4 + look]);
        style.frameWidths[look] = button.frameWidth[look];
        style.textHeights[look] = button.textHeight[look];
    }
    style.box = CRectF{button.x, button.y, button.width, button.height};
    return app->addCustomButton(button.text, button.id, button.insertBefore, style);
}

void CApplicationCommandHost::removeCustomButton(const CString& id) {
    if (CRefPtr<CBaseApp> app = CBaseApp::getInstance()) app->removeCustomButton(id);
}

void CApplicationCommandHost::getScreenMetrics(float& widthMm, float& heightMm, float& dpiX, float& dpiY) {
    CRefPtr<CBaseApp> app = CBaseApp::getInstance();
    widthMm = app ? app->rect().width : 0.0f;
    heightMm = app ? app->rect().height : 0.0f;
    dpiX = CBaseApp::getScreenDpiX();
    dpiY = CBaseApp::getScreenDpiY();
}

}  // namespace zozodi
