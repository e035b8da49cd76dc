/*
 * Forwards the host calls to the application object when one exists: without one, adding a button
 * answers false, removal does nothing and the screen size reads zero.
 */
#include "zozodi/api/CApplicationCommandHost.h"

#include "zozodi/framework/CBaseApp.h"

namespace zozodi {

bool CApplicationCommandHost::addCustomButton(const CCustomButtonDesc& button) {
    CRefPtr<CBaseApp> app = CBaseApp::getInstance();
    if (!app) return false;
    return app->addCustomButton(button);
}

void CApplicationCommandHost::removeCustomButton(const CString& id) {
    if (CRefPtr<CBaseApp> app = CBaseApp::getInstance()) app->removeCustomButton(id);
}

void CApplicationCommandHost::getScreenMetrics(float& widthMm, float& heightMm, float& dpiX, float& dpiY) {
    CRefPtr<CBaseApp> app = CBaseApp::getInstance();
    widthMm = app ? app->rect().width : 0.0f;
    heightMm = app ? app->rect().height : 0.0f;
    // The densities come from CBaseApp statics and are read even without an application object.
    dpiX = CBaseApp::getScreenDpiX();
    dpiY = CBaseApp::getScreenDpiY();
}

}  // namespace zozodi
