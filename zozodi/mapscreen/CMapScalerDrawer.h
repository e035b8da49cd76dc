#pragma once
// "zozodi.drawer.mapscaler": the map's scale control. A column of three
// parts beside the map (zoom-in button, the middle part with the ground
// distance of one screen centimetre over a 1 cm bar, zoom-out button) and,
// beside the column, a list of preset distances, optionally headed by the
// automatic row that hands the scale to the speed-driven auto-zoom.
//
// Each part is rendered once into its own layer and blended at paint time;
// a part is rendered again when its pressed look or the colour scheme's
// brightness changes. The list's rows share one background layer.
//
// Parts are numbered 0 zoom-in, 1 zoom-out, 2 middle, 3 list; 5 is none.
// Everything runs on the main thread except onColorsChanged, which only
// raises an atomic flag.
#include <atomic>
#include <cstdint>

#include "zozodi/base/CRefPtr.h"
#include "zozodi/base/CString.h"
#include "zozodi/framework/CDrawer.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/framework/ColorSettings.h"
#include "zozodi/graphics/CGraphContext.h"

namespace zozodi {

// The scale denominators the zoom buttons step along, ascending.
inline constexpr float kScalerPresets[15] = {500,     2500,    5000,     10000,    25000,
                                             50000,   100000,  250000,   500000,   1000000,
                                             2500000, 5000000, 10000000, 25000000, 50000000};
// The list's distances (metres per screen centimetre), in list order.
inline constexpr float kScalerListDistances[6] = {50, 100, 250, 500, 1000, 5000};

// The factor that takes scale `scale` to the next preset below (zoom in) or
// above (zoom out); 500 and 50,000,000 are the ends.
float zoomStepFactor(bool zoomIn, float scale);
// The distance snapped to the display step of its size.
double roundScaleLabel(double distance);
// "%d " and the unit text: the middle part's label of a displayed distance
// and the list's label of a list distance.
CString middleScaleLabel(float distance, const CString& metreText, const CString& kmText);
CString listScaleLabel(float distance, const CString& metreText, const CString& kmText);

class CMapScalerDrawer : public CDrawer, public ColorSettingsListener {
    ZOZODI_CLASS(CMapScalerDrawer)
public:
    enum Part { kZoomIn = 0, kZoomOut = 1, kMiddle = 2, kList = 3, kNone = 5 };

    explicit CMapScalerDrawer(bool withAutoRow = false);
    ~CMapScalerDrawer() override;

    // Places the parts in the widget rectangle and widens it to the frame's
    // rectangle: the column and the list side by side at the list's height.
    // `screenHeight` bounds the list (0: no screen, no bound); the one-
    // argument form takes the application's screen.
    void layout(CRectF& rect, float screenHeight);
    void layout(CRectF& rect);

    int hitTest(CPointF point) const;
    // On press remembers the row under the point and answers -1; on release
    // answers 0 for the automatic row, the row's scale (distance x 100) for
    // a distance row, -1 for nothing or another row than the pressed one.
    float pickListRow(CPointF point, bool press);
    // True when the visibility changed.
    bool setListVisible(bool on, bool redraw);
    bool toggleList(bool redraw);
    // The list's hit area.
    CRectF listRect() const;
    void setPressedPart(int part, bool redrawNew, bool redrawOld);
    // Shows scale / 100 as metres per centimetre; `pin` keeps it over the
    // map's scale at the next paint.
    void setDisplayedScale(float scale, bool pin);
    // Renders the part's layer again; nothing while it has no layer.
    void renderLayer(int part, bool pressed);
    // Renders the middle part again once the paths exist.
    void refreshMiddle();

    void draw(const CRectF& rect, CGraphContext& gc) override;
    void onColorsChanged();

    // What the control shows and offers.
    void setBrowseMode(bool on) { m_bBrowse = on; }
    void setAutomaticOn(bool on) { m_bAutoOn = on; }
    bool automaticOn() const { return m_bAutoOn; }
    bool browseMode() const { return m_bBrowse; }
    bool withAutoRow() const { return m_bWithAuto; }
    // The automatic row is offered and not hidden by browsing.
    bool autoRowShown() const { return m_bWithAuto && !m_bBrowse; }
    bool listVisible() const { return m_bListVisible; }
    bool shortList() const { return m_bShortList; }
    int pressedPart() const { return m_PressedPart; }
    int pressedRow() const { return m_PressedRow; }
    float displayedDistance() const { return m_Displayed; }
    bool pinned() const { return m_bPinned; }
    // The rows drawn: 7 with the automatic row on a list that is not short.
    int drawnRows() const;
    // The distance of a drawn row (not the automatic row).
    float rowDistance(int row) const;
    const CRectF& partRect(int part) const { return m_Parts[part]; }
    CPointF barOrigin() const { return m_BarOrigin; }
    bool pathsMissing() const { return m_bPathsMissing; }
    CRefPtr<CGraphLayer> layer(int part) const { return m_Layers[part]; }
    // The paths in part coordinates: button frame, hairline, plus, minus,
    // middle frame.
    CRefPtr<CGraphPath> path(int index) const { return m_Paths[index]; }

private:
    void colorsChanged() final { onColorsChanged(); }
    void buildPaths(CGraphContext& gc);
    CRectF partRedrawRect(int part) const;
    CString unitText(TextId id) const;
    void drawList(CGraphContext& gc, const CRectF& clip);
    void drawMiddleLabel(CGraphContext& gc);

    // Zoom-in, zoom-out, middle; then the list anchor {x, top, width, row height}.
    CRectF m_Parts[4];
    int32_t m_PressedPart = kNone;
    float m_Displayed = 0.0f;
    bool m_bPinned = false;
    TextId m_MeterText = nullptr;
    TextId m_KmText = nullptr;
    TextId m_AutoText = nullptr;
    bool m_bPathsMissing = true;
    CRefPtr<CGraphPath> m_Paths[5];
    CPointF m_BarOrigin;
    float m_BarLength = 10.0f;
    float m_BarHeight = 1.0f;
    CRefPtr<CGraphLayer> m_Layers[4];
    // The brightness each layer was rendered for; -1 renders it again.
    int m_LayerKey[4] = {-1, -1, -1, -1};
    bool m_bListVisible = false;
    int32_t m_PressedRow = -1;
    bool m_bWithAuto = false;
    bool m_bBrowse = false;
    bool m_bAutoOn = false;
    bool m_bShortList = false;
    // Raised by a colour change (any thread), taken by the next paint.
    std::atomic<bool> m_bColorsChanged{false};
};

}  // namespace zozodi
