#pragma once
// One colour scheme of the user interface (day or night), one row of
// "ColorSettings", and the list of schemes. Colours are stored as four
// doubles (red, green, blue, alpha, 0 to 1; alpha -1 marks a colour that is
// not set) and handed out adjusted by the scheme's brightness. The field
// order is the column order of the stored table: never reorder.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "zozodi/framework/BrightnessRule.h"
#include "zozodi/framework/CSettingsField.h"
#include "zozodi/framework/CSettingsStruct.h"
#include "zozodi/framework/CStructList.h"

namespace zozodi {

class ColorSettings;

// The four fields of one stored colour.
class CColorFields {
public:
    CColorFields(CSettingsStruct* owner, ColorF value);
    // Both need the profile lock held.
    ColorF get();
    void set(ColorF value);

private:
    CDoubleField m_R, m_G, m_B, m_A;
};

// A colour, or a pair (normal, selected), with its brightness-adjusted copy
// computed once per brightness.
class CColorGroup {
public:
    CColorGroup(ColorSettings* owner, std::initializer_list<ColorF> defaults, bool adjusted = true);
    ColorF get(bool selected = false);
    // Stores the colour through its fields (marked changed).
    void set(ColorF value, bool selected = false);

private:
    ColorSettings* m_pOwner;
    bool m_bAdjusted;
    std::vector<std::unique_ptr<CColorFields>> m_Colors;
    ColorF m_Cache[2];
    // The brightness the cache was computed for; -1: not computed.
    int m_CacheBrightness = -1;
};

class ColorSettings : public CSettingsStruct {
public:
    enum SchemeId { kDayScheme = 1, kNightScheme = 2 };
    static constexpr uint8_t kNeutralBrightness = 150;

    ColorSettings();
    explicit ColorSettings(CProfile& profile);
    const char* getName() const override { return "ColorSettings"; }

    // Applies the rule with alpha adjustment (the group getters use it).
    ColorF adjustColor(ColorF color);
    bool isNightScheme() { return m_SchemeId.get() == kNightScheme; }

    ColorF getFrameColor(bool selected = false) { return m_FrameColor.get(selected); }
    ColorF getTextColor(bool selected = false) { return m_TextColor.get(selected); }
    ColorF getFillColor(bool selected = false) { return m_FillColor.get(selected); }
    float getThickLineWidth() { return static_cast<float>(m_ThickLineWidth.get()); }
    float getThinLineWidth() { return static_cast<float>(m_ThinLineWidth.get()); }
    ColorF getScaleControlColor(bool selected = false) { return m_ScaleControlColor.get(selected); }
    ColorF getWidgetColor1() { return m_WidgetColor1.get(); }
    ColorF getWidgetColor2() { return m_WidgetColor2.get(); }
    ColorF getWidgetColorPair(bool selected = false) { return m_WidgetColorPair.get(selected); }
    // The info widgets' background, frame and text (normal or selected).
    ColorF getWidgetFillColor() { return m_WidgetColor2.get(); }
    ColorF getWidgetFrameColor() { return m_WidgetColor1.get(); }
    ColorF getWidgetTextColor(bool selected = false) { return m_WidgetColorPair.get(selected); }
    ColorF getMapWidgetColor(bool selected = false) { return m_MapWidgetColor.get(selected); }
    ColorF getHazeColor() { return m_HazeColor.get(); }
    ColorF getHazeAltColor() { return m_HazeAltColor.get(); }
    // Route colours are drawn as stored, whatever the brightness.
    ColorF getRouteBodyColor() { return m_RouteBodyColor.get(); }
    ColorF getRouteFrameColor() { return m_RouteFrameColor.get(); }
    ColorF getPassedRouteBodyColor() { return m_PassedRouteBodyColor.get(); }
    ColorF getPassedRouteFrameColor() { return m_PassedRouteFrameColor.get(); }
    void setRouteBodyColor(float r, float g, float b, float a) { m_RouteBodyColor.set({r, g, b, a}); }
    void setRouteFrameColor(float r, float g, float b, float a) { m_RouteFrameColor.set({r, g, b, a}); }
    void setPassedRouteBodyColor(float r, float g, float b, float a) { m_PassedRouteBodyColor.set({r, g, b, a}); }
    void setPassedRouteFrameColor(float r, float g, float b, float a) { m_PassedRouteFrameColor.set({r, g, b, a}); }

    // Not stored: the list gives it from the main settings.
    uint8_t brightness() const { return m_Brightness; }
    void setBrightness(uint8_t value) { m_Brightness = value; }

    CIntField m_Active{this, 0};
    CIntField m_SchemeId{this, kDayScheme};
    CColorGroup m_FrameColor{this, {{1, 1, 1, 0.5f}, {1, 1, 0.6f, 1}}};
    CColorGroup m_TextColor{this, {{1, 1, 1, 0.7f}, {1, 1, 0.6f, 1}}};
    CColorGroup m_FillColor{this, {{0, 0, 0, 0.5f}, {0, 0, 0, 1}}};
    CDoubleField m_ThickLineWidth{this, 0.5f};
    CDoubleField m_ThinLineWidth{this, 0.15f};
    CColorGroup m_ScaleControlColor{this, {{1, 1, 1, 1}, {1, 1, 0.6f, 1}}};
    CColorGroup m_WidgetColor1{this, {{0, 0, 0, 1}}};
    CColorGroup m_WidgetColor2{this, {{1, 1, 1, 0.25f}}};
    CColorGroup m_WidgetColorPair{this, {{0, 0, 0, 1}, {1, 1, 0.6f, 1}}};
    CColorGroup m_MapWidgetColor{this, {{0.906f, 0.839f, 0.663f, 1}, {0.906f, 0.839f, 0.663f, 1}}};
    CColorGroup m_HazeColor{this, {{0, 0, 0, 0.6f}}};
    CColorGroup m_HazeAltColor{this, {{0.14f, 0.19f, 0.25f, 1}}};
    CColorGroup m_RouteBodyColor{this, {{1, 0.55f, 0.25f, -1}}, false};
    CColorGroup m_RouteFrameColor{this, {{0.52f, 0.16f, 0, -1}}, false};
    CColorGroup m_PassedRouteBodyColor{this, {{0.68f, 0.34f, 0, -1}}, false};
    CColorGroup m_PassedRouteFrameColor{this, {{0.4f, 0.2f, 0, -1}}, false};

private:
    uint8_t m_Brightness = kNeutralBrightness;
};

// Told after the active scheme or the brightness changed.
class ColorSettingsListener {
public:
    virtual ~ColorSettingsListener() = default;
    virtual void colorsChanged() = 0;

private:
    friend class ColorSettingsList;
    ColorSettingsListener* m_pNextListener = nullptr;
};

// The colour schemes; always holds the day and the night scheme.
class ColorSettingsList : public CStructList {
public:
    ColorSettingsList();
    explicit ColorSettingsList(CProfile& profile);

    static ColorSettingsList& instance();

    CSettingsStruct* createItem() override;

    // The first active scheme; a new active one when none is.
    ColorSettings* getActive();
    ColorSettings* getScheme(int schemeId);
    void setActiveScheme(int schemeId);
    void setBrightness(uint8_t brightness);
    // The active scheme's rule, alpha untouched.
    void adjustColor(float& r, float& g, float& b, float& a);

    // A listener must live as long as the list or be removed first.
    void addListener(ColorSettingsListener* listener);
    // Nothing when the listener was not added. Safe during a notification,
    // also from inside a listener: a removed listener is not called again.
    void removeListener(ColorSettingsListener* listener);

    ColorSettings* at(int index) { return static_cast<ColorSettings*>(getAt(index)); }

private:
    ColorSettings* find(int schemeId);
    void notify();
    void addBuiltInSchemes();

    ColorSettingsListener* m_pListeners = nullptr;
    // The notifications in progress, each with the listener it calls next;
    // a removal moves a walk that points at the removed listener past it.
    struct NotifyWalk {
        ColorSettingsListener* next = nullptr;
        NotifyWalk* outer = nullptr;
    };
    NotifyWalk* m_pWalks = nullptr;
};

}  // namespace zozodi
