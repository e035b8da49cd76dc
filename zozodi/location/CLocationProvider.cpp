/*
 * Registers the abstract provider class, gives it no screens by default, and works out each
 * provider's display name.
 */
#include "zozodi/location/CLocationProvider.h"

#include <cstring>

#include "zozodi/framework/CDrawer.h"
#include "zozodi/framework/CFrameFSM.h"

namespace zozodi {

ZOZODI_REGISTER_ABSTRACT_CLASS(CLocationProvider, CObject, "zozodi.locationprovider")

CLocationProvider::~CLocationProvider() { release_text_id(m_DisplayText); }

CRefPtr<CFrameFSM> CLocationProvider::getSettingsFSM() { return nullptr; }
CRefPtr<CDrawer> CLocationProvider::getSettingsDrawer() { return nullptr; }
CRefPtr<CFrameFSM> CLocationProvider::getInfoFSM() { return nullptr; }
CRefPtr<CDrawer> CLocationProvider::getInfoDrawer() { return nullptr; }

// The old id is released first, so a repeated call holds only the newest id.
void CLocationProvider::setDisplayTextId(const char* textId) {
    release_text_id(m_DisplayText);
    make_text_id(m_DisplayText, textId);
}

CString CLocationProvider::getDisplayName() const {
    CString text = text_id_string(m_DisplayText);
    if (!text.empty()) return text;
    // With empty text, the class name after its last '.' is used, so "a.b.NMEAcomm" gives
    // "NMEAcomm"; a name without a dot is used whole.
    const char* name = getClass()->name;
    const char* dot = std::strrchr(name, '.');
    return CString(dot ? dot + 1 : name);
}

}  // namespace zozodi
