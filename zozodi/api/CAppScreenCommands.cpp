/*
 * Implements the remote-control commands that open app screens or switch elements on the map
 * screen, each registered under its API name. The two screen commands post an enter-root request
 * for a named root class. The menu, user-functions and context-menu commands build an event and
 * broadcast it to the map root on the main thread. The add-bookmark command only writes a
 * process-wide atomic flag, which the main thread reads.
 */
#include "zozodi/api/CAppScreenCommands.h"

#include <atomic>

#include "zozodi/api/CContextMenuEnableEvent.h"
#include "zozodi/api/CMainThreadCommand.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CBaseApp.h"
#include "zozodi/framework/CFrameFSM.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CShowSearchInputScreenCommand, CApiCommand, "zozodi.api.app.showAppScreen.search.input")
ZOZODI_REGISTER_CLASS(CShowMainSettingsScreenCommand, CApiCommand, "zozodi.api.app.showAppScreen.settings.main")
ZOZODI_REGISTER_CLASS(CEnableMenuButtonCommand, CApiCommand, "zozodi.api.app.enableUIElement.main.buttons.menu")
ZOZODI_REGISTER_CLASS(CEnableUserFunctionsButtonCommand, CApiCommand,
                      "zozodi.api.app.enableUIElement.main.buttons.bookmarks")
ZOZODI_REGISTER_CLASS(CEnableContextMenuCommand, CApiCommand, "zozodi.api.app.enableUIElement.main.contextMenu")
ZOZODI_REGISTER_CLASS(CEnableAddBookmarkButtonCommand, CApiCommand,
                      "zozodi.api.app.enableUIElement.search.buttons.addBookmark")

namespace {

// Plain load and store with the default sequential ordering; no other data is published along with
// the flag, so nothing else needs ordering.
std::atomic<bool> g_addBookmarkButton{true};

// Arguments that are not an object, such as null or an array, enable. Examples: {"enable": false}
// gives false, while {"enable": 0} gives true because 0 is not a boolean.
bool readEnable(const Json::Value& args) {
    static constexpr char key[] = "enable";
    if (!args.isObject()) return true;
    // The length leaves out the terminating zero, so the lookup matches exactly the six letters of
    // the key.
    const Json::Value* enable = args.find(key, key + sizeof key - 1);
    return !(enable && enable->isBool()) || enable->asBool();
}

// Posts the event into the map root's queue, when that root is current or
// stacked, and dispatches it at once. Frames and their machines belong to
// the main thread, so that is where it happens; without a main thread there
// is no map screen to change.
bool sendToMapScreen(CEvent* event, Json::Value& result) {
    // The counted reference is taken before anything else, so the event is held on the early
    // return as well as after the broadcast.
    const CRefPtr<CEvent> counted(event);
    const CClassInfo* mapRoot = findClass("zozodi.root.navcore");
    // Without the map root class there is nothing to notify, and the command still reports
    // success.
    if (!mapRoot) return true;
    // The lambda captures counted and mapRoot by reference, so it relies on running before this
    // call returns.
    return CMainThreadCommand::runOnMainThreadIfRunning(result, [&] {
        // A missing application object skips the broadcast silently; only mapRoot is addressed.
        if (CRefPtr<CBaseApp> app = CBaseApp::getInstance()) app->broadcast(counted, mapRoot, false);
    });
}

// findClass may give null for a machine class that is not registered, and the event carries that
// null as it is.
bool showMapScreenFrame(const char* machineKey, const Json::Value& args, Json::Value& result) {
    // While the machine's class is not there, no frame answers to the event.
    return sendToMapScreen(new CShowFrameEvent(findClass(machineKey), readEnable(args), true), result);
}

}  // namespace

bool add_bookmark_button_enabled() { return g_addBookmarkButton.load(); }

void set_add_bookmark_button_enabled(bool enabled) { g_addBookmarkButton.store(enabled); }

// Arguments and result are ignored; the root is entered with an empty event and success is
// reported at once.
bool CShowSearchInputScreenCommand::execute(const Json::Value&, Json::Value&) {
    postEnterRoot(findClass("zozodi.root.address_search"), CRefPtr<CEvent>());
    return true;
}

bool CShowMainSettingsScreenCommand::execute(const Json::Value&, Json::Value&) {
    postEnterRoot(findClass("zozodi.root.settings.main"), CRefPtr<CEvent>());
    return true;
}

bool CEnableMenuButtonCommand::execute(const Json::Value& args, Json::Value& result) {
    return showMapScreenFrame("zozodi.fsm.mainmenu.button", args, result);
}

bool CEnableUserFunctionsButtonCommand::execute(const Json::Value& args, Json::Value& result) {
    return showMapScreenFrame("zozodi.fsm.framefsm.userfuntionsbtn", args, result);
}

bool CEnableContextMenuCommand::execute(const Json::Value& args, Json::Value& result) {
    // Maps the boolean onto the event's 1 or 0 byte.
    return sendToMapScreen(new CContextMenuEnableEvent(readEnable(args) ? 1 : 0), result);
}

// Nothing is posted to the main thread; the new value takes effect only where
// add_bookmark_button_enabled is read.
bool CEnableAddBookmarkButtonCommand::execute(const Json::Value& args, Json::Value&) {
    set_add_bookmark_button_enabled(readEnable(args));
    return true;
}

}  // namespace zozodi
