#pragma once
// The pages of the house-number search:
// - "zozodi.address_search.frame.state.houses.list" (three pages, one per
//   way in): the street's houses that match the typed text, narrowed on the
//   keypad; a house tapped goes to the map;
// - "zozodi.address_search.frame.state.houses.input": the number typed on
//   the on-screen keyboard, switched to its digits and symbols while the
//   page shows; its search goes to the map with one house, to the list with
//   several, to the not-found page with none;
// - "zozodi.addrsrch_result.houses.notfound": its Back returns to the input
//   page with the text kept.
//
// "MainThread" only.
#include <cstdint>

#include "navcore/store2/obj_id.h"
#include "zozodi/framework/CFrameFSM.h"

namespace zozodi {

class CHierItemList;
class CHouseInputDrawer;
class CHouseListDrawer;
class CHouseNotFoundDrawer;
class KeyboardLayouts;
class KeyboardSettingsList;
struct Hier_search_head;

class CHouseInputState : public CFrameState {
    ZOZODI_CLASS(CHouseInputState)
public:
    // The stores the page uses; empty members are the program's.
    struct Sources {
        KeyboardLayouts* layouts = nullptr;
        KeyboardSettingsList* keyboardSettings = nullptr;
        CHierItemList* houses = nullptr;
    };

    CHouseInputState();
    explicit CHouseInputState(Sources sources);

    void enter(CRefPtr<CEvent>& event) override;
    void leave(CRefPtr<CEvent>& event) override;
    void onReenter(CRefPtr<CEvent>&) override {}
    bool onMouse(int32_t kind, CPointF point) override;

    // The search button's search of the typed number.
    void search();
    navcore::obj_id parent() const { return m_Parent; }

private:
    CHouseInputDrawer* drawer() const;
    KeyboardLayouts& layouts() const;
    KeyboardSettingsList& keyboardSettings() const;
    void useSymbols();

    Sources m_Sources;
    int32_t m_PressedRegion = -1;
    navcore::obj_id m_Parent = navcore::invalid_obj_id;
    int32_t m_SavedLayout = -1;
};

class CHouseListState : public CFrameState {
    ZOZODI_CLASS(CHouseListState)
public:
    // Over the program's house store.
    CHouseListState();
    explicit CHouseListState(CHierItemList& houses);

    void enter(CRefPtr<CEvent>& event) override;
    void leave(CRefPtr<CEvent>&) override {}
    void onReenter(CRefPtr<CEvent>&) override {}
    bool onMouse(int32_t kind, CPointF point) override;
    bool onKey(int32_t action, int32_t kind, int32_t code) override;

    navcore::obj_id parent() const { return m_Parent; }

private:
    CHouseListDrawer* drawer() const;
    // The list again for the drawer's text, from its first page.
    void searchAgain();
    void postOnMap(const Hier_search_head& house);

    CHierItemList& m_Houses;
    int32_t m_PressedRegion = -1;
    uint32_t m_Key = 0;
    CRectF m_KeyRect;
    navcore::obj_id m_Parent = navcore::invalid_obj_id;
};

class CHouseNotFoundState : public CFrameState {
    ZOZODI_CLASS(CHouseNotFoundState)
public:
    void enter(CRefPtr<CEvent>&) override {}
    void leave(CRefPtr<CEvent>&) override {}
    void onReenter(CRefPtr<CEvent>&) override {}
    bool onMouse(int32_t kind, CPointF point) override;

private:
    int32_t m_PressedRegion = -1;
};

// Fills the shared on-map event with a house of the list and its street.
void fill_houses_on_map(const Hier_search_head& house, navcore::obj_id street);

}  // namespace zozodi
