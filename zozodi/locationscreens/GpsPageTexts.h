#pragma once
// The fixed texts of the GPS source screen's pages, shared by every page
// and made before main: the button and state captions as text-id handles,
// the replay speeds' labels and the label of an automatic choice.
#include <cstdint>

#include "zozodi/framework/StaticTextId.h"

namespace zozodi {

struct GpsPageTexts {
    const CStaticTextId& connect;
    const CStaticTextId& disconnect;
    const CStaticTextId& cancel;
    const CStaticTextId& connected;
    const CStaticTextId& disconnected;
    const CStaticTextId& autodetect;
};
const GpsPageTexts& gps_page_texts();

// "1/4" … "8", index 0 to 5.
const char* replay_speed_label(int32_t index);
// "Auto": the value of the port selector's automatic item.
const char* auto_choice_label();

}  // namespace zozodi
