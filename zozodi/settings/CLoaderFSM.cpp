#include "zozodi/settings/CLoaderFSM.h"

#include "platform/log.h"
#include "zozodi/framework/CBaseApp.h"
#include "zozodi/framework/CEventQueue.h"
#include "zozodi/framework/CProfile.h"
#include "zozodi/framework/MainSettings.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/settings/CLoaderDrawer.h"
#include "zozodi/settings/WizardSteps.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CWizardStepEvent, CEvent, "zozodi.event.wzd.step")
ZOZODI_REGISTER_CLASS(CInitScreenState, CFrameState, "zozodi.state.frame.initscreen")
ZOZODI_REGISTER_CLASS(CLoaderFSM, CFrameFSM, "zozodi.fsm.loader")

namespace {

// The state and drawer of a row, both made through their records; empty
// when either cannot be made.
CRefPtr<CFrameState> buildPage(const CWizardStep& step) {
    const CClassInfo* stateClass = step.stateClass ? step.stateClass() : nullptr;
    const CClassInfo* drawerClass = step.drawerClass ? step.drawerClass() : nullptr;
    if (!stateClass || !drawerClass) return {};
    CRefPtr<CFrameState> state;
    assignCast(state, stateClass->createInstance());
    CRefPtr<CDrawer> drawer;
    assignCast(drawer, drawerClass->createInstance());
    if (!state || !drawer) return {};
    state->setDrawer(drawer);
    return state;
}

}  // namespace

void CInitScreenState::enter(CRefPtr<CEvent>& event) {
    // Entered from the first page: straight on to the walk. Entered at the
    // start (empty event): wait for the root to become current.
    if (event && queryAs<CNextDlgEvent>(event.get())) postEvent(CRefPtr<CEvent>(new CNextDlgEvent()));
}

void CInitScreenState::onReenter(CRefPtr<CEvent>&) { postEvent(CRefPtr<CEvent>(new CNextDlgEvent())); }

void CLoaderFSM::getInitialState(CRefPtr<CFSMState>& state) {
    const bool wizard = wizardWanted();
    CRefPtr<CFrameState> init(new CInitScreenState());
    init->setDrawer(CRefPtr<CDrawer>(new CLoaderDrawer()));
    CRefPtr<CFSMState> end(new CFinitState());

    CRefPtr<CFSMState> first;
    if (wizard) {
        first = getFirstPage(init);
    } else {
        startWithoutWizard();
    }
    if (!first) first = init;
    addTransition(first, &CActivateRootEvent::classInfo(), first);
    addTransition(init, &CFinitEvent::classInfo(), end);

    CRefPtr<CFSMState> prev = init;
    if (wizard) {
        for (const CWizardStep& step : wizard_steps()) {
            if (!step.predicate || !step.predicate()) continue;
            CRefPtr<CFrameState> page = buildPage(step);
            if (!page) continue;
            addTransition(prev, &CNextDlgEvent::classInfo(), page);
            addTransition(page, &CWizardStepEvent::classInfo(), page);
            if (const CClassInfo* extra = step.extraEventClass ? step.extraEventClass() : nullptr)
                addTransition(page, extra, page);
            platform::log_printf("CLoaderFSM: page %s", page->getClass()->name);
            prev = page;
        }
    }
    CRefPtr<CFSMState> last;
    if (wizard) last = getLastPage(end);
    if (!last) last = CRefPtr<CFSMState>(new CFinitState());
    addTransition(prev, &CNextDlgEvent::classInfo(), last);
    state = first;
}

void CLoaderFSM::finished() {
    CFrameFSM::finished();
    // The first run is over. The main settings' stored row is what tells the
    // next start so, and a user who kept every default wrote no field, which
    // alone would store nothing: the next start would be a first run again.
    MainSettings& settings = MainSettings::instance();
    if (!settings.existsInProfile()) settings.markAllChanged();
    // The pages' choices too, so that a crash right after the wizard keeps them.
    if (!CProfile::instance().saveAll()) platform::log_printf("CLoaderFSM::finished(): the settings were not saved");
    platform::log_printf("CLoaderFSM::finished(): start-up done");
    mainEQ().post(CRefPtr<CEvent>(new CFinitEvent()));
}

bool CLoaderFSM::wizardWanted() const {
    if (m_Wizard >= 0) return m_Wizard != 0;
    CRefPtr<CBaseApp> app = CBaseApp::getInstance();
    return !app || app->flag() == 0;
}

CRefPtr<CFrameState> CLoaderFSM::getFirstPage(CRefPtr<CFSMState>) { return {}; }

CRefPtr<CFrameState> CLoaderFSM::getLastPage(CRefPtr<CFSMState>) { return {}; }

}  // namespace zozodi
