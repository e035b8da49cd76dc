#pragma once
// What the guidance widget tests share: a value source whose values the
// test sets, and a program folder with the units in two languages ("en"
// current, "ru" the other) under the day scheme at neutral brightness.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "support/app_directory_guard.h"
#include "support/temp_dir.h"
#include "widget_contexts.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/framework/ColorSettings.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/mapscreen/WidgetValueSource.h"

namespace guidancetest {

using namespace zozodi;

struct FakeValues : IWidgetValueSource {
    float speedValue = 0;
    float headingValue = 0;
    int orientation = 1;
    CLocationFix fix;
    RouteTotals totals;
    TripStatRecord trip;

    float speed() override { return speedValue; }
    float heading() override { return headingValue; }
    int mapOrientation() override { return orientation; }
    CLocationFix locationFix() override { return fix; }
    RouteTotals routeTotals() override { return totals; }
    TripStatRecord tripRecord() override { return trip; }
};

inline std::string unitsFile(const std::string& locale, const std::string& kmh, const std::string& m,
                             const std::string& km) {
    return "{ \"Usage\": \"UI language\", \"Locale id\": \"" + locale + "\", \"Language name\": \"" + locale +
           "\", \"Strings\": {\"T_ID_KMH\": \"" + kmh + "\", \"T_ID_METER_SHORT\": \"" + m +
           "\", \"T_ID_KM_SHORT\": \"" + km + "\", \"T_ID_GPS_DEGREE\": \"deg\"} }";
}

class GuidanceWidgets : public ::testing::Test {
protected:
    void SetUp() override {
        tmp.write("langres/en.lang", unitsFile("en_US", "km/h", "m", "km"));
        tmp.write("langres/ru.lang", unitsFile("ru_RU", "kmh-ru", "m-ru", "km-ru"));
        CStrResMgr::instance().init("strres.db");
        CStrResMgr& texts = CStrResMgr::instance();
        for (int i = 0; i < texts.count(); ++i)
            if (texts.localeId(i) == "en_US") texts.setLanguage(i);
        ColorSettingsList::instance().setActiveScheme(ColorSettings::kDayScheme);
        theme_set_brightness(ColorSettings::kNeutralBrightness);
    }
    void TearDown() override {
        ColorSettingsList::instance().setActiveScheme(ColorSettings::kDayScheme);
    }

    navtest::TempDir tmp;
    navtest::AppDirectoryGuard appDir{tmp.str()};
    FakeValues values;
};

// The recording context of an info widget's value layer (the second layer
// its first paint makes).
inline widgettest::WidgetContext& contentOf(widgettest::WidgetContext& gc) { return *gc.layers.at(1)->gc; }

// The texts shown, in order.
inline std::vector<std::string> shown(const widgettest::WidgetContext& gc) {
    std::vector<std::string> out;
    for (const std::string& call : gc.named("showText:")) out.push_back(call.substr(9));
    return out;
}

// The numbers of a recorded call such as "moveTo(1.5,2)".
inline std::vector<float> argsOf(const std::string& call) {
    std::vector<float> out;
    size_t at = call.find('(');
    while (at != std::string::npos && at + 1 < call.size() && call[at + 1] != ')') {
        out.push_back(std::stof(call.substr(at + 1)));
        at = call.find(',', at + 1);
    }
    return out;
}

}  // namespace guidancetest
