/*
 * Fills in the two optional wizard steps of the loader machine. Each step provider first checks
 * the stored main settings, then builds its state and drawer by the class keys held in
 * stepClasses() and links the step's transitions to the state it was given. It returns an empty
 * reference when the step is not needed or its classes cannot be built, and getInitialState then
 * keeps the previous next state.
 */
#include "zozodi/framework/CLoaderCEFSM.h"

#include "platform/log.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/framework/MainSettings.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CLoaderCEFSM, CLoaderFSM, "zozodi.fsm.loader_ce")

namespace {

// A state with its drawer, both by class key; empty when either is missing.
CRefPtr<CFrameState> buildStep(const char* stateKey, const char* drawerKey) {
    CRefPtr<CFrameState> state;
    // Both objects are built before either is checked, so a state whose drawer cannot be built is
    // dropped along with it.
    assignCast(state, BuildByName(stateKey));
    CRefPtr<CDrawer> drawer;
    assignCast(drawer, BuildByName(drawerKey));
    if (!state || !drawer) {
        platform::log_printf("CLoaderCEFSM: step %s / %s is not available, left out", stateKey, drawerKey);
        return {};
    }
    state->setDrawer(drawer);
    return state;
}

}  // namespace

CLoaderCEFSM::StepClasses& CLoaderCEFSM::stepClasses() {
    static StepClasses classes;
    return classes;
}

bool CLoaderCEFSM::languageStepNeeded() {
    MainSettings& settings = MainSettings::instance();
    if (!settings.existsInProfile()) {
        platform::log_printf("CLoaderCEFSM: first run, the interface language is to be chosen");
        return true;
    }
    // Checking whether the step is needed also makes the stored language current, so calling
    // languageStepNeeded has this side effect.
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

CRefPtr<CFrameState> CLoaderCEFSM::languagesStep(CRefPtr<CFSMState> next) {
    if (!languageStepNeeded()) return {};
    CRefPtr<CFrameState> state = buildStep(stepClasses().languagesState, stepClasses().languagesDrawer);
    if (state) addTransition(state, &CNextDlgEvent::classInfo(), next);
    return state;
}

CRefPtr<CFrameState> CLoaderCEFSM::connectionStep(CRefPtr<CFSMState> next) {
    if (!connectionStepNeeded()) return {};
    CRefPtr<CFrameState> state = buildStep(stepClasses().connectionState, stepClasses().connectionDrawer);
    if (state) {
        // An applied setting leads back to the same state, so the connection page stays current
        // until CNextDlgEvent moves on.
        addTransition(state, &CWzdApplyEvent::classInfo(), state);
        addTransition(state, &CNextDlgEvent::classInfo(), next);
    }
    return state;
}

}  // namespace zozodi
