/*
 * Supplies the loader wizard's first and last pages: the language page only on a first run, and
 * the internet connection page while its state reports itself active. Each page is a fresh state
 * with a fresh drawer of its own, wired by transitions to the state the base machine passes in.
 */
#include "zozodi/settings/CLoaderCEFSM.h"

#include "platform/log.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/framework/MainSettings.h"
#include "zozodi/settings/CInetConnPage.h"
#include "zozodi/settings/CLoaderLanguagesPage.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CLoaderCEFSM, CLoaderFSM, "zozodi.fsm.loader_ce")

namespace {

template <class State, class Drawer>
CRefPtr<CFrameState> buildPage() {
    CRefPtr<CFrameState> state(new State());
    state->setDrawer(CRefPtr<CDrawer>(new Drawer()));
    return state;
}

}  // namespace

bool CLoaderCEFSM::languageStepNeeded() {
    MainSettings& settings = MainSettings::instance();
    if (!settings.existsInProfile()) {
        platform::log_printf("CLoaderCEFSM: first run, the interface language is to be chosen");
        return true;
    }
    // When this is not a first run, the stored language is applied here, so the check also has
    // that side effect.
    CStrResMgr::instance().setLanguage(settings.getLanguage());
    return false;
}

void CLoaderCEFSM::startWithoutWizard() {
    MainSettings& settings = MainSettings::instance();
    if (!settings.existsInProfile()) {
        platform::log_printf("CLoaderCEFSM: first run without the start-up wizard, the defaults stay");
        return;
    }
    CStrResMgr::instance().setLanguage(settings.getLanguage());
}

bool CLoaderCEFSM::connectionStepNeeded() { return MainSettings::instance().getInetConnectionType().empty(); }

CRefPtr<CFrameState> CLoaderCEFSM::getFirstPage(CRefPtr<CFSMState> next) {
    if (!languageStepNeeded()) return {};
    CRefPtr<CFrameState> page = buildPage<CLoaderLanguagesState, CLoaderLanguagesDrawer>();
    // Next from the language page leads to the state handed in, which the base machine passes as
    // its init screen.
    addTransition(page, &CNextDlgEvent::classInfo(), next);
    return page;
}

CRefPtr<CFrameState> CLoaderCEFSM::getLastPage(CRefPtr<CFSMState> next) {
    if (!CInetConnState::IsActive()) return {};
    CRefPtr<CFrameState> page = buildPage<CInetConnState, CInetConnDrawer>();
    // An apply event re-enters the connection page itself; Next leaves for the state handed in.
    addTransition(page, &CWzdApplyEvent::classInfo(), page);
    addTransition(page, &CNextDlgEvent::classInfo(), next);
    return page;
}

}  // namespace zozodi
