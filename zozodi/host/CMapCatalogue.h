#pragma once
// The catalogue of maps that can be opened: every "*.ndb" file in the folder
// "maps" below the program folder, each described by its CMapProperties and
// kept in the map-list order. The map-opening machine owns one and refreshes
// it on its thread; files are read again only when the set of files or the
// user-interface language changed.
#include <functional>

#include "zozodi/base/CDynArray.h"
#include "zozodi/base/CPath.h"
#include "zozodi/base/CString.h"
#include "zozodi/host/CMapList.h"
#include "zozodi/host/CMapProperties.h"

namespace zozodi {

// Appends the full path of every map file in `base`\maps; whether the list
// holds any afterwards.
bool get_maps_list(CDynArray<CString>& list, const CPath& base);

class CMapCatalogue {
public:
    struct Sources {
        // Where the properties are read (the engine's dataset and the user
        // interface's language when empty).
        CMapProperties::Source properties;
        // The path of the map in use (the engine host's active per-map
        // settings when empty).
        std::function<CString()> activeMapPath;
    };

    explicit CMapCatalogue(const CPath& appDir, Sources sources = {});

    // Rescans; reads the files again when they changed or the language did;
    // sorts. Whether any map file was found.
    bool refreshMaps();
    // The language changed: the next refresh reads every file again.
    void markDirty() { m_bMapsDirty = true; }
    bool isDirty() const { return m_bMapsDirty; }

    const CMapList& maps() const { return m_Maps; }
    const CDynArray<CString>& mapFiles() const { return m_MapFiles; }

private:
    CString activeMapPath() const;

    Sources m_Sources;
    CPath m_AppDir;
    CMapList m_Maps;
    CDynArray<CString> m_MapFiles;
    bool m_bMapsDirty = false;
};

}  // namespace zozodi
