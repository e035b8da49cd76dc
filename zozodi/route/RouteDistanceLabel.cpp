/*
 * Builds the distance label by resolving its two unit text ids once.
 */
#include "zozodi/route/RouteDistanceLabel.h"

namespace zozodi {

RouteDistanceLabel::RouteDistanceLabel() {
    make_text_id(metres, "T_ID_METER_SHORT");
    make_text_id(kilometres, "T_ID_KM_SHORT");
}

}  // namespace zozodi
