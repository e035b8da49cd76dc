#include "zozodi/device/CShellStandInApp.h"

#include "zozodi/device/CAboutBox.h"
#include "zozodi/framework/AppReady.h"
#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/framework/CLoaderFSM.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CShellStandInApp, CBaseApp, "zozodi.eventhandler.baseapp.test_navcore")

CRefPtr<CRootFrame> CShellStandInApp::makeRoot(const char* rootKey, const char* machineKey, const char* drawerKey) {
    CRefPtr<CRootFrame> root;
    assignCast(root, BuildByName(rootKey));
    if (!root) return root;
    root->setRect(rect());
    if (drawerKey) {
        CRefPtr<CDrawer> drawer;
        assignCast(drawer, BuildByName(drawerKey));
        root->setDrawer(drawer);
    }
    // A root that brings no drawer of its own gets the plain background
    // that the theme's text stands out on.
    if (!root->getOwnDrawer()) root->setDrawer(CRefPtr<CDrawer>(new CSplashDrawer()));
    if (machineKey) {
        CRefPtr<CFrameFSM> machine;
        assignCast(machine, createFSM(findClass(machineKey)));
        if (!machine) return nullptr;
        root->setFSM(machine);
    }
    addRoot(root);
    return root;
}

CRefPtr<CRootFrame> CShellStandInApp::init() {
    // The map screen: the one map drawer and the screen's machine.
    makeRoot("zozodi.root.navcore", "zozodi.fsm.frame.map", "zozodi.drawer.navcore");
    CRefPtr<CRootFrame> first = makeRoot("zozodi.map_open.root", "zozodi.fsm.map_open");
    if (!first) {
        first = new CRootFrame();
        first->setRect(rect());
        CRefPtr<CSplashDrawer> drawer(new CSplashDrawer());
        drawer->setCaption(CString(CLoaderFSM::splashCaption));
        drawer->setText(CString(notice));
        first->setDrawer(drawer);
        addRoot(first);
    }
    // The About box, for where the system's message box cannot open.
    addRoot(CRefPtr<CRootFrame>(new CAboutRoot()));
    // The start-up root goes without a repaint of its own.
    SetNeedsDisplay();
    // Remote clients waiting for the start may go on: the first screen is up.
    signal_app_ready();
    return first;
}

}  // namespace zozodi
