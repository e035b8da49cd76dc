/*
 * Holds colour schemes as rows of the profile's stored settings. Each colour is four double fields
 * behind a group that caches its brightness-adjusted value. The list loads stored schemes and adds
 * the built-in day and night ones when missing. It keeps exactly one scheme marked active and
 * carries brightness over when the active scheme changes. Changes of scheme or brightness are told
 * to a chain of listeners under the profile lock.
 */
#include "zozodi/framework/ColorSettings.h"

#include "zozodi/framework/CProfile.h"

namespace zozodi {

using Guard = navcore::Mutex_guard;

// The four fields register with the owning struct in red, green, blue, alpha order, which is their
// column order.
CColorFields::CColorFields(CSettingsStruct* owner, ColorF value)
    : m_R(owner, value.r), m_G(owner, value.g), m_B(owner, value.b), m_A(owner, value.a) {}

ColorF CColorFields::get() {
    return {static_cast<float>(m_R.get()), static_cast<float>(m_G.get()), static_cast<float>(m_B.get()),
            static_cast<float>(m_A.get())};
}

void CColorFields::set(ColorF value) {
    m_R.set(value.r);
    m_G.set(value.g);
    m_B.set(value.b);
    m_A.set(value.a);
}

// Each default becomes one stored colour. With a single default, the selected state shares the
// normal colour.
CColorGroup::CColorGroup(ColorSettings* owner, std::initializer_list<ColorF> defaults, bool adjusted)
    : m_pOwner(owner), m_bAdjusted(adjusted) {
    for (const ColorF& c : defaults) m_Colors.push_back(std::make_unique<CColorFields>(owner, c));
}

// The cache depends on brightness only. It is rebuilt for every colour when the owner's brightness
// differs from the one it was built for, for example 150 then 120. Groups built with adjusted
// false cache the stored values unchanged. The cache holds two entries.
ColorF CColorGroup::get(bool selected) {
    Guard guard(m_pOwner->profile().lock());
    int brightness = m_pOwner->brightness();
    if (m_CacheBrightness != brightness) {
        for (size_t i = 0; i < m_Colors.size(); ++i) {
            ColorF stored = m_Colors[i]->get();
            m_Cache[i] = m_bAdjusted ? m_pOwner->adjustColor(stored) : stored;
        }
        m_CacheBrightness = brightness;
    }
    return m_Cache[selected && m_Colors.size() > 1 ? 1 : 0];
}

void CColorGroup::set(ColorF value, bool selected) {
    Guard guard(m_pOwner->profile().lock());
    m_Colors[selected && m_Colors.size() > 1 ? 1 : 0]->set(value);
    // Recomputed from the fields on the next read, with the brightness of
    // that moment.
    m_CacheBrightness = -1;
}

ColorSettings::ColorSettings() : ColorSettings(CProfile::instance()) {}

ColorSettings::ColorSettings(CProfile& profile) : CSettingsStruct(profile) {}

// Passes true so that alpha is adjusted too, unlike the list's adjustColor.
ColorF ColorSettings::adjustColor(ColorF color) {
    return adjust_brightness(color, m_Brightness, isNightScheme(), true);
}

ColorSettingsList::ColorSettingsList() : ColorSettingsList(CProfile::instance()) {}

// Stored rows are loaded first, so the built-in schemes are added only when no stored row already
// has their id.
ColorSettingsList::ColorSettingsList(CProfile& profile) : CStructList(profile) {
    load();
    addBuiltInSchemes();
}

ColorSettingsList& ColorSettingsList::instance() {
    static ColorSettingsList list;
    return list;
}

CSettingsStruct* ColorSettingsList::createItem() { return new ColorSettings(profile()); }

// Only the fields set here differ from the class defaults. Day is created active and night
// inactive.
void ColorSettingsList::addBuiltInSchemes() {
    Guard guard(profile().lock());
    if (!find(ColorSettings::kDayScheme)) {
        auto* day = static_cast<ColorSettings*>(addStruct());
        day->m_Active.set(1);
        day->m_SchemeId.set(ColorSettings::kDayScheme);
        day->m_FrameColor.set({0, 0, 0, 1});
        day->m_FrameColor.set({0.6f, 0, 0, 1}, true);
        day->m_TextColor.set({0, 0, 0, 1});
        day->m_TextColor.set({0.6f, 0, 0, 1}, true);
        day->m_FillColor.set({1, 1, 1, 0.8f});
        day->m_FillColor.set({1, 1, 1, 1}, true);
        day->m_HazeColor.set({1, 1, 1, 0.5f});
        day->m_HazeAltColor.set({0.7f, 0.75f, 1, 1});
        day->m_RouteBodyColor.set({1, 0.62f, 0.25f, -1});
        day->m_RouteFrameColor.set({0.4f, 0.2f, 0, -1});
        day->m_PassedRouteBodyColor.set({1, 0.76f, 0.52f, -1});
        day->m_PassedRouteFrameColor.set({0.59f, 0.29f, 0, -1});
    }
    if (!find(ColorSettings::kNightScheme)) {
        auto* night = static_cast<ColorSettings*>(addStruct());
        night->m_Active.set(0);
        night->m_SchemeId.set(ColorSettings::kNightScheme);
        night->m_ScaleControlColor.set({0, 0, 0, 1});
        night->m_WidgetColor1.set({1, 1, 1, 1});
        night->m_WidgetColor2.set({0, 0, 0, 0.25f});
        night->m_WidgetColorPair.set({1, 1, 1, 1});
        night->m_MapWidgetColor.set({0.031f, 0.031f, 0.031f, 1});
        night->m_MapWidgetColor.set({0.031f, 0.031f, 0.031f, 1}, true);
    }
}

// Returns the first row with the id. Every caller shown already holds the profile lock.
ColorSettings* ColorSettingsList::find(int schemeId) {
    for (int i = 0; i < m_Count; ++i) {
        ColorSettings* scheme = at(i);
        if (scheme && scheme->m_SchemeId.get() == schemeId) return scheme;
    }
    return nullptr;
}

// A row made here keeps the default scheme id, kDayScheme.
ColorSettings* ColorSettingsList::getActive() {
    Guard guard(profile().lock());
    for (int i = 0; i < m_Count; ++i) {
        ColorSettings* scheme = at(i);
        if (scheme && scheme->m_Active.get()) return scheme;
    }
    auto* scheme = static_cast<ColorSettings*>(addStruct());
    scheme->m_Active.set(1);
    return scheme;
}

ColorSettings* ColorSettingsList::getScheme(int schemeId) {
    Guard guard(profile().lock());
    if (ColorSettings* scheme = find(schemeId)) return scheme;
    // Brightness is not stored, so a new scheme takes the active one's. getActive locks the
    // profile again while this guard holds it.
    uint8_t brightness = getActive()->brightness();
    auto* scheme = static_cast<ColorSettings*>(addStruct());
    scheme->m_SchemeId.set(schemeId);
    scheme->m_Active.set(0);
    scheme->setBrightness(brightness);
    return scheme;
}

// Returns without notifying when the scheme is already active. Otherwise the old scheme is
// cleared, the new one is marked active, and the brightness moves across, so exactly one scheme
// stays active.
void ColorSettingsList::setActiveScheme(int schemeId) {
    Guard guard(profile().lock());
    ColorSettings* active = getActive();
    if (active->m_SchemeId.get() == schemeId) return;
    uint8_t brightness = active->brightness();
    if (ColorSettings* found = find(schemeId)) {
        active->m_Active.set(0);
        found->m_Active.set(1);
        found->setBrightness(brightness);
        notify();
        return;
    }
    auto* scheme = static_cast<ColorSettings*>(addStruct());
    scheme->m_SchemeId.set(schemeId);
    active->m_Active.set(0);
    scheme->m_Active.set(1);
    scheme->setBrightness(brightness);
    notify();
}

// Listeners hear only of a real change. The group caches pick up the new value on their next get.
void ColorSettingsList::setBrightness(uint8_t brightness) {
    Guard guard(profile().lock());
    ColorSettings* active = getActive();
    if (active->brightness() == brightness) return;
    active->setBrightness(brightness);
    notify();
}

void ColorSettingsList::adjustColor(float& r, float& g, float& b, float& a) {
    Guard guard(profile().lock());
    ColorSettings* active = getActive();
    ColorF adjusted = adjust_brightness({r, g, b, a}, active->brightness(), active->isNightScheme(), false);
    r = adjusted.r;
    g = adjusted.g;
    b = adjusted.b;
    a = adjusted.a;
}

// The listener goes at the head, so the newest is told first. A walk already in progress has
// passed the head, so it does not call a listener added during it.
void ColorSettingsList::addListener(ColorSettingsListener* listener) {
    Guard guard(profile().lock());
    listener->m_pNextListener = m_pListeners;
    m_pListeners = listener;
}

void ColorSettingsList::removeListener(ColorSettingsListener* listener) {
    Guard guard(profile().lock());
    // Walking through a pointer to each link lets the head be unlinked like any other node.
    for (ColorSettingsListener** link = &m_pListeners; *link; link = &(*link)->m_pNextListener) {
        if (*link == listener) {
            *link = listener->m_pNextListener;
            for (NotifyWalk* walk = m_pWalks; walk; walk = walk->outer)
                if (walk->next == listener) walk->next = listener->m_pNextListener;
            listener->m_pNextListener = nullptr;
            return;
        }
    }
}

// Stacks a walk record so that removeListener can steer it. The next listener is read before each
// call, so a listener may remove itself. The Unlink guard pops the record on every exit.
void ColorSettingsList::notify() {
    // Called with the profile lock held: the chain and the walks change
    // only under it.
    NotifyWalk walk{m_pListeners, m_pWalks};
    m_pWalks = &walk;
    struct Unlink {
        NotifyWalk*& walks;
        NotifyWalk& walk;
        ~Unlink() { walks = walk.outer; }
    } unlink{m_pWalks, walk};
    while (ColorSettingsListener* listener = walk.next) {
        walk.next = listener->m_pNextListener;
        listener->colorsChanged();
    }
}

}  // namespace zozodi
