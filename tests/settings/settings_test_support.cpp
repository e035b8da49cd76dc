/*
 * Implements the settings test helpers. EventRecorder keeps the class name of each event it
 * handles. SettingsTestApp notes root changes, closes and screen diagonals, then passes every
 * event on to CBaseApp. ScopedTestApp builds that application with the start-machine key swapped
 * out, and on destruction drains the main queue, releases the application and puts the key back.
 * takeChanges dispatches the main queue first, so changes that are queued but not yet delivered
 * are included.
 */
#include "settings/settings_test_support.h"

#include "settings/page_machine.h"

#include "zozodi/framework/CEventQueue.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/ShellState.h"

namespace settingstest {

ZOZODI_REGISTER_CLASS(EventRecorder, CEventHandler, "zozodi.test.settings.recorder")
ZOZODI_REGISTER_CLASS(SettingsTestApp, CBaseApp, "zozodi.eventhandler.baseapp.settingstest")
ZOZODI_REGISTER_CLASS(OnePageFSM, CFrameFSM, "zozodi.fsm.frame.settingstest.onepage")

void EventRecorder::handle(CRefPtr<CEvent>& event) {
    // A null event is logged as "null" instead of being dereferenced, so one log line still stands
    // for each call.
    keys.push_back(event ? event->getClass()->name : "null");
    events.push_back(event);
}

std::vector<std::string> EventRecorder::take() {
    std::vector<std::string> out;
    // Swapping hands back the keys and leaves the recorder empty; clearing events in the same step
    // drops its references to the recorded events.
    out.swap(keys);
    events.clear();
    return out;
}

void EventRecorder::listenTo(CEventQueue& queue, std::initializer_list<const CClassInfo*> classes) {
    std::vector<const CClassInfo*> list(classes);
    // The recorder hands itself to the queue through a CRefPtr, and the initializer list is copied
    // into a vector to give the count-plus-pointer form the queue takes.
    queue.installHandler(CRefPtr<CEventHandler>(this), int(list.size()), list.data());
}

void SettingsTestApp::handle(CRefPtr<CEvent>& event) {
    // The checks are independent, and the base handler runs after them, so each change is recorded
    // before the application acts on it.
    if (auto* change = queryAs<CChangeRootEvent>(event.get()))
        changes.push_back({change->m_Action, change->m_RootClass, change->m_Argument});
    if (queryAs<CCloseAppEvent>(event.get())) ++closes;
    if (auto* size = queryAs<CScreenSizeEvent>(event.get())) diagonals.push_back(size->m_Diagonal);
    CBaseApp::handle(event);
}

// The current start key is saved in the initializer list, before the body overrides it, so the
// destructor can restore it.
ScopedTestApp::ScopedTestApp(const CRectF& screen) : m_SavedStartKey(shell_start_fsm_key()) {
    mainEQ().dispatch();  // nothing left over from before
    // No start-up machine: the application starts on what init gives.
    shell_set_start_fsm_key("zozodi.test.settings.no-start-machine");
    CBaseApp::Create("zozodi.eventhandler.baseapp.settingstest", screen, 0);
}

ScopedTestApp::~ScopedTestApp() {
    // Pending events are delivered while the application still exists; only then is it released,
    // the key restored and the redraw sink cleared.
    mainEQ().dispatch();
    CBaseApp::releaseInstance();
    shell_set_start_fsm_key(m_SavedStartKey);
    set_redraw_sink(nullptr);
}

SettingsTestApp& ScopedTestApp::app() const {
    CRefPtr<CBaseApp> app = CBaseApp::getInstance();
    // Relies on the instance having been created by the constructor with the settings-test key.
    return *queryAs<SettingsTestApp>(app.get());
}

std::vector<SettingsTestApp::Change> ScopedTestApp::takeChanges() const {
    mainEQ().dispatch();
    std::vector<SettingsTestApp::Change> out;
    out.swap(app().changes);
    return out;
}

std::vector<int32_t> ScopedTestApp::takeActions() const {
    std::vector<int32_t> out;
    // Each call dispatches and empties the recorded changes, so a second call returns only actions
    // queued since the first.
    for (const auto& change : takeChanges()) out.push_back(change.action);
    return out;
}

}  // namespace settingstest
