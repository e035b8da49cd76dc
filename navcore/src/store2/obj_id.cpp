/*
 * Logs an obj_id field value that does not fit its bit mask and returns the mask, saturating the
 * field to its largest value.
 */
#include "navcore/store2/obj_id.h"

#include "platform/log.h"

namespace navcore::detail {

std::uint32_t saturate_obj_id_field(const char* field, std::uint32_t value, std::uint32_t mask) {
    platform::log_printf("obj_id(): invalid %s value: %x (mask is %x)", field, value, mask);
    return mask;
}

}  // namespace navcore::detail
