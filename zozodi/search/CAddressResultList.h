#pragma once
// The address-list screen's rows: the items of the address list, three to a
// page, each with its name, its distance from the current position and its
// address line.
//
// "MainThread" only. Items are read through the list the rows were given;
// once a new source replaces its items, nothing is painted until the
// screen gives the rows the new list.
#include <cstdint>

#include "zozodi/framework/CListLayout.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/graphics/CGraphContext.h"

namespace zozodi {

class CAddressList;
struct Hier_search_item;

class CAddressResultList : public CListLayout {
public:
    static constexpr int32_t kRowsPerPage = 3;

    CAddressResultList();
    ~CAddressResultList();
    CAddressResultList(const CAddressResultList&) = delete;
    CAddressResultList& operator=(const CAddressResultList&) = delete;

    // The items of `list` as its source holds them now.
    void showList(CAddressList& list);
    CAddressList* list() const { return m_pList; }
    // Items of the shown list held so far; 0 without one or once it was
    // replaced.
    int32_t heldCount() const;
    // Whether the shown list has item `index`; asking may fetch more items.
    bool hasRow(int32_t index);

    void draw(CGraphContext& gc);
    void drawRow(CGraphContext& gc, const CRectF& row, const Hier_search_item& item);

private:
    CAddressList* m_pList = nullptr;
    uint32_t m_Generation = 0;
    TextId m_Metres = nullptr;
    TextId m_Kilometres = nullptr;
};

}  // namespace zozodi
