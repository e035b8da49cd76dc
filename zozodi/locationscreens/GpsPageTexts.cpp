/*
 * Builds the page's fixed texts once, as named navcore global objects held in function-local
 * statics, and hands out references or label pointers to them. The six text-id handles are
 * gathered into one GpsPageTexts of references. Those references stay valid because the objects
 * they point to are statics. A namespace-scope flag calls every accessor during static
 * initialisation, so the objects exist before any page asks for them.
 */
#include "zozodi/locationscreens/GpsPageTexts.h"

#include <array>
#include <string>

#include "navcore/global_object.h"

namespace zozodi {

namespace {

struct ReplaySpeedLabels {
    std::array<const char*, 6> labels{"1/4", "1/2", "1", "2", "4", "8"};
};

std::string global_object_value(const ReplaySpeedLabels& table) {
    std::string out;
    // Joins the labels with single spaces, giving "1/4 1/2 1 2 4 8".
    for (const char* label : table.labels) out += (out.empty() ? "" : " ") + std::string(label);
    return out;
}

struct AutoChoiceLabel {
    const char* text = "Auto";
};

std::string global_object_value(const AutoChoiceLabel& label) { return label.text; }

const ReplaySpeedLabels& speedLabels() {
    static navcore::Global_object<ReplaySpeedLabels> labels("replay-speed-labels");
    return *labels;
}

const AutoChoiceLabel& autoChoice() {
    static navcore::Global_object<AutoChoiceLabel> label("auto-choice-label");
    return *label;
}

// Made before main, as every global object of the program.
[[maybe_unused]] const bool s_textsMade = (gps_page_texts(), speedLabels(), autoChoice(), true);

}  // namespace

const GpsPageTexts& gps_page_texts() {
    static navcore::Global_object<CStaticTextId> connect("text-id.T_ID_GPS_CONNECT", "T_ID_GPS_CONNECT");
    static navcore::Global_object<CStaticTextId> disconnect("text-id.T_ID_GPS_DISCONNECT", "T_ID_GPS_DISCONNECT");
    static navcore::Global_object<CStaticTextId> cancel("text-id.T_ID_CANCEL", "T_ID_CANCEL");
    static navcore::Global_object<CStaticTextId> connected("text-id.T_ID_GPS_CONNECTED", "T_ID_GPS_CONNECTED");
    static navcore::Global_object<CStaticTextId> disconnected("text-id.T_ID_GPS_DISCONNECTED",
                                                              "T_ID_GPS_DISCONNECTED");
    static navcore::Global_object<CStaticTextId> autodetect("text-id.T_ID_GPS_AUTODETECT", "T_ID_GPS_AUTODETECT");
    // Built only after the six objects above exist, since it holds references to them.
    static const GpsPageTexts texts{*connect, *disconnect, *cancel, *connected, *disconnected, *autodetect};
    return texts;
}

const char* replay_speed_label(int32_t index) {
    // An index outside 0 to 5, such as -1 or 6, gets an empty label instead of an array read.
    return index >= 0 && index < 6 ? speedLabels().labels[size_t(index)] : "";
}

const char* auto_choice_label() { return autoChoice().text; }

}  // namespace zozodi
