#pragma once
// What the GPS screens' tests share: the program's location manager with
// fake providers of the test's choosing behind its provider source, the
// calls of a recording graph context read back as names and numbers, and
// the colour scheme at its neutral brightness (colours drawn as defined).
#include <gtest/gtest.h>
#include <json/value.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "framework/recording_graph_context.h"
#include "support/fake_location_provider.h"
#include "zozodi/framework/ColorSettings.h"
#include "zozodi/framework/Theme.h"
#include "zozodi/location/CLocationManager.h"
#include "zozodi/location/LocationManagerSettings.h"

namespace locationtest {

using namespace zozodi;

// One recorded call: "name(1,2)" as its name and numbers, "showText:abc"
// as "showText" and its text.
struct Call {
    std::string name;
    std::vector<float> args;
    std::string text;
};

inline std::vector<Call> parseCalls(const std::vector<std::string>& calls) {
    std::vector<Call> out;
    for (const std::string& c : calls) {
        Call call;
        if (c.rfind("showText:", 0) == 0) {
            call.name = "showText";
            call.text = c.substr(9);
        } else {
            const size_t open = c.find('(');
            call.name = c.substr(0, open);
            std::string rest = c.substr(open + 1, c.size() - open - 2);
            const char* p = rest.c_str();
            while (*p) {
                char* end = nullptr;
                call.args.push_back(std::strtof(p, &end));
                p = *end == ',' ? end + 1 : end;
            }
        }
        out.push_back(call);
    }
    return out;
}

inline std::vector<std::string> shownTexts(const std::vector<Call>& calls) {
    std::vector<std::string> out;
    for (const Call& c : calls)
        if (c.name == "showText") out.push_back(c.text);
    return out;
}

inline bool sameColor(const std::vector<float>& args, const ColorF& c, float tolerance = 1e-4f) {
    return args.size() == 4 && std::abs(args[0] - c.r) <= tolerance && std::abs(args[1] - c.g) <= tolerance &&
           std::abs(args[2] - c.b) <= tolerance && std::abs(args[3] - c.a) <= tolerance;
}

// What a paint drew, replayed from the recorded calls with the state the
// context had at each: straight strokes, texts and filled ellipses.
struct Painted {
    struct Segment {
        CPointF from, to;
        std::vector<float> color;
        float width = 0;
    };
    struct Text {
        std::string text;
        CPointF at;
        std::vector<float> color;
        float size = 0;
    };
    struct Dot {
        CRectF rect;
        std::vector<float> color;
        CPointF center() const { return {rect.x + rect.width / 2, rect.y + rect.height / 2}; }
    };
    std::vector<Segment> segments;  // paths of one moveTo and one lineTo, stroked
    std::vector<Text> texts;
    std::vector<Dot> dots;

    explicit Painted(const std::vector<Call>& calls) {
        std::vector<float> stroke, fill;
        float width = 0, size = 0;
        CPointF textAt;
        std::vector<CPointF> path;
        for (const Call& c : calls) {
            if (c.name == "setStrokeColor") stroke = c.args;
            else if (c.name == "setFillColor") fill = c.args;
            else if (c.name == "setLineWidth") width = c.args[0];
            else if (c.name.rfind("setFontSize", 0) == 0) size = c.args[0];
            else if (c.name == "setTextPosition") textAt = {c.args[0], c.args[1]};
            else if (c.name == "showText") texts.push_back({c.text, textAt, fill, size});
            else if (c.name == "beginPath") path.clear();
            else if (c.name == "moveTo" || c.name == "lineTo") path.push_back({c.args[0], c.args[1]});
            else if (c.name == "drawCurrentPath") {
                if (c.args[0] == 2 && path.size() == 2) segments.push_back({path[0], path[1], stroke, width});
                path.clear();
            } else if (c.name == "fillEllipse") {
                dots.push_back({{c.args[0], c.args[1], c.args[2], c.args[3]}, fill});
            }
        }
    }
    std::vector<Segment> segmentsOfWidth(float w) const {
        std::vector<Segment> out;
        for (const Segment& s : segments)
            if (std::abs(s.width - w) < 1e-4f) out.push_back(s);
        return out;
    }
    const Text* findText(const std::string& text) const {
        for (const Text& t : texts)
            if (t.text == text) return &t;
        return nullptr;
    }
};

// The program's location manager over fake providers named by the test, in
// the manager's order; none is current at the start. The manager goes back
// to no providers at the end.
class FakeProviders {
public:
    explicit FakeProviders(std::vector<std::string> names) : m_Names(std::move(names)) {
        LocationManagerSettings::instance().providerName.set(CString(LocationManagerSettings::disabled));
        manager().setProviderSource([this](std::vector<CLocationProvider*>& out) {
            for (const std::string& name : m_Names) {
                auto* provider = new navtest::FakeLocationProvider(name.c_str());
                m_Providers[name] = provider;
                out.push_back(provider);
            }
        });
        manager().init(Json::Value());
    }
    ~FakeProviders() {
        manager().setProviderSource(nullptr);
        manager().init(Json::Value());
        LocationManagerSettings::instance().providerName.set(CString(LocationManagerSettings::none));
    }
    FakeProviders(const FakeProviders&) = delete;
    FakeProviders& operator=(const FakeProviders&) = delete;

    static CLocationManager& manager() { return CLocationManager::instance(); }
    navtest::FakeLocationProvider& operator[](const std::string& name) { return *m_Providers.at(name).get(); }
    CRefPtr<CLocationProvider> provider(const std::string& name) {
        return CRefPtr<CLocationProvider>(m_Providers.at(name).get());
    }

private:
    std::vector<std::string> m_Names;
    std::map<std::string, CRefPtr<navtest::FakeLocationProvider>> m_Providers;
};

constexpr const char* kGpsApi = "zozodi.locationprovider.GPSAPI";
constexpr const char* kNmeaComm = "zozodi.locationprovider.NMEAcomm";
constexpr const char* kNmeaFile = "zozodi.locationprovider.NMEAfile";

// The day scheme at neutral brightness: theme colours as defined.
inline void neutralTheme() {
    ColorSettingsList::instance().setActiveScheme(ColorSettings::kDayScheme);
    theme_set_brightness(ColorSettings::kNeutralBrightness);
}

}  // namespace locationtest
