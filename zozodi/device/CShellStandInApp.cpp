#include "zozodi/device/CShellStandInApp.h"

#include "zozodi/device/CAboutBox.h"
#include "zozodi/framework/AppReady.h"
#include "zozodi/framework/CLoaderFSM.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CShellStandInApp, CBaseApp, "zozodi.eventhandler.baseapp.test_navcore")

CRefPtr<CRootFrame> CShellStandInApp::init() {
    CRefPtr<CRootFrame> root(new CRootFrame());
    root->setRect(rect());
    CRefPtr<CSplashDrawer> drawer(new CSplashDrawer());
    drawer->setCaption(CString(CLoaderFSM::splashCaption));
    drawer->setText(CString(notice));
    root->setDrawer(drawer);
    addRoot(root);
    // The About box, for where the system's message box cannot open.
    addRoot(CRefPtr<CRootFrame>(new CAboutRoot()));
    // The start-up root goes without a repaint of its own.
    SetNeedsDisplay();
    // Remote clients waiting for the start may go on: the first screen is up.
    signal_app_ready();
    return root;
}

}  // namespace zozodi
