#pragma once
// "zozodi.optionalmapdrawer.gpspointer": a translucent position arrow at
// the receiver's own position (before map matching), pointing along its
// course, drawn into every finished map image. It shows where the receiver
// puts the vehicle beside the opaque marker of the matched position.
//
// The owner (the navigation view) sets the marker's size, adds it to the
// map drawer's overlays, writes its position and course on the GPS thread
// and shows or hides it on the main thread; the map drawer draws it on
// "Renderer". Position and course travel as one value under a small lock,
// so a draw never combines one fix's x with another's y or course.
#include <functional>
#include <mutex>

#include "navcore/geo_math.h"
#include "zozodi/location/CLocationFix.h"
#include "zozodi/mapscreen/COptionalMapDrawer.h"

namespace zozodi {

class IMapViewProjection;

class CGpsPointerDrawer : public COptionalMapDrawer {
    ZOZODI_CLASS(CGpsPointerDrawer)
public:
    // A fix whose horizontal accuracy is not below this is drawn fainter;
    // the -1 of a receiver that gives no accuracy counts as good.
    static constexpr double kPoorAccuracy = 15.0;
    static constexpr float kPoorAlpha = 0.2f;
    static constexpr float kGoodAlpha = 0.5f;

    struct Placement {
        navcore::Map_point map;  // map units, before map matching
        float course = 0;        // radians, as drawn
    };
    // What the overlay reads of the engine host; the host's unless a test
    // puts its own.
    struct FixSource {
        std::function<bool()> fixPresent;
        std::function<CLocationFix()> lastFix;
        // Where the opaque marker stands (the matched position); empty: not
        // known. A pointer within a marker's length of it would only show
        // as a faded copy peeking out behind the marker, and is left out.
        std::function<navcore::Map_point()> matchedPosition;
    };

    CGpsPointerDrawer();

    void setMarkerSize(float width, float height);
    // The marker as last drawn: centred on the position's screen point.
    CRectF markerRect() const;
    void setPlacement(navcore::Map_point map, float course);
    Placement placement() const;

    // Nothing without a fix, with an empty marker or where the view cannot
    // place the position.
    void draw(CNavcoreDrawer& drawer, CGraphContext& target) override;
    // The same through a view of the caller's.
    void drawWith(IMapViewProjection& view, CGraphContext& target);

    FixSource fixSource;

private:
    mutable std::mutex m_Lock;  // guards the placement and the marker
    Placement m_Placement;
    CRectF m_Marker;
};

}  // namespace zozodi
