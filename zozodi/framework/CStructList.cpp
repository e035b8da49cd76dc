#include "zozodi/framework/CStructList.h"

#include "zozodi/framework/CProfile.h"
#include "zozodi/framework/CSettingsField.h"
#include "zozodi/framework/CSettingsStruct.h"

namespace zozodi {

using Guard = navcore::Mutex_guard;

CStructList::CStructList() : CStructList(CProfile::instance()) {}

CStructList::CStructList(CProfile& profile) : m_pProfile(&profile) {}

CStructList::~CStructList() {
    // Under the lock: an autosave must not walk the chain while items leave it.
    Guard guard(m_pProfile->lock());
    CSettingsStruct* item = m_pFirst;
    while (item) {
        CSettingsStruct* next = item->m_bLast ? nullptr : item->m_pNext;
        delete item;
        item = next;
    }
    m_pFirst = nullptr;
    m_Count = 0;
}

void CStructList::load() {
    Guard guard(m_pProfile->lock());
    if (m_pFirst == nullptr) m_pProfile->loadList(this);
}

CSettingsStruct* CStructList::insertStruct(int index) {
    // The chain is relinked here, so the profile lock is held: the autosave
    // thread walks the same chain.
    Guard guard(m_pProfile->lock());
    CSettingsStruct* item = createItem();
    // A new item has no row yet; loading it would take another row's values.
    item->m_bLoaded = true;
    if (m_pFirst == nullptr) {
        m_pFirst = item;
        item->m_bLast = true;
    } else {
        if (index < 0 || index >= m_Count) index = m_Count - 1;
        CSettingsStruct* at = m_pFirst;
        for (int i = 0; i < index; ++i) at = at->m_pNext;
        m_pProfile->linkAfter(item, at);
        item->m_bLast = at->m_bLast;
        at->m_bLast = false;
    }
    ++m_Count;
    m_pProfile->setRecordsChanged();
    return item;
}

CSettingsStruct* CStructList::getAt(int index) const {
    if (index < 0 || index >= m_Count) return nullptr;
    Guard guard(m_pProfile->lock());
    CSettingsStruct* item = m_pFirst;
    for (int i = 0; i < index && item; ++i) item = item->m_bLast ? nullptr : item->m_pNext;
    return item;
}

void CStructList::moveAfter(CSettingsStruct* anchor, CSettingsStruct* target) {
    Guard guard(m_pProfile->lock());
    if (!anchor || !target || anchor->m_bLast || !anchor->m_pNext) return;
    CSettingsStruct* moved = anchor->m_pNext;
    // Moving an item after itself would make it its own successor.
    if (moved == target) return;
    anchor->m_pNext = moved->m_pNext;
    anchor->m_bLast = moved->m_bLast;
    moved->m_pNext = target->m_pNext;
    moved->m_bLast = target->m_bLast;
    target->m_bLast = false;
    target->m_pNext = moved;
}

void CStructList::renumber() {
    Guard guard(m_pProfile->lock());
    int index = 0;
    for (CSettingsStruct* item = m_pFirst; item; item = item->m_bLast ? nullptr : item->m_pNext, ++index) {
        if (item->fields().empty() || item->fields()[0]->type() != CSettingsField::kInt) continue;
        auto* position = static_cast<CIntField*>(item->fields()[0]);
        if (position->get() != index) position->set(index);
    }
}

}  // namespace zozodi
