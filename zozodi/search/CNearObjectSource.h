#pragma once
// The nearby objects of the address-search screens: objects around the
// engine host's current position that carry a name, or that belong to one
// category, nearest first, handed to the list ten at a time as the user
// scrolls.
#include <cstdint>
#include <memory>
#include <vector>

#include "navcore/geo_math.h"
#include "navcore/shared_ptr.h"
#include "navcore/store2/keyword_index.h"
#include "navcore/store2/nn_obj_cursor.h"
#include "navcore/store2/obj_id.h"
#include "zozodi/search/CAddressList.h"

namespace zozodi {

class CNearObjectSource final : public CAddressListSource {
public:
    static constexpr int32_t pageSize = 10;

    // Objects near the current position that carry a name, `text` as the
    // title.
    explicit CNearObjectSource(const CString& text);
    // Those of them whose names hold every word of `text` as the start of
    // a word (case and ё/е aside): the objects an object search's text
    // names, nearest first.
    static std::unique_ptr<CNearObjectSource> matching(const CString& text);
    // Objects near the current position of one tag or layer.
    explicit CNearObjectSource(navcore::obj_id category);

    bool fill(CAddressList& list) override;
    // Asking for one of the last two items fetches the next page first.
    Hier_search_item* item(CAddressList& list, int32_t index) override;
    // Appends up to n items; true when the list holds an item.
    bool fetch(CAddressList& list, int32_t n);

    bool exhausted() const { return m_bExhausted; }
    navcore::Geo_point position() const { return m_Position; }

private:
    void fetchFromCursor(CAddressList& list, int32_t n);

    navcore::Geo_point m_Position{};
    navcore::Shared_ptr<navcore::NN_obj_cursor> m_pResult;
    bool m_bExhausted = false;
    bool m_bMatchText = false;
    std::vector<navcore::Keyword> m_Keywords;
};

}  // namespace zozodi
