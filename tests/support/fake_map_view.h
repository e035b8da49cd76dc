#pragma once
// A map view for the pages that show a place on the map, without a map:
// an affine projection (x grows to the east, y to the north, up the page),
// the scale that fits a box computed as the program does, flags for an
// open map, a zoom and a drag, and the map drawer's notices fired by hand.
// It records what the page does to the view.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "zozodi/mapscreen/MapViewScale.h"
#include "zozodi/search/ResultMapView.h"

namespace navtest {

// Map units per millimetre of the fake view, and the map point at the
// page's top left corner.
inline constexpr int32_t kFakeUnitsPerMm = 100;
inline constexpr int32_t kFakeOriginX = 1000000;
inline constexpr int32_t kFakeOriginY = 2000000;

struct AffineProjection : zozodi::IMapViewProjection {
    explicit AffineProjection(zozodi::CRectF page) : page(page) {}
    bool mapToScreen(navcore::Map_point m, zozodi::CPointF& out) override {
        out = {float(m.x - originX) / kFakeUnitsPerMm, float(originY - m.y) / kFakeUnitsPerMm};
        return true;
    }
    bool screenToMap(zozodi::CPointF s, navcore::Map_point& out) override {
        out = {originX + int32_t(s.x * kFakeUnitsPerMm), originY - int32_t(s.y * kFakeUnitsPerMm)};
        return true;
    }
    float getScale() override { return 0; }
    zozodi::CPointF viewSizeMm() override { return {page.width, page.height}; }

    zozodi::CRectF page;
    int32_t originX = kFakeOriginX;
    int32_t originY = kFakeOriginY;
};

struct FakeMapView : zozodi::IResultMapView {
    explicit FakeMapView(zozodi::CRectF page) : page(page), affine(page) {}

    bool mapOpen() override { return isOpen; }
    bool zooming() override { return isZooming; }
    bool dragging() override { return isDragging; }
    void setHaze(bool on) override { haze = on; }
    void set2D() override { is3D = false; }
    zozodi::CPointF anchor() override { return anchorAt; }
    void setAnchor(zozodi::CPointF a) override { anchorAt = a; }
    void setCenter(navcore::Map_point c) override { center = c; }
    void setHeading(float r) override { heading = r; }
    void setScale(float s) override { scale = s; }
    void requestRender() override { ++renders; }
    void addNotification(zozodi::MapViewNotification* node) override { nodes.insert(nodes.begin(), node); }
    void removeNotification(zozodi::MapViewNotification* node) override {
        nodes.erase(std::remove(nodes.begin(), nodes.end(), node), nodes.end());
    }
    zozodi::CRectF rect() override { return page; }
    zozodi::IMapViewProjection& projection() override { return affine; }
    float fitScale(const navcore::Map_rect& b) override {
        return zozodi::fit_scale_for_map_rect(page.width, page.height, 96, 96, 96, b.min_x, b.min_y, b.max_x, b.max_y);
    }
    void beginDrag(zozodi::CPointF) override { isDragging = true; }
    void onDrag(zozodi::CPointF p) override { drags.push_back(p); }
    void endDrag() override { isDragging = false; }
    void highlight(const std::vector<navcore::obj_id>& ids) override {
        for (navcore::obj_id id : ids)
            if (id) highlights.push_back(id);
    }
    void clearHighlights() override { highlights.clear(); }
    void restoreMapScreenPlace() override { ++restores; }
    // The codes the map drawer would send, head of the chain first.
    void fire(int32_t code) {
        for (zozodi::MapViewNotification* n : std::vector<zozodi::MapViewNotification*>(nodes))
            if (!n->muted) n->callback(code);
    }

    zozodi::CRectF page;
    AffineProjection affine;
    bool isOpen = true;
    bool isZooming = false;
    bool isDragging = false;
    bool haze = true;
    bool is3D = true;
    zozodi::CPointF anchorAt{0.5f, 0.8f};
    navcore::Map_point center{5, 5};
    float heading = 1.0f;
    float scale = 25000;
    int renders = 0;
    int restores = 0;
    std::vector<zozodi::MapViewNotification*> nodes;
    std::vector<zozodi::CPointF> drags;
    std::vector<navcore::obj_id> highlights;
};

}  // namespace navtest
