#pragma once
// The machine of the bookmark screens or of the track screens: four pages,
// the list (first), the item on the map, the rename page and the choice of
// the keyboard's languages, and the same fourteen moves between them, on
// the family's three item events (show on the map, edit, delete). Leaving
// the root from any page brings the machine back to the list; a repeated
// zoom on the map page changes nothing.
#include <cstdint>

#include "zozodi/framework/CFrameFSM.h"

namespace zozodi {

class ItemScreensFSM : public CFrameFSM {
public:
    enum Page : int32_t { list, browse, edit, keyboard_languages, pageCount };

    void getInitialState(CRefPtr<CFSMState>& state) override;

    // The page's state; null before the machine has started.
    CFrameState* page(Page page) const;
    // The page whose state is current; pageCount for none.
    Page currentPage() const;

protected:
    struct ItemEvents {
        const CClassInfo& (*showOnMap)();
        const CClassInfo& (*edit)();
        const CClassInfo& (*remove)();
    };
    // The family's page with its drawer.
    virtual CRefPtr<CFrameState> makePage(Page page) = 0;
    virtual ItemEvents itemEvents() const = 0;

private:
    CRefPtr<CFrameState> m_Pages[pageCount];
};

}  // namespace zozodi
