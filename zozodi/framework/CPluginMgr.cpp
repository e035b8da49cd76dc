#include "zozodi/framework/CPluginMgr.h"

#include <cstring>
#include <string>

#include "platform/log.h"
#include "platform/plugin.h"
#include "zozodi/base/CDirIterator.h"
#include "zozodi/base/FileSystem.h"

namespace zozodi {

ZOZODI_REGISTER_ABSTRACT_CLASS(CPluginMgr, CObject, "zozodi.pluginrep")

namespace {

using GetPluginNameFn = void (*)(char* buffer, int size);

// A name cut by the buffer's end may end inside a UTF-8 sequence: drop that
// partial character, so the rest of the name survives validation.
void cutIncompleteCharacter(char* text) {
    size_t length = std::strlen(text);
    size_t lead = length;
    while (lead > 0 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80) --lead;
    if (lead == 0) return;
    const auto first = static_cast<unsigned char>(text[lead - 1]);
    const size_t need = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    if (length - (lead - 1) < need) text[lead - 1] = '\0';
}

}  // namespace

CPluginMgr::~CPluginMgr() {
    while (m_Head) {
        Node* next = m_Head->next;
        delete m_Head;
        m_Head = next;
    }
}

CPluginMgr& CPluginMgr::instance() {
    static CPluginMgr repository;
    return repository;
}

int CPluginMgr::count() const {
    int n = 0;
    for (const Node* node = m_Head; node; node = node->next) ++n;
    return n;
}

void CPluginMgr::initList(const CPath& folder) {
    CPath path(folder);
    path.makeAbsolute();
    if (!is_directory(path)) path = CPath(path.getDirectory());
    for (CDirIterator it(path, "nsp", true, 0); it.valid(); it.next()) {
        CRefPtr<CPluginInfo> info = loadPluginInfo(CPath(it.entryPath()));
        if (!info) continue;
        m_Head = new Node{info, m_Head};
    }
}

CRefPtr<CPluginInfo> CPluginMgr::loadPluginInfo(const CPath& path) {
    if (path.empty() || path.toWide().size() > maxPathUnits) return nullptr;
    std::string error;
    platform::Library library = platform::library_load(native_path(path), &error);
    if (!library) {
        platform::log_printf("CPluginMgr::loadPluginInfo(%s): not loaded: %s", path.c_str(), error.c_str());
        return nullptr;
    }
    auto getName = reinterpret_cast<GetPluginNameFn>(platform::library_symbol(library, "GetPluginName", &error));
    if (!getName) {
        platform::log_printf("CPluginMgr::loadPluginInfo(%s): no GetPluginName", path.c_str());
        platform::library_unload(library);
        return nullptr;
    }
    // One byte more than the library is told of, always zero: a name that
    // fills the whole buffer without a terminator still ends inside it.
    char buffer[nameBufferSize + 1] = {};
    getName(buffer, nameBufferSize);
    buffer[nameBufferSize] = '\0';
    cutIncompleteCharacter(buffer);
    CRefPtr<CPluginInfo> info(new CPluginInfo());
    info->m_Path = path;
    info->m_Name = CString(buffer);
    platform::library_unload(library);
    return info;
}

}  // namespace zozodi
