/*
 * Finds the map files and keeps the catalogue built from them. get_maps_list walks the folder.
 * refreshMaps compares what it found with the last list and rebuilds the catalogue, from the files
 * that open, only when the two differ or markDirty was called. It sorts against the active map's
 * path on every refresh.
 */
#include "zozodi/host/CMapCatalogue.h"

#include <utility>

#include "platform/log.h"
#include "zozodi/base/CDirIterator.h"
#include "zozodi/host/CMapDataset.h"

namespace zozodi {

bool get_maps_list(CDynArray<CString>& list, const CPath& base) {
    platform::log_printf("get_maps_list(%s)", base.c_str());
    CPath folder = base;
    folder.append("maps");
    // The extension is checked again without regard to case, so only names ending in ".ndb" in any
    // case are listed.
    for (CDirIterator it(folder, "ndb", true, 0); it.valid(); it.next()) {
        CString extension = CPath(it.entryPath()).getExtension();
        extension.makeLower();
        if (extension != "ndb") continue;
        list.pushBack(it.entryPath());
        platform::log_printf("get_maps_list(%s): found %s", base.c_str(), it.entryPath().c_str());
    }
    // The list is appended to, never cleared, so entries already in it count toward the result.
    return !list.empty();
}

CMapCatalogue::CMapCatalogue(const CPath& appDir, Sources sources)
    : m_Sources(std::move(sources)), m_AppDir(appDir) {}

CString CMapCatalogue::activeMapPath() const {
    if (m_Sources.activeMapPath) return m_Sources.activeMapPath();
    return active_map_settings()->m_Path.get();
}

bool CMapCatalogue::refreshMaps() {
    CDynArray<CString> files;
    const bool found = get_maps_list(files, m_AppDir);
    if (m_bMapsDirty || !sameMapFiles(files, m_MapFiles)) {
        m_Maps = CMapList();
        m_MapFiles = CDynArray<CString>();
        for (const CString& path : files) {
            CMapProperties scratch;
            // A file whose properties fail to open is left out of m_Maps but stays in m_MapFiles,
            // so it is not read again until the set of files changes or the catalogue is marked
            // dirty.
            if (scratch.open(path, m_Sources.properties)) m_Maps.append(CMapProperties(path, m_Sources.properties));
        }
        m_MapFiles = files;
    }
    // Sorting runs even when nothing was reread, so a change of active map reorders the list.
    m_Maps.sort(activeMapPath());
    m_bMapsDirty = false;
    return found;
}

}  // namespace zozodi
