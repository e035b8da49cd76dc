#pragma once
// The reply entries of one name that an address search matched: each
// hierarchy object carrying the name (a street, settlement or region) with
// its address and box, or, when the query named a house number, each
// matching house of the object with the house first in its address.
#include <optional>
#include <string_view>
#include <vector>

#include <json/value.h>

#include "navcore/geo_math.h"
#include "navcore/store2/hier_search_record.h"
#include "navcore/store2/obj_id.h"

namespace navcore {
class Global_dataset;
class Object_kinds;
}  // namespace navcore

namespace zozodi {

namespace geocoding {
class ResultLimit;
}

// A match part counts as full when the word equals the keyword and matched
// as a whole word.
bool fullMatch(const navcore::Hier_search_record& record);

// Whether the record's word matches cover every word of the name: the
// street "Landstrasse" is named in full by "Landstrasse", "Alte
// Landstrasse" is not.
bool namedInFull(const navcore::Hier_search_record& record, std::string_view name);

// Appends the entries of `objects` (in the given order) to `reply`; true
// when the limit was reached after an object, and the search is to end.
// `position` (radians), when given, adds each entry's distance.
bool appendAddressMatches(const navcore::Global_dataset& dataset, const navcore::Object_kinds& kinds,
                          const std::vector<navcore::obj_id>& objects, const navcore::Hier_search_record& record,
                          std::optional<navcore::Geo_point> position, const geocoding::ResultLimit& limit,
                          Json::Value& reply);

}  // namespace zozodi
