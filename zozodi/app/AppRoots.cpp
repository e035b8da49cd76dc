/*
 * Builds the application's screens from a fixed table. Each row names a root class and a machine
 * class, or a subsystem factory, and the child frames to attach, each child pairing a factory
 * member of the wiring with a rect member of AppLayout. build_app_roots walks the table in order.
 * build_app_root creates a root, registers it with the app, drops a duplicate of an existing
 * class, then adds the children, which also post the route-restore event and collect the
 * map-covering rectangles for the map drawer's label keep-out.
 */
#include "zozodi/app/AppRoots.h"

#include "platform/log.h"
#include "zozodi/framework/CBaseApp.h"
#include "zozodi/framework/CFSM.h"
#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/framework/CHideEmergingMapPanelsEvent.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/framework/GenericDrawers.h"
#include "zozodi/framework/MainMenuItems.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/mapscreen/CNavcoreDrawer.h"
#include "zozodi/settings/CMainMenuButtonFSM.h"

namespace zozodi {

namespace {

using F = AppFrameFactories;
using L = AppLayout;

const char* const routeRestoreRow = "route restore banner";

// context.wiring is read without a check, so every builder here needs a context whose wiring is
// set.
const AppClassSource& classesOf(const AppRootContext& context) { return context.wiring->classes; }

// An unset class source or an unknown key gives an empty pointer; otherwise the result is whatever
// assignCast makes of createFSM's object.
CRefPtr<CFrameFSM> frameMachine(const AppClassSource& classes, const char* key) {
    const CClassInfo* record = classes ? classes(key) : nullptr;
    CRefPtr<CFrameFSM> machine;
    if (record) assignCast(machine, createFSM(record));
    return machine;
}

// Makes the panels of the map screen give way to the route restore banner
// at their next look at the map root's queue.
void announceRouteRestore(const CRefPtr<CRootFrame>& mapRoot, const CRectF& banner) {
    CRefPtr<CHideEmergingMapPanelsEvent> event = CHideEmergingMapPanelsEvent::shared();
    // arm takes the rectangle as a plain {x, y, width, height} array.
    const float rect[4] = {banner.x, banner.y, banner.width, banner.height};
    event->arm(uint64_t(mapRoot->queue().now()), 0, 2, rect, 0);
    mapRoot->queue().post(CRefPtr<CEvent>(event.get()));
}

// The controls that stand over the map for as long as the map screen shows:
// the map keeps its labels from under them.
bool coversTheMap(const std::string& name) {
    // Matched by name text, so renaming one of these rows in app_root_table drops it from the
    // keep-out list; the traffic panel, context menu, banner and emerging menu are never counted.
    return name == "MENU button" || name == "clock panel" || name == "user-functions button" || name == "map scaler" ||
           name == "custom button bar";
}

void addChildren(const CRefPtr<CRootFrame>& root, const AppRootRow& row, const AppRootContext& context) {
    std::vector<CRectF> controls;
    for (const AppChildRow& child : row.children) {
        // A pointer-to-member picks this row's factory out of the wiring's frame factories.
        const AppFrameFactory& factory = context.wiring->frames.*child.factory;
        if (!factory) continue;  // its subsystem is not built yet
        AppFrameArgs args;
        // The row's AppLayout member is called on the shared layout; &L::clockPanel, for one,
        // gives {W - wC, 0, wC, hC}.
        args.rect = (context.layout->*child.rect)();
        if (child.withMapDrawer) args.mapDrawer = context.mapDrawer;
        args.drawerOption = child.drawerOption;
        if (child.customButtonHost) args.customButtonHost = context.customButtonHost;
        args.classes = &context.wiring->classes;
        CRefPtr<CFrame> frame = factory(args);
        // A factory may give no frame; the row is then skipped and nothing is added for it.
        if (!frame) continue;
        root->addChild(frame);
        if (child.hidden) frame->setVisible(false, false);
        // Compared by pointer, not text: only the row built from routeRestoreRow itself matches.
        if (child.name == routeRestoreRow) announceRouteRestore(root, args.rect);
        // Hidden rows are left out, so the map keeps no labels away from frames it does not show.
        if (!child.hidden && coversTheMap(child.name)) controls.push_back(args.rect);
    }
    // Only the map-drawn root sets the keep-out, and only when its drawer is a CNavcoreDrawer; the
    // list is handed over even when it is empty.
    if (row.drawer == AppRootDrawer::map)
        if (auto* map = queryAs<CNavcoreDrawer>(context.mapDrawer.get()))
            map->setLabelKeepOut(CNavcoreDrawer::kScreenControls, std::move(controls));
}

}  // namespace

// Built once on the first call; in each child row the fields after the rect are, in order,
// withMapDrawer, drawerOption, hidden and customButtonHost.
const std::vector<AppRootRow>& app_root_table() {
    static const std::vector<AppRootRow> table = {
        {"zozodi.root.navcore", "zozodi.fsm.frame.map", AppRootDrawer::map,
         {
             {"MENU button", &F::menuButton, &L::menuButton},
             {"clock panel", &F::clockPanel, &L::clockPanel},
             {"user-functions button", &F::userFunctionsButton, &L::userFunctionsButton},
             {"traffic panel", &F::jamPanel, &L::jamPanel},
             {"map scaler", &F::mapScaler, &L::mapScaler, true, 1},
             {"route progress", &F::routerInformer, &L::routeProgressStrip, true},
             {"context menu", &F::contextMenu, &L::contextMenu},
             {routeRestoreRow, &F::routeRestore, &L::routeRestoreBanner},
             {"custom button bar", &F::customButtonBar, &L::customButtonBar, false, 0, false, true},
             {"emerging menu", &F::emergingMenu, &L::emergingMenu, true},
         }},
        {"zozodi.map_open.root", "zozodi.fsm.map_open", AppRootDrawer::haze, {}},
        {"zozodi.root.mainmenu", "zozodi.fsm.mainmenu", AppRootDrawer::haze, {}},
        {"zozodi.root.address_search", "zozodi.fsm.address_search", AppRootDrawer::haze,
         {
             {"keyboard", &F::keyboard, &L::keyboard},
             {"map scaler", &F::mapScaler, &L::hiddenMapScaler, true, 0, true},
             {"routing context menu", &F::routingContextMenu, &L::routingContextMenu},
         }},
        {"zozodi.root.bookmarks", "zozodi.fsm.bookmarks", AppRootDrawer::haze,
         {
             {"keyboard", &F::keyboard, &L::keyboard},
             {"map scaler", &F::mapScaler, &L::hiddenMapScaler, true, 0, true},
             {"routing context menu", &F::routingContextMenu, &L::routingContextMenu},
         }},
        {"zozodi.root.LocationManagerRoot", nullptr, AppRootDrawer::factory, {}},
        {"zozodi.root.route", "zozodi.fsm.route", AppRootDrawer::haze,
         {
             {"route tab", &F::routeTab, &L::routeTab},
             {"route progress", &F::routerInformer, &L::routeProgress, true},
         }},
        {"zozodi.root.trip_computer", "zozodi.fsm.trip_computer", AppRootDrawer::haze, {}},
        // The on-screen keyboard renames tracks.
        {"zozodi.root.tracker", "zozodi.fsm.tracker", AppRootDrawer::haze, {{"keyboard", &F::keyboard, &L::keyboard}}},
        {"zozodi.root.settings.main", "zozodi.fsm.settings.main", AppRootDrawer::haze, {}},
        {"zozodi.root.quit", "zozodi.fsm.quit", AppRootDrawer::haze, {}},
        {"zozodi.root.about", "zozodi.fsm.aboutdlg", AppRootDrawer::haze, {}},
        {"zozodi.root.jam_settings", "zozodi.fsm.jam_settings", AppRootDrawer::haze, {}},
        // The online sub-menu, entered from the list of settings pages.
        {"zozodi.root.menu_sub_list", "zozodi.fsm.menu_sub_list", AppRootDrawer::haze, {}},
        {"zozodi.root.autoscale", "zozodi.fsm.autoscalefsm", AppRootDrawer::haze,
         {
             {"curve editor", &F::curveEditor, &L::curveEditor},
         }},
    };
    return table;
}

CRefPtr<CRootFrame> build_app_root(CBaseApp& app, const AppRootRow& row, const AppRootContext& context) {
    const AppClassSource& classes = classesOf(context);
    const CRectF screen = context.layout->screen();
    CRefPtr<CRootFrame> root;
    // A factory row gets its root whole from the wiring's locationManagerRoot factory, on the haze
    // drawer, with no class lookup.
    if (row.drawer == AppRootDrawer::factory) {
        const AppRootFactory& factory = context.wiring->frames.locationManagerRoot;
        if (!factory) return root;
        root = factory(screen, context.hazeDrawer);
    } else {
        const CClassInfo* rootClass = classes ? classes(row.rootKey) : nullptr;
        const CClassInfo* machineClass = classes ? classes(row.machineKey) : nullptr;
        // A missing class leaves the screen unbuilt and unregistered, with no log line.
        if (!rootClass || !machineClass) return root;
        assignCast(root, rootClass->createInstance());
        if (!root) {
            platform::log_printf("REvezOdidevuZuz: %s is not a root", row.rootKey);
            return root;
        }
        root->setRect(screen);
        // Only the map row draws with the map drawer; every other class-built root shares the haze
        // drawer.
        root->setDrawer(row.drawer == AppRootDrawer::map ? context.mapDrawer : context.hazeDrawer);
        CRefPtr<CFrameFSM> machine;
        assignCast(machine, createFSM(machineClass));
        root->setFSM(machine);
    }
    if (!root) return root;
    // Added first, then looked up by class: when the lookup returns another root, the new one gets
    // no children and no rootDone call.
    app.addRoot(root);
    // A root of that class was there first: it stays.
    if (app.findRoot(root->getClass()) != root) {
        platform::log_printf("REvezOdidevuZuz: a root of %s exists already; the new one is dropped", row.rootKey);
        return CRefPtr<CRootFrame>();
    }
    addChildren(root, row, context);
    platform::log_printf("REvezOdidevuZuz: screen %s built", row.rootKey);
    // Runs only for roots that were kept, after all their children.
    if (context.rootDone) context.rootDone();
    return root;
}

void build_app_roots(CBaseApp& app, const AppRootContext& context) {
    // Results are discarded; a row that fails just leaves that screen absent.
    for (const AppRootRow& row : app_root_table()) build_app_root(app, row, context);
}

CRefPtr<CFrame> CreateMenuButton(const AppFrameArgs& args) {
    // A null classes pointer becomes an empty source, so the lookup gives no machine and no button
    // is made.
    CRefPtr<CFrameFSM> machine =
        frameMachine(args.classes ? *args.classes : AppClassSource(), "zozodi.fsm.mainmenu.button");
    if (!machine) return CRefPtr<CFrame>();
    CRefPtr<CRoundedRectWithTextDrawer> drawer(new CRoundedRectWithTextDrawer());
    drawer->setLineWidth(theme_line_width(false));
    drawer->setFrameColor(theme_frame_color(false));
    drawer->setFillColor(theme_fill_color(false));
    drawer->setShape(CRoundedRectWithTextDrawer::tab);
    drawer->setCorner(0.2f, 0.03f);
    TextId text = nullptr;
    make_text_id(text, "T_ID_MENU");
    drawer->setText(text);
    drawer->setFontSizeFactor(0.7f);
    drawer->setTextColor(theme_text_color(false));
    CRefPtr<CFrame> button(new CFrame());
    button->setRect(args.rect);
    button->setDrawer(CRefPtr<CDrawer>(drawer.get()));
    // A short press enters the main menu.
    if (auto* menuButton = queryAs<CMainMenuButtonFSM>(machine.get()))
        menuButton->setAction(CMainMenuItem::enterRoot, findClass("zozodi.root.mainmenu"));
    button->setFSM(machine);
    return button;
}

}  // namespace zozodi
