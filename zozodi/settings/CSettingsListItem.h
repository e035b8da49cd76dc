#pragma once
// One entry of a list of settings pages: its label, what choosing it does
// (the menu action kinds of performMenuAction) with which root class and
// event, and the page (state and drawer classes) the settings screen shows
// for it. For kind 5 the event is also the key of the transition to that
// page.
#include <cstdint>
#include <vector>

#include "zozodi/base/CString.h"
#include "zozodi/framework/CClassInfo.h"
#include "zozodi/framework/CEvent.h"

namespace zozodi {

struct CSettingsListItem {
    CSettingsListItem(const CString& textId, int32_t actionKind, const CClassInfo* rootClass, CRefPtr<CEvent> event,
                      const CClassInfo* stateClass, const CClassInfo* drawerClass)
        : m_TextId(textId),
          m_ActionKind(actionKind),
          m_RootClass(rootClass),
          m_Event(std::move(event)),
          m_StateClass(stateClass),
          m_DrawerClass(drawerClass) {}

    CString m_TextId;
    int32_t m_ActionKind = 0;
    const CClassInfo* m_RootClass = nullptr;
    CRefPtr<CEvent> m_Event;
    const CClassInfo* m_StateClass = nullptr;
    const CClassInfo* m_DrawerClass = nullptr;
};

using CSettingsListItems = std::vector<CSettingsListItem>;

}  // namespace zozodi
