#pragma once
// The objects that carry one found name within one category, reached from
// a row of the keyword search's result list; each with its place in the
// hierarchy and its distance from the current position.
#include "navcore/store2/hier_search_record.h"
#include "navcore/store2/obj_id.h"
#include "zozodi/search/CAddressList.h"

namespace zozodi {

class CNamedObjectsSource final : public CAddressListSource {
public:
    CNamedObjectsSource(navcore::obj_id nameId, navcore::obj_id tag, const navcore::Hier_search_record& record);

    // An unknown name (one whose search has ended) gives an empty list.
    bool fill(CAddressList& list) override;
    Hier_search_item* item(CAddressList& list, int32_t index) override { return list.at(index); }

private:
    navcore::obj_id m_NameId;
    navcore::obj_id m_Tag;
    navcore::Hier_search_record m_Record;
};

}  // namespace zozodi
