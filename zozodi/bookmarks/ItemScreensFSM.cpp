/*
 * Builds the shared page machine. The derived family makes the four pages, and the moves come from
 * one table that holds the family's three item events; the list is the first state. page and
 * currentPage look pages up by index or by identity.
 */
#include "zozodi/bookmarks/ItemScreensFSM.h"

#include "zozodi/framework/AnimationEvents.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/mapscreen/MapScreenEvents.h"
#include "zozodi/search/KeyboardEvents.h"

namespace zozodi {

void ItemScreensFSM::getInitialState(CRefPtr<CFSMState>& state) {
    // Each call makes all four pages anew through makePage, before any transition refers to them.
    for (int32_t p = 0; p < pageCount; ++p) m_Pages[p] = makePage(Page(p));
    const ItemEvents items = itemEvents();
    struct Row {
        Page from;
        const CClassInfo& (*event)();
        Page to;
    };
    // The rows that lead back to their own page exist so that the machine
    // receives those classes at all.
    const Row rows[] = {
        {list, &CActivateRootEvent::classInfo, list},
        {list, &CDeactivateRootEvent::classInfo, list},
        {list, &CScrollingEvent::classInfo, list},
        {list, items.showOnMap, browse},
        {browse, &CSettingsBackEvent::classInfo, list},
        {browse, &CDeactivateRootEvent::classInfo, list},
        {browse, items.edit, edit},
        {browse, items.remove, list},
        {browse, &CRepeatZoomEvent::classInfo, browse},
        {edit, &CSettingsBackEvent::classInfo, browse},
        {edit, &CKeyboardLanguageSelectEvent::classInfo, keyboard_languages},
        {edit, &CDeactivateRootEvent::classInfo, list},
        {keyboard_languages, &CSettingsBackEvent::classInfo, edit},
        {keyboard_languages, &CDeactivateRootEvent::classInfo, list},
    };
    for (const Row& r : rows)
        addTransition(CRefPtr<CFSMState>(m_Pages[r.from].get()), &r.event(), CRefPtr<CFSMState>(m_Pages[r.to].get()));
    state = CRefPtr<CFSMState>(m_Pages[list].get());
}

// An index outside 0 to pageCount-1 gives null instead of reading past the array.
CFrameState* ItemScreensFSM::page(Page p) const { return p >= 0 && p < pageCount ? m_Pages[p].get() : nullptr; }

// A linear scan by pointer; no current state, or a state not among the pages, gives pageCount.
ItemScreensFSM::Page ItemScreensFSM::currentPage() const {
    const CFrameState* current = currentFrameState();
    for (int32_t p = 0; p < pageCount; ++p)
        if (current && m_Pages[p].get() == current) return Page(p);
    return pageCount;
}

}  // namespace zozodi
