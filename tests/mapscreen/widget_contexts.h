#pragma once
// Recording contexts for the drawings over the map: paths that remember
// their commands, and layers of their own recording context, so that a
// test sees what a widget built, rendered and blended.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/recording_graph_context.h"
#include "zozodi/graphics/CGraphPath.h"

namespace widgettest {

using namespace zozodi;

// One path command: 'M' move, 'L' line, 'C' cubic, 'Z' close, 'R' rounded
// rectangle (x, y, w, h, radius factor, handle factor).
struct PathOp {
    char op;
    std::vector<float> args;
};

inline std::string describe(const std::vector<PathOp>& ops) {
    std::string out;
    for (const PathOp& o : ops) {
        out += o.op;
        for (float a : o.args) out += " " + frametest::RecordingGraphContext::num(a);
        out += "; ";
    }
    return out;
}

// Equal commands with arguments within 1e-4.
inline ::testing::AssertionResult samePath(const std::vector<PathOp>& got, const std::vector<PathOp>& want) {
    bool same = got.size() == want.size();
    for (size_t i = 0; same && i < got.size(); ++i) {
        same = got[i].op == want[i].op && got[i].args.size() == want[i].args.size();
        for (size_t j = 0; same && j < got[i].args.size(); ++j)
            same = std::fabs(got[i].args[j] - want[i].args[j]) <= 1e-4f;
    }
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\n got: " << describe(got) << "\nwant: " << describe(want);
}

class RecordingPath : public CGraphPath {
public:
    std::vector<PathOp> ops;

    void moveTo(float x, float y) override {
        if (!m_Inner) ops.push_back({'M', {x, y}});
        CGraphPath::moveTo(x, y);
    }
    void lineTo(float x, float y) override {
        if (!m_Inner) ops.push_back({'L', {x, y}});
        CGraphPath::lineTo(x, y);
    }
    void curveTo(float a, float b, float c, float d, float x, float y) override {
        if (!m_Inner) ops.push_back({'C', {a, b, c, d, x, y}});
        CGraphPath::curveTo(a, b, c, d, x, y);
    }
    void closePath() override {
        if (!m_Inner) ops.push_back({'Z', {}});
        CGraphPath::closePath();
    }
    void addRoundedRect(const CRectF& r, float rf, float cf) override {
        ops.push_back({'R', {r.x, r.y, r.width, r.height, rf, cf}});
        m_Inner = true;
        CGraphPath::addRoundedRect(r, rf, cf);
        m_Inner = false;
    }

private:
    bool m_Inner = false;
};

class WidgetContext;

class RecordingLayer : public CGraphLayer {
public:
    RecordingLayer(CPointF size, bool transparent);
    CRefPtr<CGraphContext> getGraphContext() override;
    void getBuffer(CGraphBuffer&) override {}

    CPointF size;
    bool transparent;
    CRefPtr<WidgetContext> gc;
};

// Records like the plain recording context; makes recording paths and
// layers and records blends as "blendLayer(x,y,srcW,srcH)". Paths drawn
// with drawPath are kept in `drawnPaths`.
class WidgetContext : public frametest::RecordingGraphContext {
public:
    std::vector<CRefPtr<RecordingLayer>> layers;
    std::vector<CRefPtr<CGraphPath>> drawnPaths;
    bool makesLayers = true;

    CRefPtr<CGraphPath> createPath() override { return CRefPtr<CGraphPath>(new RecordingPath); }
    CRefPtr<CGraphLayer> createLayer(CPointF size, bool transparent) override {
        record("createLayer", {size.x, size.y, float(transparent)});
        if (!makesLayers) return nullptr;
        CRefPtr<RecordingLayer> layer(new RecordingLayer(size, transparent));
        layers.push_back(layer);
        return CRefPtr<CGraphLayer>(layer.get());
    }
    void blendLayer(CRefPtr<CGraphLayer>, CPointF dst, const CRectF& src) override {
        record("blendLayer", {dst.x, dst.y, src.width, src.height});
    }
    void drawPath(CRefPtr<CGraphPath> path, int mode) override {
        drawnPaths.push_back(path);
        RecordingGraphContext::drawPath(path, mode);
    }
    size_t count(const std::string& prefix) const { return named(prefix).size(); }
};

inline RecordingLayer::RecordingLayer(CPointF s, bool t) : size(s), transparent(t), gc(new WidgetContext) {}
inline CRefPtr<CGraphContext> RecordingLayer::getGraphContext() { return CRefPtr<CGraphContext>(gc.get()); }

inline std::vector<PathOp> opsOf(const CRefPtr<CGraphPath>& path) {
    auto* p = dynamic_cast<RecordingPath*>(path.get());
    return p ? p->ops : std::vector<PathOp>{};
}

}  // namespace widgettest
