#pragma once
// The plug-in repository: at start-up every "*.nsp" library in the program's
// "plugins" folder is loaded once, asked for its name through its export
// GetPluginName, recorded and unloaded again. No library stays loaded; the
// list lives until the program ends and nothing else reads it.
//
// Library contract: `void GetPluginName(char* buffer, int size)` writes the
// name as zero-terminated UTF-8 into the buffer of `size` bytes.
#include "zozodi/base/CPath.h"
#include "zozodi/framework/CObject.h"

namespace zozodi {

// One library found by the scan.
class CPluginInfo : public CObjectBase {
public:
    CPath m_Path;
    CString m_Name;
    CRefPtr<CObjectBase> m_Instance;  // empty: plug-ins have no further entry points
};

// "zozodi.pluginrep"
class CPluginMgr : public virtual CObject {
    ZOZODI_CLASS(CPluginMgr)
public:
    // The buffer the name is read into, zero-filled.
    static constexpr int nameBufferSize = 512;
    // Longest library path, in UTF-16 units, the device could load.
    static constexpr size_t maxPathUnits = 2048;

    CPluginMgr() = default;
    ~CPluginMgr() override;
    CPluginMgr(const CPluginMgr&) = delete;
    CPluginMgr& operator=(const CPluginMgr&) = delete;

    // The process's repository, made on first use.
    static CPluginMgr& instance();

    // Scans the folder (relative to the program folder unless it starts with
    // '\'; a path that is no folder stands for its directory part) and puts
    // each library found at the front of the list. Files that do not load or
    // lack GetPluginName are skipped.
    void initList(const CPath& folder);
    // Loads one library, reads its name and unloads it; empty on failure.
    static CRefPtr<CPluginInfo> loadPluginInfo(const CPath& path);

    // The entries, newest first.
    template <class Fn>
    void forEach(Fn&& fn) const {
        for (const Node* n = m_Head; n; n = n->next) fn(*n->info);
    }
    int count() const;

private:
    struct Node {
        CRefPtr<CPluginInfo> info;
        Node* next = nullptr;
    };
    Node* m_Head = nullptr;
};

}  // namespace zozodi
