#include "app/app_test_support.h"

#include "zozodi/framework/RootActivityEvents.h"

namespace apptest {

ZOZODI_REGISTER_CLASS(IdleState, CFrameState, "zozodi.test.app.state.idle")
ZOZODI_REGISTER_CLASS(IdleMachine, CFrameFSM, "zozodi.test.app.fsm.idle")
ZOZODI_REGISTER_CLASS(MapMachine, IdleMachine, "zozodi.test.app.fsm.map")
ZOZODI_REGISTER_CLASS(PlainDrawer, CDrawer, "zozodi.test.app.drawer.plain")
ZOZODI_REGISTER_CLASS(Root1, CRootFrame, "zozodi.test.app.root.1")
ZOZODI_REGISTER_CLASS(Root2, CRootFrame, "zozodi.test.app.root.2")
ZOZODI_REGISTER_CLASS(Root3, CRootFrame, "zozodi.test.app.root.3")
ZOZODI_REGISTER_CLASS(Root4, CRootFrame, "zozodi.test.app.root.4")
ZOZODI_REGISTER_CLASS(Root5, CRootFrame, "zozodi.test.app.root.5")
ZOZODI_REGISTER_CLASS(Root6, CRootFrame, "zozodi.test.app.root.6")
ZOZODI_REGISTER_CLASS(Root7, CRootFrame, "zozodi.test.app.root.7")
ZOZODI_REGISTER_CLASS(Root8, CRootFrame, "zozodi.test.app.root.8")
ZOZODI_REGISTER_CLASS(Root9, CRootFrame, "zozodi.test.app.root.9")
ZOZODI_REGISTER_CLASS(Root10, CRootFrame, "zozodi.test.app.root.10")
ZOZODI_REGISTER_CLASS(Root11, CRootFrame, "zozodi.test.app.root.11")
ZOZODI_REGISTER_CLASS(Root12, CRootFrame, "zozodi.test.app.root.12")
ZOZODI_REGISTER_CLASS(Root13, CRootFrame, "zozodi.test.app.root.13")
ZOZODI_REGISTER_CLASS(Root14, CRootFrame, "zozodi.test.app.root.14")
ZOZODI_REGISTER_CLASS(Root15, CRootFrame, "zozodi.test.app.root.15")

namespace {

// Counts through a pointer it does not own, so count must be set before the first event reaches
// handle.
class ActivationCounter : public CEventHandler {
    ZOZODI_CLASS(ActivationCounter)
public:
    int* count = nullptr;
    void handle(CRefPtr<CEvent>&) override { ++*count; }
};

}  // namespace

ZOZODI_REGISTER_CLASS(ActivationCounter, CEventHandler, "zozodi.test.app.activationcounter")

CountingRoot::CountingRoot() {
    // The counter points at this root's own activations field, so every root counts only what its
    // own queue delivers.
    CRefPtr<ActivationCounter> counter(new ActivationCounter());
    counter->count = &activations;
    // This one-entry class list limits the handler to root-activation events; other events leave
    // the count alone.
    const CClassInfo* classes[] = {&CActivateRootEvent::classInfo()};
    queue().installHandler(CRefPtr<CEventHandler>(counter), 1, classes);
}

// The vector is built once, on the first call, in the order Root1 to Root15, and every later call
// returns that same vector.
const std::vector<const CClassInfo*>& testRootClasses() {
    static const std::vector<const CClassInfo*> classes = {
        &Root1::classInfo(),  &Root2::classInfo(),  &Root3::classInfo(),  &Root4::classInfo(),  &Root5::classInfo(),
        &Root6::classInfo(),  &Root7::classInfo(),  &Root8::classInfo(),  &Root9::classInfo(),  &Root10::classInfo(),
        &Root11::classInfo(), &Root12::classInfo(), &Root13::classInfo(), &Root14::classInfo(),
        &Root15::classInfo(),
    };
    return classes;
}

AppClassSource TestClassSource::source() const {
    // The maps are captured by value, so calls to replace after source() do not change a function
    // already handed out.
    return [replaced = replaced, missing = missing](const char* key) -> const CClassInfo* {
        // A null key and any key marked missing yield null; missing is checked first, so a key
        // that is both missing and replaced still yields null.
        if (!key || missing.count(key)) return nullptr;
        auto it = replaced.find(key);
        // A replaced key returns the test's record even when that record is null; only keys the
        // test did not touch reach the registry.
        return it != replaced.end() ? it->second : findClass(key);
    };
}

void WiringScope::keepWiring() {
    // The copy is taken before any service is overwritten, so restoreWiring puts back the wiring
    // exactly as found.
    saved = appWiring();
    AppServices& s = appWiring().services;
    // The lambdas capture this, so the journal must outlive any call through the wiring, which is
    // why the wiring is restored before the scope goes.
    s.setVoiceVolume = [this](uint8_t v) { journal.add("volume " + std::to_string(v)); };
    s.setLanguage = [this](int index) { journal.add("language " + std::to_string(index)); };
    // The seconds are cut to an int before they are written, so 2.9 is logged as "autosave 2".
    s.setSettingsAutosavePeriod = [this](double seconds) { journal.add("autosave " + std::to_string(int(seconds))); };
    // A fixed answer of 120 seconds, so code that reads the period gets a known value.
    s.settingsAutosavePeriod = [] { return 120.0; };
    s.openBookmarks = [this] { journal.add("open bookmarks"); };
    s.setBookmarksAutosaveInterval = [this](double seconds) {
        journal.add("bookmarks autosave " + std::to_string(int(seconds)));
    };
    s.installBookmarkStore = [this] { journal.add("bookmark store installed"); };
    s.saveBookmarks = [this] {
        journal.add("save bookmarks");
        return true;
    };
    s.loadTracks = [this] { journal.add("load tracks"); };
    s.setTracksAutosaveInterval = [this](int seconds) { journal.add("tracks autosave " + std::to_string(seconds)); };
    s.saveTracks = [this] {
        journal.add("save tracks");
        return true;
    };
    s.stopTrackRecording = [this] { journal.add("stop recording"); };
    // The watchers hand back an empty shared pointer, so nothing stays alive on their account.
    s.trafficMapWatcher = [this] {
        journal.add("traffic watcher");
        return std::shared_ptr<void>();
    };
    s.loadKeyboardLayouts = [this] { journal.add("keyboard layouts"); };
    s.copyKeyboardStyle = [this] { journal.add("keyboard style"); };
    s.searchStoresWatcher = [this] {
        journal.add("search stores watcher");
        return std::shared_ptr<void>();
    };
    // Shares ownership with trackUploadSwitch, so its use count goes up by one for each holder of
    // the returned pointer.
    s.trackUploadSwitch = [this] { return std::shared_ptr<void>(trackUploadSwitch); };
    s.configureTraffic = [this] { journal.add("traffic configured"); };
    // The running queries report false, so shutdown code takes its not-running path.
    s.trackUploadRunning = [] { return false; };
    s.stopTrackUpload = [this] { journal.add("stop track upload"); };
    s.locationRunning = [] { return false; };
    // The flag is logged as 0 or 1.
    s.stopLocation = [this](bool keep) { journal.add("stop location " + std::to_string(int(keep))); };
    s.stopSearchWorkers = [this] { journal.add("stop search workers"); };
    s.closeMaps = [this] { journal.add("close maps"); };
    s.saveRouteHints = [this] { journal.add("save route hints"); };
    s.memoryStatsOn = [] { return false; };
}

// If keepWiring was never called, saved is a default-made AppWiring and that is what gets copied
// in.
void WiringScope::restoreWiring() { appWiring() = saved; }

}  // namespace apptest
