/*
 * Runs the main settings page. The state maps pointer events to the drawer's areas and writes each
 * change at once into the main settings, the voice guidance, the colour list or the live map. The
 * drawer lays its controls out on the first paint and rebuilds its labels whenever they are marked
 * stale. A press picks an area and remembers the starting level, a vertical drag previews a new
 * level, and a release over the same area stores it or runs that button's action. Activating the
 * root loads the controls and pushes the title; deactivating ends any drag, re-renders a changed
 * map, saves the profile and pops the title.
 */
#include "zozodi/settings/CSettingsMainPage.h"

#include <algorithm>
#include <cmath>

#include "navcore/env.h"
#include "zozodi/device/CVoiceGuidance.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CProfile.h"
#include "zozodi/framework/CTitlePath.h"
#include "zozodi/framework/ColorSettings.h"
#include "zozodi/framework/MainSettings.h"
#include "zozodi/framework/RedrawSink.h"
#include "zozodi/framework/RootActivityEvents.h"
#include "zozodi/mapscreen/CHazeDrawer.h"
#include "zozodi/mapscreen/CNavcoreDrawer.h"
#include "zozodi/mapscreen/NavViewSettings.h"
#include "zozodi/online/JamSettingsEvents.h"
#include "zozodi/settings/PageGeometry.h"
#include "zozodi/settings/SettingsEvents.h"
#include "zozodi/settings/SettingsPageSources.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CSettingsMainState, CFrameState, "zozodi.frame.state.settings.main")
ZOZODI_REGISTER_CLASS(CSettingsMainDrawer, CDrawer, "zozodi.drawer.settings.main")

namespace {

constexpr float kDragThreshold = 10.0f;
constexpr int64_t kDayIcon = 200104, kJamsIcon = 200105, kNightIcon = 200106, kAutoIcon = 200107;

MainSettings& settings() { return settings_page_main_settings(); }

// Events of pages this library does not link (they may not be built):
// made by their keys, nothing when the key is not registered.
CRefPtr<CEvent> eventByKey(const char* key) {
    CRefPtr<CEvent> event;
    assignCast(event, BuildByName(key));
    return event;
}

CString textOf(TextId handle) { return text_id_string(handle); }

// The map drawer under the page's haze; null when the frame shows none.
CNavcoreDrawer* mapDrawerUnder(const CFrameState& state) {
    CRefPtr<CDrawer> frameDrawer = state.getDrawer();
    auto* haze = queryAs<CHazeDrawer>(frameDrawer.get());
    return haze ? queryAs<CNavcoreDrawer>(haze->background().get()) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- state

CSettingsMainState::CSettingsMainState() { m_Drag.threshold = kDragThreshold; }

CSettingsMainDrawer* CSettingsMainState::drawer() const {
    CRefPtr<CDrawer> own = getStateDrawer();
    return queryAs<CSettingsMainDrawer>(own.get());
}

// Returning from a sub-page, such as languages or the settings list, refreshes the labels in case
// the language or mode changed there. A deactivation that arrives through enter is handled as in
// onReenter.
void CSettingsMainState::enter(CRefPtr<CEvent>& event) {
    CObject* object = event.get();
    if (queryAs<CDeactivateRootEvent>(object)) {
        onReenter(event);
    } else if (queryAs<CSettingsBackEvent>(object)) {
        if (CSettingsMainDrawer* d = drawer()) {
            d->markTextsStale();
            d->resetTitlePanel();
        }
    }
}

void CSettingsMainState::onReenter(CRefPtr<CEvent>& event) {
    CObject* object = event.get();
    CSettingsMainDrawer* d = drawer();
    // Controls are loaded from the settings each time the root becomes active, so changes made
    // elsewhere show up; labels are rebuilt at the next paint.
    if (queryAs<CActivateRootEvent>(object)) {
        if (d) {
            loadControls(*d);
            d->refreshToggleLabels(false);
            d->markTextsStale();
        }
        push_screen_title(CString("T_ID_SETTINGS"));
    } else if (queryAs<CDeactivateRootEvent>(object)) {
        leaveScreen(d);
    }
}

void CSettingsMainState::loadControls(CSettingsMainDrawer& d) {
    MainSettings& s = settings();
    // Each helper invalidates a control only when its value really changes, so reloading unchanged
    // settings causes no repaint.
    const auto setLevel = [](auto& control, int value) {
        const uint8_t level = uint8_t(value);
        if (control.m_Level == level) return;
        control.m_Level = level;
        control.invalidate();
    };
    const auto setFlag = [](auto& control, bool& flag, bool on) {
        if (flag == on) return;
        flag = on;
        control.invalidate();
    };
    setLevel(d.m_Volume, s.getVolume());
    setFlag(d.m_Volume, d.m_Volume.m_bButtonEnabled, s.getSoundOff() == 0);
    setFlag(d.m_Perspective, d.m_Perspective.m_bButtonEnabled, s.getView3D() != 0);
    setLevel(d.m_Perspective, s.getPerspectiveAngle());
    setLevel(d.m_Brightness, s.getBrightness());
}

void CSettingsMainState::leaveScreen(CSettingsMainDrawer* d) {
    // A drag still holding the pointer ends first; its level stays shown
    // but is not stored.
    if (CRefPtr<CFrame> frame = getFrame(); frame && frame->isCapturing()) frame->releaseInput();
    m_Drag.clear();
    m_PressedArea = -1;
    if (d) d->setActiveControl(-1);
    if (m_bMapChanged) {
        CNavcoreDrawer* map = mapDrawerUnder(*this);
        // The map is asked to render only when it is open and idle, never while the user drags or
        // zooms it.
        if (map && map->mapOpen() && !map->dragging() && !map->zooming()) map->requestRender(false);
    }
    // Saving happens here, on leaving, and not on each change.
    settings_page_profile().saveAll();
    pop_screen_title();
}

void CSettingsMainState::setMapPerspective(uint8_t level) {
    if (!navcore::Env_ref::get().render_manager) return;
    if (CNavcoreDrawer* map = mapDrawerUnder(*this)) map->view().setPerspectiveAngle(perspective_angle_of(level));
}

uint8_t CSettingsMainState::levelUnder(CSettingsMainDrawer& d, CPointF point) const {
    switch (m_PressedArea) {
        case CSettingsMainDrawer::volumeArea: return d.m_Volume.valueAt(point);
        case CSettingsMainDrawer::brightnessArea: return d.m_Brightness.valueAt(point);
        case CSettingsMainDrawer::perspectiveArea: return d.m_Perspective.valueAt(point);
        default: return 0;
    }
}

void CSettingsMainState::showLevel(CSettingsMainDrawer& d, int32_t area, int32_t value) {
    // The value is clamped before narrowing to a byte: 300 shows as 255 and -5 as 0. Only the
    // control matching the area changes; any other area leaves everything as it is.
    const uint8_t level = uint8_t(std::clamp(value, 0, 255));
    const auto show = [level](auto& control) {
        if (control.m_Level == level) return;
        control.m_Level = level;
        control.invalidate();
    };
    if (area == CSettingsMainDrawer::volumeArea) show(d.m_Volume);
    if (area == CSettingsMainDrawer::brightnessArea) show(d.m_Brightness);
    if (area == CSettingsMainDrawer::perspectiveArea) show(d.m_Perspective);
}

bool CSettingsMainState::onMouse(int32_t kind, CPointF point) {
    CSettingsMainDrawer* d = drawer();
    CRefPtr<CFrame> frame = getFrame();
    if (!d || !frame) return false;
    if (kind == 1) {
        // Any area but noArea takes the capture, the title strip included, even though a release
        // there does nothing.
        m_PressedArea = d->hitTest(point);
        if (m_PressedArea == CSettingsMainDrawer::noArea) return false;
        frame->captureInput();
        d->setActiveControl(m_PressedArea);
        m_Drag.press(point);
        onPress(*d, point);
        return true;
    }
    // Moves and releases count only while this page holds the capture from its own press.
    if (!frame->isCapturing()) return false;
    if (kind == 3) {
        onMove(*d, point);
        return true;
    }
    if (kind != 2) return false;
    frame->releaseInput();
    // The action runs only when the release lands in the pressed area; the cleanup after it runs
    // either way.
    if (d->hitTest(point) == m_PressedArea) onRelease(*d, point);
    if (d->m_ItemBar.pressedIndex() != -1) d->m_ItemBar.setPressed(-1, true);
    m_Drag.clear();
    d->setActiveControl(-1);
    return true;
}

void CSettingsMainState::onPress(CSettingsMainDrawer& d, CPointF point) {
    MainSettings& s = settings();
    switch (m_PressedArea) {
        case CSettingsMainDrawer::volumeArea:
            // Only the low byte of the stored value is kept as the starting level, matching the
            // 0..255 range of the controls.
            m_ValueAtPress = s.getVolume() & 0xFF;
            // The stored volume comes back before the new level is applied.
            if (s.getSoundOff() != 0) {
                s.setSoundOff(0);
                CVoiceGuidance::instance().setVolume(uint8_t(s.getVolume()));
                d.m_Volume.m_bButtonEnabled = true;
                d.refreshToggleLabels(false);
            }
            break;
        case CSettingsMainDrawer::brightnessArea: m_ValueAtPress = s.getBrightness() & 0xFF; break;
        case CSettingsMainDrawer::perspectiveArea:
            m_ValueAtPress = s.getPerspectiveAngle() & 0xFF;
            // Pressing the perspective slider while in 2D switches to 3D first, so the angle being
            // dragged has a visible effect.
            if (s.getView3D() != 1) {
                s.setView3D(1);
                d.m_Perspective.m_bButtonEnabled = true;
                m_bMapChanged = true;
                d.refreshToggleLabels(false);
            }
            break;
        case CSettingsMainDrawer::barArea: d.m_ItemBar.setPressed(d.m_ItemBar.hitTest(point), false); break;
        default: break;
    }
    m_Value = m_ValueAtPress;
}

// Only a vertical drag that began on one of the three level controls changes the level.
void CSettingsMainState::onMove(CSettingsMainDrawer& d, CPointF point) {
    m_Drag.update(point);
    if (m_Drag.direction != CDragTracker::vertical) return;
    if (m_PressedArea != CSettingsMainDrawer::volumeArea && m_PressedArea != CSettingsMainDrawer::brightnessArea &&
        m_PressedArea != CSettingsMainDrawer::perspectiveArea)
        return;
    // Upwards raises the level, a millimetre a step.
    m_Value = std::clamp(m_ValueAtPress - int32_t(std::trunc(m_Drag.offset.y)), 0, 255);
    if (m_Value != m_ValueAtPress) showLevel(d, m_PressedArea, m_Value);
}

void CSettingsMainState::onRelease(CSettingsMainDrawer& d, CPointF point) {
    MainSettings& s = settings();
    const bool vertical = m_Drag.direction == CDragTracker::vertical;
    // A tap or a sideways drag takes the level straight from the release point instead of from the
    // drag distance.
    if (!vertical) m_Value = levelUnder(d, point);
    switch (m_PressedArea) {
        case CSettingsMainDrawer::volumeArea:
            showLevel(d, m_PressedArea, m_Value);
            CVoiceGuidance::instance().setVolume(uint8_t(m_Value));
            s.setVolume(m_Value);
            break;
        case CSettingsMainDrawer::brightnessArea:
            showLevel(d, m_PressedArea, m_Value);
            s.setBrightness(m_Value);
            // Brightness changes the colours of everything, so the labels are marked stale, the
            // map counts as changed and the whole screen is redrawn.
            ColorSettingsList::instance().setBrightness(uint8_t(m_Value));
            d.markTextsStale();
            m_bMapChanged = true;
            request_full_redraw();
            break;
        case CSettingsMainDrawer::perspectiveArea:
            showLevel(d, m_PressedArea, m_Value);
            setMapPerspective(uint8_t(m_Value));
            s.setPerspectiveAngle(m_Value);
            m_bMapChanged = true;
            break;
        case CSettingsMainDrawer::dayNightArea: {
            // The mode cycles 0, 1, 2 and back to 0: from 2, 2 + 1 = 3 exceeds 2 and wraps to 0.
            const int mode = s.getDayNightMode() + 1;
            s.setDayNightMode(mode > 2 ? 0 : mode);
            d.markTextsStale();
            break;
        }
        case CSettingsMainDrawer::languagesArea: postEvent(CRefPtr<CEvent>(new CSettingsLanguagesEvent())); break;
        case CSettingsMainDrawer::jamsArea: postEvent(CRefPtr<CEvent>(new CJamSettingsEvent())); break;
        // Made by key, so when no route page is registered an empty event is posted.
        case CSettingsMainDrawer::routeArea: postEvent(eventByKey("zozodi.event.settings.route")); break;
        case CSettingsMainDrawer::barArea:
            switch (d.m_ItemBar.hitTest(point)) {
                case CSettingsMainDrawer::barBack: postLeaveRoot(CRefPtr<CEvent>()); break;
                case CSettingsMainDrawer::barToMap: postUnwindRoot(CRefPtr<CEvent>()); break;
                case CSettingsMainDrawer::barExtra: postEvent(settings_open_list_event()); break;
                default: break;
            }
            break;
        case CSettingsMainDrawer::viewModeButton: {
            // Toggles between 0 and 1; coming back to 3D re-applies the stored angle to the map.
            int mode = s.getView3D() + 1;
            if (mode > 1) mode = 0;
            s.setView3D(mode);
            d.m_Perspective.m_bButtonEnabled = mode == 1;
            if (mode == 1) setMapPerspective(uint8_t(s.getPerspectiveAngle()));
            d.refreshToggleLabels(true);
            m_bMapChanged = true;
            break;
        }
        case CSettingsMainDrawer::soundButton: {
            // True when sound is on now, so this press turns it off: the voice volume drops to 0
            // and the stored volume is kept for turning it back on.
            const bool off = s.getSoundOff() == 0;
            s.setSoundOff(off ? 1 : 0);
            CVoiceGuidance::instance().setVolume(off ? 0 : uint8_t(s.getVolume()));
            d.m_Volume.m_bButtonEnabled = !off;
            d.refreshToggleLabels(true);
            break;
        }
        default: break;
    }
}

// ---------------------------------------------------------------- drawer

CSettingsMainDrawer::CSettingsMainDrawer()
    : m_DayNight(CString(), CRefPtr<CGraphImage>()),
      m_Languages(CString(), CRefPtr<CGraphImage>()),
      m_Route(CString(), CRefPtr<CGraphImage>()),
      m_Jams(CString(), CRefPtr<CGraphImage>()) {
    // Registers for language changes so languageChanged marks the labels stale; the destructor
    // unregisters before releasing the handles.
    CStrResMgr::instance().addLanguageListener(this);
    make_text_id(m_VolumeCaption, "T_ID_VOLUME");
    make_text_id(m_PerspectiveCaption, "T_ID_PERSPECTIVE_ANGLE");
    make_text_id(m_BrightnessCaption, "T_ID_BRIGHTNESS");
    make_text_id(m_SoundOn, "T_ID_SOUND_ON");
    make_text_id(m_SoundOff, "T_ID_SOUND_OFF");
    make_text_id(m_DayMode, "T_ID_DAY_MODE");
    make_text_id(m_NightMode, "T_ID_NIGHT_MODE");
    make_text_id(m_AutoMode, "T_ID_AUTO_MODE");
    make_text_id(m_LanguagesLabel, "T_ID_LANGUAGES");
    make_text_id(m_RouteLabel, "T_ID_ROUTE");
    make_text_id(m_JamsLabel, "T_ID_JAMS");
    make_image_id(m_DayIcon, kDayIcon);
    make_image_id(m_NightIcon, kNightIcon);
    make_image_id(m_AutoIcon, kAutoIcon);
    make_image_id(m_JamsIcon, kJamsIcon);
}

CSettingsMainDrawer::~CSettingsMainDrawer() {
    CStrResMgr::instance().removeLanguageListener(this);
    for (TextId* handle : {&m_VolumeCaption, &m_PerspectiveCaption, &m_BrightnessCaption, &m_SoundOn, &m_SoundOff,
                           &m_DayMode, &m_NightMode, &m_AutoMode, &m_LanguagesLabel, &m_RouteLabel, &m_JamsLabel})
        release_text_id(*handle);
    for (ImageId* handle : {&m_DayIcon, &m_NightIcon, &m_AutoIcon, &m_JamsIcon}) release_image_id(*handle);
}

void CSettingsMainDrawer::layout(const CRectF& r, CGraphContext& gc) {
    // The margin is 2% of the height. For an 800x480 rectangle: m = 9.6, the title is 43.2 high,
    // the bar starts at 422.4 and is 57.6 high, and each slider column is 160 wide and 360 high,
    // starting at y = 52.8.
    const float m = 0.02f * r.height;
    m_Margin = m;
    m_Areas[titleArea] = {r.x, r.y, r.width, 0.09f * r.height};
    m_TitlePanel.setRect(m_Areas[titleArea]);
    m_Areas[barArea] = {r.x, r.y + r.height - 0.12f * r.height, r.width, 0.12f * r.height};
    // A fresh item list means a repeated layout still ends with exactly the four bar items.
    m_ItemBar = CItemList();
    m_ItemBar.setRect(m_Areas[barArea]);
    for (const char* id : {"T_ID_BACK", "T_ID_TO_MAP", "T_ID_HELP", "T_ID_EXTRA"}) m_ItemBar.addItem(CString(id));
    m_ItemBar.setItemEnabled(barHelp, false);
    m_ItemBar.setBlankWhenDisabled(true);
    const float top = r.y + 0.09f * r.height + m;
    const float barTop = m_Areas[barArea].y;
    // The page starts at the screen's left edge.
    const CRectF volume{m, top, 0.2f * r.width, barTop - top - m};
    m_Areas[volumeArea] = volume;
    m_Volume.layout(volume);
    CRectF next = volume;
    next.x += volume.width + m;
    m_Areas[perspectiveArea] = next;
    m_Perspective.layout(next);
    next.x += next.width + m;
    m_Areas[brightnessArea] = next;
    m_Brightness.setRect(next);
    const float left = next.x + next.width + m;
    // With that height, four buttons and three gaps fill exactly the slider height: in the 800x480
    // example each is 90 - 7.2 = 82.8, and 4 * 82.8 + 3 * 9.6 = 360. The column starts at x =
    // 518.4 and is 272 wide.
    CRectF button{left, volume.y, (r.x + r.width) - left - m, 0.25f * volume.height - 0.75f * m};
    m_Areas[jamsArea] = button;
    m_Jams.layout(button, CButton::iconLeft, false);
    m_Jams.setIcon(image_id_image(m_JamsIcon, &gc));
    // The buttons stack downwards under the traffic button in this order: day/night, languages,
    // route.
    for (const auto& [index, target] : {std::pair{dayNightArea, &m_DayNight}, std::pair{languagesArea, &m_Languages},
                                        std::pair{routeArea, &m_Route}}) {
        button.y += button.height + m;
        m_Areas[index] = button;
        target->layout(button, CButton::iconLeft, false);
    }
    m_bLaidOut = true;
}

void CSettingsMainDrawer::refreshTexts(CGraphContext& gc) {
    m_Volume.m_Caption = textOf(m_VolumeCaption);
    m_Perspective.m_Caption = textOf(m_PerspectiveCaption);
    m_Brightness.m_Caption = textOf(m_BrightnessCaption);
    refreshToggleLabels(false);
    m_Languages.setText(textOf(m_LanguagesLabel), false);
    m_Jams.setText(textOf(m_JamsLabel), false);
    m_Route.setText(textOf(m_RouteLabel), false);
    switch (settings().getDayNightMode()) {
        case MainSettings::kDay:
            m_DayNight.setText(textOf(m_DayMode), false);
            m_DayNight.setIcon(image_id_image(m_DayIcon, &gc));
            break;
        case MainSettings::kNight:
            m_DayNight.setText(textOf(m_NightMode), false);
            m_DayNight.setIcon(image_id_image(m_NightIcon, &gc));
            break;
        default:
            m_DayNight.setText(textOf(m_AutoMode), false);
            m_DayNight.setIcon(image_id_image(m_AutoIcon, &gc));
            break;
    }
    m_bTextsStale = false;
}

void CSettingsMainDrawer::refreshToggleLabels(bool redraw) {
    MainSettings& s = settings();
    m_Volume.m_ButtonText = textOf(s.getSoundOff() != 0 ? m_SoundOff : m_SoundOn);
    TextId mode = nullptr;
    // The 2D/3D label uses a temporary handle, released once its text has been copied.
    make_text_id(mode, s.getView3D() == 1 ? "T_ID_3D" : "T_ID_2D");
    m_Perspective.m_ButtonText = textOf(mode);
    release_text_id(mode);
    if (redraw) {
        request_redraw(m_Areas[volumeArea]);
        request_redraw(m_Areas[perspectiveArea]);
    }
}

// Each slider flag is changed, and the control invalidated, only when it differs, so clearing the
// active control repaints just what was lit.
void CSettingsMainDrawer::setActiveControl(int32_t c) {
    m_ActiveControl = c;
    const auto look = [](auto& control, bool& flag, bool on) {
        if (flag == on) return;
        flag = on;
        control.invalidate();
    };
    look(m_Volume, m_Volume.m_bSelected, c == volumeArea);
    look(m_Volume, m_Volume.m_bButtonPressed, c == soundButton);
    look(m_Perspective, m_Perspective.m_bSelected, c == perspectiveArea);
    look(m_Perspective, m_Perspective.m_bButtonPressed, c == viewModeButton);
    look(m_Brightness, m_Brightness.m_bSelected, c == brightnessArea);
    m_DayNight.setPressed(c == dayNightArea, true);
    m_Jams.setPressed(c == jamsArea, true);
    m_Languages.setPressed(c == languagesArea, false);
    m_Route.setPressed(c == routeArea, false);
}

int32_t CSettingsMainDrawer::hitTest(CPointF p) const {
    // Areas are tested in index order and the first hit wins. Inside the volume or perspective
    // column, the switch's own rectangle gives the switch's value, which lies outside m_Areas.
    for (int32_t i = 0; i < 9; ++i) {
        if (!page_rect_contains(m_Areas[i], p)) continue;
        if (i == perspectiveArea && page_rect_contains(m_Perspective.m_ButtonRect, p)) return viewModeButton;
        if (i == volumeArea && page_rect_contains(m_Volume.m_ButtonRect, p)) return soundButton;
        return i;
    }
    return noArea;
}

void CSettingsMainDrawer::draw(const CRectF& rect, CGraphContext& gc) {
    gc.setAntialias(true);
    // Layout must come before the texts, because the texts include icons for buttons that layout
    // has already placed.
    if (!m_bLaidOut) layout(rect, gc);
    if (m_bTextsStale) refreshTexts(gc);
    m_TitlePanel.draw(gc);
    m_ItemBar.draw(gc);
    m_Volume.draw(gc);
    m_Perspective.draw(gc);
    m_Brightness.draw(gc);
    m_DayNight.draw(gc);
    m_Languages.draw(gc);
    m_Jams.draw(gc);
    m_Route.draw(gc);
}

}  // namespace zozodi
