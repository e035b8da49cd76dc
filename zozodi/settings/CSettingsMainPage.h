#pragma once
// The main settings page: three level controls (volume with the sound
// switch, perspective with the 2D/3D switch, brightness), four buttons
// (traffic, day/night/automatic, languages, route) and the bar (Back, To map,
// Help disabled, Extra). Changes take effect at once; the settings are
// saved when the settings screen is left.
#include <cstdint>

#include "zozodi/framework/CBackgroundPanel.h"
#include "zozodi/framework/CButton.h"
#include "zozodi/framework/CDragTracker.h"
#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/framework/CImgResMgr.h"
#include "zozodi/framework/CItemList.h"
#include "zozodi/framework/CLevelControls.h"
#include "zozodi/framework/CStrResMgr.h"

namespace zozodi {

class CSettingsMainDrawer;

// "zozodi.frame.state.settings.main"
class CSettingsMainState : public CFrameState {
    ZOZODI_CLASS(CSettingsMainState)
public:
    CSettingsMainState();

    void enter(CRefPtr<CEvent>& event) override;
    void leave(CRefPtr<CEvent>&) override {}
    void onReenter(CRefPtr<CEvent>& event) override;
    bool onMouse(int32_t kind, CPointF point) override;

    // Hands a perspective level to the live map view (while there is a
    // renderer); asks for no render.
    void setMapPerspective(uint8_t level);

    bool mapChanged() const { return m_bMapChanged; }
    int32_t pressedArea() const { return m_PressedArea; }
    const CDragTracker& drag() const { return m_Drag; }

private:
    CSettingsMainDrawer* drawer() const;
    void onPress(CSettingsMainDrawer& d, CPointF point);
    void onMove(CSettingsMainDrawer& d, CPointF point);
    void onRelease(CSettingsMainDrawer& d, CPointF point);
    // The level of the pressed control under the point (0 volume, 1
    // brightness, 2 perspective).
    uint8_t levelUnder(CSettingsMainDrawer& d, CPointF point) const;
    void showLevel(CSettingsMainDrawer& d, int32_t area, int32_t value);
    void loadControls(CSettingsMainDrawer& d);
    void leaveScreen(CSettingsMainDrawer* d);

    int32_t m_PressedArea = -1;
    int32_t m_Value = 0;
    int32_t m_ValueAtPress = 0;
    CDragTracker m_Drag;
    // Once the perspective, view mode or brightness changed, every leave
    // asks the map to render again.
    bool m_bMapChanged = false;
};

// "zozodi.drawer.settings.main"
class CSettingsMainDrawer : public CDrawer, public CStrResListener {
    ZOZODI_CLASS(CSettingsMainDrawer)
public:
    enum Area : int32_t {
        noArea = -1,
        volumeArea = 0,
        brightnessArea = 1,
        perspectiveArea = 2,
        dayNightArea = 3,
        languagesArea = 4,
        jamsArea = 5,
        routeArea = 6,
        titleArea = 7,
        barArea = 8,
        viewModeButton = 10,
        soundButton = 11,
    };
    enum BarItem : int32_t { barBack = 0, barToMap = 1, barHelp = 2, barExtra = 3 };

    CSettingsMainDrawer();
    ~CSettingsMainDrawer() override;

    void draw(const CRectF& rect, CGraphContext& gc) override;
    void languageChanged() override { m_bTextsStale = true; }

    void layout(const CRectF& rect, CGraphContext& gc);
    void refreshTexts(CGraphContext& gc);
    // The switches' labels from the sound and view settings.
    void refreshToggleLabels(bool redraw);
    void setActiveControl(int32_t control);
    int32_t activeControl() const { return m_ActiveControl; }
    int32_t hitTest(CPointF point) const;
    void markTextsStale() { m_bTextsStale = true; }
    bool textsStale() const { return m_bTextsStale; }
    // The title strip again (its caption layer is rebuilt).
    void resetTitlePanel() { m_TitlePanel.setRect(m_Areas[titleArea]); }

    const CRectF& area(int32_t index) const { return m_Areas[index]; }
    bool laidOut() const { return m_bLaidOut; }

    CSliderButton m_Volume;
    CSliderButton m_Perspective;
    CLevelSlider m_Brightness;
    CButton m_DayNight;
    CButton m_Languages;
    CButton m_Route;
    CButton m_Jams;
    CItemList m_ItemBar;

private:
    CRectF m_Areas[9];
    CBackgroundPanel m_TitlePanel;
    int32_t m_ActiveControl = -1;
    bool m_bLaidOut = false;
    bool m_bTextsStale = true;
    float m_Margin = 0;
    TextId m_VolumeCaption = nullptr;
    TextId m_PerspectiveCaption = nullptr;
    TextId m_BrightnessCaption = nullptr;
    TextId m_SoundOn = nullptr;
    TextId m_SoundOff = nullptr;
    TextId m_DayMode = nullptr;
    TextId m_NightMode = nullptr;
    TextId m_AutoMode = nullptr;
    TextId m_LanguagesLabel = nullptr;
    TextId m_RouteLabel = nullptr;
    TextId m_JamsLabel = nullptr;
    ImageId m_DayIcon = nullptr;
    ImageId m_NightIcon = nullptr;
    ImageId m_AutoIcon = nullptr;
    ImageId m_JamsIcon = nullptr;
};

}  // namespace zozodi
