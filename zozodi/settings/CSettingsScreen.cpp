/*
 * Builds the settings machine: a graph of page states joined by event transitions, plus caption
 * bookkeeping around the root's activation. getInitialState makes each fixed page with its drawer
 * and adds the route page only when its event class is registered. It then adds one state for each
 * usable entry of settings_pages(); each is opened from the list page and returns to it. Every
 * state, main included, has a deactivate transition to main. handle passes each event to CFrameFSM
 * first. Afterwards it records the caption depth on activation and pops captions back down to that
 * depth on deactivation.
 */
#include "zozodi/settings/CSettingsScreen.h"

#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CTitlePath.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/online/CJamSettingsMainState.h"
#include "zozodi/online/JamSettingsEvents.h"
#include "zozodi/settings/CQuitDialog.h"
#include "zozodi/settings/CSettingsApplyPage.h"
#include "zozodi/settings/CSettingsLanguagesPage.h"
#include "zozodi/settings/CSettingsListDrawer.h"
#include "zozodi/settings/CSettingsListState.h"
#include "zozodi/settings/CSettingsMainPage.h"
#include "zozodi/settings/SettingsEvents.h"
#include "zozodi/settings/SettingsPages.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CSettingsRoot, CRootFrame, "zozodi.root.settings.main")
ZOZODI_REGISTER_CLASS(CSettingsFSM, CFrameFSM, "zozodi.fsm.settings.main")

namespace {

using StateRef = CRefPtr<CFSMState>;

// Creates an instance from a class record and casts it to T. A null record gives an empty pointer,
// so every caller tests the result or passes it on to pageOf, which tolerates it.
template <class T>
CRefPtr<T> made(const CClassInfo* record) {
    CRefPtr<T> object;
    if (record) assignCast(object, CRefPtr<CObject>(record->createInstance()));
    return object;
}

// A page state with its drawer (none when `drawer` is null or no drawer).
StateRef pageOf(CRefPtr<CFrameState> state, CRefPtr<CDrawer> drawer) {
    // The drawer is attached only when both are present. A null state yields an empty StateRef,
    // which the route and list code below treat as no page.
    if (state && drawer) state->setDrawer(drawer);
    return StateRef(state.get());
}

}  // namespace

void CSettingsFSM::getInitialState(CRefPtr<CFSMState>& state) {
    const SettingsClassSource& classes = settings_class_source();
    const StateRef main = pageOf(CRefPtr<CFrameState>(new CSettingsMainState()),
                                 CRefPtr<CDrawer>(new CSettingsMainDrawer()));
    const StateRef languages = pageOf(CRefPtr<CFrameState>(new CSettingsLanguagesState()),
                                      CRefPtr<CDrawer>(new CSettingsLanguagesDrawer()));
    const StateRef jams = pageOf(CRefPtr<CFrameState>(new CJamSettingsMainState()),
                                 made<CDrawer>(classes("zozodi.drawer.jamsettings.main")));
    const StateRef list = pageOf(CRefPtr<CFrameState>(new CSettingsListState()),
                                 CRefPtr<CDrawer>(new CSettingsListDrawer(&settings_pages())));
    const StateRef apply = pageOf(CRefPtr<CFrameState>(new CSettingsApplyState()),
                                  CRefPtr<CDrawer>(new CSettingsApplyDrawer()));
    const StateRef closing = pageOf(CRefPtr<CFrameState>(new CQuitMainState()),
                                    CRefPtr<CDrawer>(new CQuitProgressDrawer()));
    // The route page comes with the route screens: without its classes the
    // main page's route button finds no transition and changes nothing.
    const CClassInfo* routeEvent = classes("zozodi.event.settings.route");
    const CClassInfo* routeUpdate = classes("zozodi.event.settings.route.update");
    StateRef route;
    // Even with the event class present, a missing state class makes pageOf return an empty ref,
    // so `route` stays empty and every route transition below is skipped.
    if (routeEvent)
        route = pageOf(made<CFrameState>(classes("zozodi.state.settings.route")),
                       made<CDrawer>(classes("zozodi.drawer.settings.route")));

    const CClassInfo* activate = &CActivateRootEvent::classInfo();
    const CClassInfo* deactivate = &CDeactivateRootEvent::classInfo();
    const CClassInfo* back = &CSettingsBackEvent::classInfo();
    // Activate and deactivate map main onto itself, so these events are accepted while main is
    // current.
    addTransition(main, activate, main);
    addTransition(main, deactivate, main);
    addTransition(main, &CSettingsLanguagesEvent::classInfo(), languages);
    addTransition(main, &CJamSettingsEvent::classInfo(), jams);
    if (route) addTransition(main, routeEvent, route);
    addTransition(main, &CSettingsOpenListEvent::classInfo(), list);
    // The same event that opens the languages page also closes it.
    addTransition(languages, &CSettingsLanguagesEvent::classInfo(), main);
    addTransition(languages, deactivate, main);
    addTransition(jams, back, main);
    // Update events keep the jam page current, looping it onto itself.
    addTransition(jams, &CJamSettingsUpdateEvent::classInfo(), jams);
    addTransition(jams, &CJamLightUpdateEvent::classInfo(), jams);
    addTransition(jams, deactivate, main);
    if (route) {
        addTransition(route, back, main);
        if (routeUpdate) addTransition(route, routeUpdate, route);
        addTransition(route, deactivate, main);
    }
    addTransition(list, back, main);
    addTransition(list, deactivate, main);
    // Apply is reached only from a list page (see the loop), so its back goes to the list, not to
    // main.
    addTransition(apply, back, list);
    addTransition(apply, deactivate, main);
    // The closing page has no back transition; only deactivation leaves it.
    addTransition(apply, &CQuitEvent::classInfo(), closing);
    addTransition(closing, deactivate, main);

    // The list's pages; of two entries with the same event the first wins.
    for (const CSettingsListItem& entry : settings_pages()) {
        if (!entry.m_Event || !entry.m_StateClass) continue;
        CRefPtr<CFrameState> made_state = made<CFrameState>(entry.m_StateClass);
        // An entry whose class creates nothing is skipped the same way as one without classes.
        if (!made_state) continue;
        const StateRef page = pageOf(made_state, made<CDrawer>(entry.m_DrawerClass));
        const CClassInfo* opening = entry.m_Event->getClass();
        addTransition(list, opening, page);
        // The page's own opening event re-enters it.
        addTransition(page, opening, page);
        addTransition(page, &CSettingsApplyEvent::classInfo(), apply);
        addTransition(page, back, list);
        addTransition(page, deactivate, main);
    }
    // Main is the first state on every run.
    state = main;
}

void CSettingsFSM::handle(CRefPtr<CEvent>& event) {
    // Both tests run before CFrameFSM::handle, which takes the event by reference and so may
    // change it.
    const bool activating = event && queryAs<CActivateRootEvent>(event.get());
    const bool deactivating = event && queryAs<CDeactivateRootEvent>(event.get());
    CFrameFSM::handle(event);
    if (activating && !m_Shown) {
        // The main page has pushed its caption. A root entered over this one
        // and left again activates it once more, on the page it showed.
        const size_t depth = screen_title_depth();
        // With the caption depth at 3 after main pushed its caption, the base becomes 2. A depth
        // of 0 gives 0 instead of wrapping the unsigned size. m_Shown keeps a second activation
        // from moving the base.
        m_CaptionBase = depth > 0 ? depth - 1 : 0;
        m_Shown = true;
    } else if (deactivating && m_Shown) {
        // Pops main's caption and any page caption still on the path, down to the recorded base.
        m_Shown = false;
        while (screen_title_depth() > m_CaptionBase) pop_screen_title();
    }
}

}  // namespace zozodi
