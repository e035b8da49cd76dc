#pragma once
// "zozodi.fsm.map_open": the state machine of the map-opening screen. Each
// activation of the screen's root runs a check that decides what the user
// sees: the remembered map opens at once (first activation after the start
// only), or the list of maps shows, or a screen says that there are none.
// From the list the user reaches the properties page of a map and opens it;
// opening runs while the loading screen turns, and a failure shows an error
// screen. Each deactivation brings every state back to the check.
//
// The machine runs on the main thread. It owns the map catalogue and keeps
// it current: a change of the user-interface language marks it dirty, so
// the next check reads every map file again for the new names.
#include <functional>
#include <memory>
#include <mutex>

#include "zozodi/base/CPath.h"
#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/host/CMapCatalogue.h"
#include "zozodi/host/MapSettings.h"

namespace zozodi {

// Checks that the stored path of the remembered map still leads to a file:
// as it stands, else the file of the same name in "maps" of the program
// folder, else in the program folder itself; a hit in one of the two
// fallback places is stored as the record's new path. False for an empty
// path and when no place has the file.
bool resolve_remembered_map(MapSettings& settings, const CPath& appDir);

// Where opening workers report a failure: the queue of the screen's root,
// for as long as that root lives. Workers share it with the machine; the
// root closes it before its queue goes, so a worker that ends late posts
// nothing instead of reaching a root that is gone (and no worker ever holds,
// and so never destroys, a root: roots belong to the main thread).
class COpeningReports {
public:
    void attach(CRootFrame* root);
    void close() { attach(nullptr); }
    // False when closed.
    bool post(const CRefPtr<CEvent>& event);

private:
    std::mutex m_Lock;
    CRootFrame* m_Root = nullptr;
};

class CMapOpenFSM : public CFrameFSM {
    ZOZODI_CLASS(CMapOpenFSM)
public:
    // Where the machine reads the remembered map and the catalogue; tests
    // hand in their own before the machine is made.
    struct Sources {
        // The active per-map settings record (the engine host's when empty).
        std::function<MapSettings*()> activeSettings;
        // What the catalogue reads; its map in use defaults to the path of
        // the active record above.
        CMapCatalogue::Sources catalogue;
        // Opens a map for the engine (the engine host's open_map_dataset
        // when empty); runs on the opening worker.
        std::function<bool(const CString&)> openMap;
    };
    static void setSources(Sources sources);

    CMapOpenFSM();
    ~CMapOpenFSM() override;

    void getInitialState(CRefPtr<CFSMState>& state) override;

    // Rescans the maps folder (see CMapCatalogue); whether any map file was found.
    bool refreshMaps() { return m_Catalogue.refreshMaps(); }
    const CMapList& maps() const { return m_Catalogue.maps(); }
    MapSettings* activeSettings() const;
    const CPath& appDir() const { return m_AppDir; }
    std::function<bool(const CString&)> mapOpener() const;
    const std::shared_ptr<COpeningReports>& reports() const { return m_Reports; }
    bool mapsDirty() const { return m_Catalogue.isDirty(); }
    // The six states in the order they were made: check_map, not_found,
    // found, map_properties, opening, error_open (empty before the start).
    static constexpr int stateCount = 6;
    CFrameState* state(int index) const { return m_States[index].get(); }

private:
    class LanguageListener : public CStrResListener {
    public:
        explicit LanguageListener(CMapOpenFSM& owner) : m_Owner(owner) {}
        void languageChanged() override { m_Owner.m_Catalogue.markDirty(); }

    private:
        CMapOpenFSM& m_Owner;
    };

    LanguageListener m_Listener{*this};
    Sources m_Sources;
    CPath m_AppDir;
    CMapCatalogue m_Catalogue;
    TextId m_LoadingText = nullptr;
    TextId m_MapsNotFoundText = nullptr;
    TextId m_CouldNotOpenText = nullptr;
    TextId m_TapScreenText = nullptr;
    CRefPtr<CFrameState> m_States[stateCount];
    std::shared_ptr<COpeningReports> m_Reports = std::make_shared<COpeningReports>();
};

}  // namespace zozodi
