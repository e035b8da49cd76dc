#pragma once
// "zozodi.drawer.mapmode2d": what browse mode draws over the map: the
// vehicle marker (moved with a drag, placed on the position otherwise), the
// route flags, the pulsing cursor or the bookmark star, the back-to-
// navigation button and the compass. It lays its items out at its first
// paint and answers hit tests for the items its last paint made hittable
// (the back button, the compass and the cursor).
//
// Everything here runs on "MainThread": the browse state hands it the
// position and the map's notifications through the main queue. Only
// guidance's manoeuvres and texts come from guidance's thread; the drawer
// keeps them (GuidanceDisplay) without painting them, for the navigation
// view.
#include <cstdint>

#include "zozodi/framework/CDrawer.h"
#include "zozodi/mapscreen/CBookmarkStar.h"
#include "zozodi/mapscreen/CCompassWidget.h"
#include "zozodi/mapscreen/CNavcoreDrawer.h"
#include "zozodi/mapscreen/GuidanceDisplay.h"

namespace zozodi {

class CMapMode2DDrawer : public CDrawer, public GuidanceDisplay {
    ZOZODI_CLASS(CMapMode2DDrawer)
public:
    enum Item : int {
        kBottomLine = 0,
        kTopBanner = 1,
        kNextManeuver = 2,
        kSecondManeuver = 3,
        kSpeed = 4,
        kRouteRemain = 5,
        kBackButton = 6,
        kMarker = 7,
        kCompass = 8,
        kCoordinates = 9,
        kTrip = 10,
        kCursor = 11,
        kItemCount = 12,
        kNone = 12,  // also: the map
    };
    static constexpr float kMarkerSize = 7.5f;
    static constexpr float kCursorSize = 10.0f;
    // A fix this inaccurate or worse draws the marker at half alpha.
    static constexpr double kVagueFixAccuracy = 15.0;

    CMapMode2DDrawer();

    void draw(const CRectF& rect, CGraphContext& gc) override;
    // Places the items in the frame `r` (millimetres).
    void layout(const CRectF& r);
    bool laidOut() const { return m_Items[kBottomLine].rect.width != 0; }
    const CRectF& itemRect(int item) const { return m_Items[item].rect; }
    bool hittable(int item) const { return m_Items[item].hittable; }
    // The first hittable item under the point outside a shown panel; kNone
    // (the map) when none.
    int hitTest(CPointF p) const;
    const CRectF& frameRect() const { return m_FrameRect; }

    // The map drawer whose view places the marker, flags, cursor and star.
    void setMapDrawer(const CRefPtr<CNavcoreDrawer>& map) { m_MapDrawer = map; }
    const CRefPtr<CNavcoreDrawer>& mapDrawer() const { return m_MapDrawer; }
    // Whether a position provider runs and the fix's accuracy (<= 0: none),
    // as the paint sees them.
    void setLocation(bool running, double accuracy) {
        m_bLocationRunning = running;
        m_FixAccuracy = accuracy;
    }

    // The marker: centred on a screen point, turned by `heading` (radians).
    void placeMarker(CPointF centre, float heading);
    void moveMarker(float dx, float dy);
    const CRectF& markerRect() const { return m_Items[kMarker].rect; }
    float markerHeading() const { return m_MarkerHeading; }

    // The cursor, centred on a screen point.
    void centreCursor(CPointF centre);
    const CRectF& cursorRect() const { return m_Items[kCursor].rect; }

    void setPanel(bool hidden, const CRectF& rect) {
        m_bPanelHidden = hidden;
        m_PanelRect = rect;
    }
    bool panelHidden() const { return m_bPanelHidden; }
    const CRectF& panelRect() const { return m_PanelRect; }

    CCompassWidget& compass() { return m_Compass; }
    CBookmarkStar& star() { return m_Star; }

    int m_PressedItem = kNone;
    bool m_bShowMarker = false;
    bool m_bShowRouteFlags = false;
    bool m_bMarkerPlaced = false;
    bool m_bShowBookmarkMarker = true;
    bool m_bCursorVisible = false;
    float m_CursorLevel = 0;  // the pulse, 0..0.4
    // Where the cursor points, degrees.
    float m_CursorLat = 0;
    float m_CursorLon = 0;

private:
    struct ItemRect {
        CRectF rect;
        bool hittable = false;
    };
    void drawMarker(CGraphContext& gc);
    void drawBackButton(CGraphContext& gc, const CRectF& clip);

    ItemRect m_Items[kItemCount];
    CRectF m_FrameRect;
    CRefPtr<CNavcoreDrawer> m_MapDrawer;
    bool m_bLocationRunning = false;
    double m_FixAccuracy = -1;
    float m_MarkerHeading = 0;
    bool m_bPanelHidden = true;
    CRectF m_PanelRect;
    CCompassWidget m_Compass;
    CBookmarkStar m_Star;
};

}  // namespace zozodi
