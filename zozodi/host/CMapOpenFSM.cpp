/*
 * Builds the map-opening state machine from sources shared by the whole process. setSources stores
 * them under a mutex; each machine copies them when it is made, lets the catalogue's map in use
 * follow the active settings record when the catalogue has none of its own, and builds its
 * catalogue on the program folder. getInitialState makes the six states in a fixed order, gives
 * each a drawer, registers the transition table and starts in the check state. COpeningReports
 * lets opening workers post events to the root's queue until it is closed.
 */
#include "zozodi/host/CMapOpenFSM.h"

#include <mutex>
#include <utility>

#include "platform/log.h"
#include "zozodi/base/FileSystem.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/GenericDrawers.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/host/CLoadingDrawer.h"
#include "zozodi/host/CMapDataset.h"
#include "zozodi/host/CMapOpenDrawer.h"
#include "zozodi/host/CMapPropertiesDrawer.h"
#include "zozodi/host/MapOpenEvents.h"
#include "zozodi/host/MapOpenStates.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CMapOpenFSM, CFrameFSM, "zozodi.fsm.map_open")

namespace {

// Function-local statics, made on first use; every read and write of the installed sources holds
// this lock.
std::mutex& sourcesLock() {
    static std::mutex lock;
    return lock;
}
CMapOpenFSM::Sources& installedSources() {
    static CMapOpenFSM::Sources sources;
    return sources;
}

CMapOpenFSM::Sources currentSources() {
    std::lock_guard<std::mutex> lock(sourcesLock());
    // A copy taken under the lock, so a later setSources does not change a machine already made.
    CMapOpenFSM::Sources sources = installedSources();
    // The catalogue puts the map in use first: the one the machine remembers.
    if (!sources.catalogue.activeMapPath && sources.activeSettings) {
        // The lambda keeps its own copy of the settings function and calls it each time, so the
        // catalogue sees the record as it is at that moment; no record gives an empty path.
        sources.catalogue.activeMapPath = [active = sources.activeSettings] {
            MapSettings* settings = active();
            return settings ? settings->m_Path.get() : CString();
        };
    }
    return sources;
}

// The state's class name, used only for the log lines below.
const char* keyOf(const CRefPtr<CFSMState>& state) { return state->getClass()->name; }

}  // namespace

bool resolve_remembered_map(MapSettings& settings, const CPath& appDir) {
    const CPath stored(settings.m_Path.get());
    if (stored.empty()) return false;
    if (file_exists(stored)) return true;
    // Only the file name part is kept and looked for in the two fallback places.
    const CString name = stored.getFileName();
    CPath inMaps = appDir;
    inMaps.append(CString("maps"));
    inMaps.append(name);
    CPath inAppDir = appDir;
    inAppDir.append(name);
    for (const CPath& candidate : {inMaps, inAppDir}) {
        if (!file_exists(candidate)) continue;
        platform::log_printf("resolve_remembered_map(): %s moved to %s", stored.c_str(), candidate.c_str());
        // The first place that has the file wins and becomes the record's stored path.
        settings.setPath(candidate);
        return true;
    }
    return false;
}

void COpeningReports::attach(CRootFrame* root) {
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Root = root;
}

bool COpeningReports::post(const CRefPtr<CEvent>& event) {
    std::lock_guard<std::mutex> lock(m_Lock);
    // The post runs under the same lock as attach, so close waits for a post in progress and every
    // post after it returns false.
    if (!m_Root) return false;
    m_Root->queue().post(event);
    return true;
}

void CMapOpenFSM::setSources(Sources sources) {
    std::lock_guard<std::mutex> lock(sourcesLock());
    // Only machines made afterwards read the new sources.
    installedSources() = std::move(sources);
}

CMapOpenFSM::CMapOpenFSM()
    : m_Sources(currentSources()), m_AppDir(getAppDirectory()), m_Catalogue(m_AppDir, m_Sources.catalogue) {
    // Until the destructor removes it, a language change marks the catalogue dirty.
    CStrResMgr::instance().addLanguageListener(&m_Listener);
    make_text_id(m_LoadingText, "T_ID_LOADING");
    make_text_id(m_MapsNotFoundText, "T_ID_MAPS_NOT_FOUND");
    make_text_id(m_CouldNotOpenText, "T_ID_COULD_NOT_OPEN_MAP");
    make_text_id(m_TapScreenText, "T_ID_TAP_SCREEN");
}

CMapOpenFSM::~CMapOpenFSM() {
    // Reports are closed first, so workers that still share them post nothing once the machine is
    // gone.
    m_Reports->close();
    CStrResMgr::instance().removeLanguageListener(&m_Listener);
    release_text_id(m_LoadingText);
    release_text_id(m_MapsNotFoundText);
    release_text_id(m_CouldNotOpenText);
    release_text_id(m_TapScreenText);
}

MapSettings* CMapOpenFSM::activeSettings() const {
    return m_Sources.activeSettings ? m_Sources.activeSettings() : active_map_settings();
}

std::function<bool(const CString&)> CMapOpenFSM::mapOpener() const {
    if (m_Sources.openMap) return m_Sources.openMap;
    return [](const CString& path) { return open_map_dataset(path); };
}

void CMapOpenFSM::getInitialState(CRefPtr<CFSMState>& state) {
    CRefPtr<CFSMState> checkMap(new CCheckMapState());
    CRefPtr<CFSMState> notFound(new CMapNotFoundState());
    CRefPtr<CFSMState> found(new CMapFoundState());
    CRefPtr<CFSMState> mapProperties(new CMapPropertiesState());
    CRefPtr<CFSMState> opening(new COpeningState());
    CRefPtr<CFSMState> errorOpen(new CErrorOpenState());
    int index = 0;
    // m_States takes the states in this order, which is the order state(index) documents.
    for (const CRefPtr<CFSMState>* made : {&checkMap, &notFound, &found, &mapProperties, &opening, &errorOpen}) {
        platform::log_printf("CMapOpenFSM::getInitialState(): state %s", keyOf(*made));
        m_States[index++] = queryAs<CFrameState>(made->get());
    }

    // The texts of the two text screens are taken in the language of now.
    CRefPtr<CTextScreenDrawer> noMaps(new CTextScreenDrawer());
    noMaps->setCaption(text_id_string(m_MapsNotFoundText));
    noMaps->setText(text_id_string(m_TapScreenText));
    queryAs<CMapNotFoundState>(notFound.get())->setDrawer(noMaps);
    queryAs<CMapFoundState>(found.get())->setDrawer(CRefPtr<CDrawer>(new CMapOpenDrawer()));
    queryAs<CMapPropertiesState>(mapProperties.get())->setDrawer(CRefPtr<CDrawer>(new CMapPropertiesDrawer()));
    queryAs<COpeningState>(opening.get())->setDrawer(CRefPtr<CDrawer>(new CLoadingDrawer()));
    CRefPtr<CTextScreenDrawer> failed(new CTextScreenDrawer());
    failed->setCaption(text_id_string(m_CouldNotOpenText));
    auto* error = queryAs<CErrorOpenState>(errorOpen.get());
    // The error state keeps the caption its drawer started with.
    error->m_DefaultCaption = failed->caption();
    error->setDrawer(failed);

    // Rows refer to the local state pointers and class infos and are only read within this
    // function.
    struct Row {
        const CRefPtr<CFSMState>& from;
        const CClassInfo& event;
        const CRefPtr<CFSMState>& to;
    };
    // Every state but the check returns to it on deactivation; the check reruns itself on
    // activation, and the opening state loops on each loading step.
    const Row table[] = {
        {checkMap, CActivateRootEvent::classInfo(), checkMap},
        {checkMap, COpenMapEvent::classInfo(), opening},
        {checkMap, CMapFoundEvent::classInfo(), found},
        {checkMap, CMapNotFoundEvent::classInfo(), notFound},
        {found, COpenMapEvent::classInfo(), opening},
        {found, CMapPropertiesEvent::classInfo(), mapProperties},
        {found, CDeactivateRootEvent::classInfo(), checkMap},
        {mapProperties, COpenMapEvent::classInfo(), opening},
        {mapProperties, CSettingsBackEvent::classInfo(), found},
        {mapProperties, CDeactivateRootEvent::classInfo(), checkMap},
        {notFound, CDeactivateRootEvent::classInfo(), checkMap},
        {opening, CErrorOpenEvent::classInfo(), errorOpen},
        {opening, CLoadingStepEvent::classInfo(), opening},
        {opening, CDeactivateRootEvent::classInfo(), checkMap},
        {errorOpen, CDeactivateRootEvent::classInfo(), checkMap},
        {errorOpen, CMapFoundEvent::classInfo(), found},
        {errorOpen, CMapNotFoundEvent::classInfo(), notFound},
    };
    for (const Row& row : table) {
        addTransition(row.from, &row.event, row.to);
        platform::log_printf("CMapOpenFSM::getInitialState(): %s --%s--> %s", keyOf(row.from), row.event.name,
                             keyOf(row.to));
    }
    state = checkMap;
}

}  // namespace zozodi
