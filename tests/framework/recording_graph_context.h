/*
 * Each call is stored as a string of its name and its arguments, so tests can compare whole call
 * sequences or filter them by prefix with named(). The surface reports 480 x 272 at 96 dpi, yet
 * millimetres and pixels convert one to one. The clip rectangle is stored and returned but cuts
 * nothing. Layer operations, resetClip and the clip setters record nothing. Factories for paths,
 * layers and images return null.
 */
#pragma once
// A graph context that draws nothing and records the calls drawers make, for
// tests that check what was drawn and in which order. Text is measured as
// half the font size per byte, so that text fitting has exact numbers.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "zozodi/graphics/CGraphContext.h"

namespace frametest {

using namespace zozodi;

class RecordingGraphContext : public CGraphContext {
public:
    std::vector<std::string> calls;
    CRectF clip{0, 0, 1000, 1000};
    float fontSize = 0;
    std::vector<float> fontSizes;  // every setFontSize, in order

    // %g keeps the recorded text short: 1.0 becomes "1" and 0.5 becomes "0.5".
    static std::string num(float v) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%g", double(v));
        return buffer;
    }
    // Joins the arguments with commas and no spaces. For example, fillRect with 0, 0, 10, 5
    // becomes "fillRect(0,0,10,5)", and a bool is recorded as 0 or 1.
    void record(std::string name, std::initializer_list<float> args = {}) {
        name += "(";
        bool first = true;
        for (float a : args) {
            if (!first) name += ",";
            name += num(a);
            first = false;
        }
        calls.push_back(name + ")");
    }
    // Calls whose text starts with `prefix`.
    std::vector<std::string> named(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& c : calls)
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }

    void clear() override { record("clear"); }
    CPointF getSize() override { return {480, 272}; }
    float getDpiX() override { return 96; }
    float getDpiY() override { return 96; }
    int getScreenPixelFormat() override { return kScreenPixelFormat565; }
    // Identity conversions, so the numbers a drawer passes in millimetres are recorded unchanged.
    CPointF pixelToMm(float x, float y) override { return {x, y}; }
    CPointF mmToPixel(float x, float y) override { return {x, y}; }
    // The clip is kept only for getClipRect. Drawing calls are recorded whatever it is.
    void setClipRect(const CRectF& r) override { clip = r; }
    CRectF getClipRect() override { return clip; }
    void resetClip() override {}
    void setAntialias(bool on) override { record("setAntialias", {float(on)}); }
    void setLineWidth(float mm) override { record("setLineWidth", {mm}); }
    void setStrokeColor(float r, float g, float b, float a) override { record("setStrokeColor", {r, g, b, a}); }
    void setFillColor(float r, float g, float b, float a) override { record("setFillColor", {r, g, b, a}); }
    void beginPath() override { record("beginPath"); }
    void closePath() override { record("closePath"); }
    void lineTo(float x, float y) override { record("lineTo", {x, y}); }
    void moveTo(float x, float y) override { record("moveTo", {x, y}); }
    void quadTo(float cx, float cy, float x, float y) override { record("quadTo", {cx, cy, x, y}); }
    void curveTo(float a, float b, float c, float d, float x, float y) override { record("curveTo", {a, b, c, d, x, y}); }
    void arc(float cx, float cy, float r, float s, float e, bool ccw) override {
        record("arc", {cx, cy, r, s, e, float(ccw)});
    }
    void addEllipse(const CRectF& r) override { record("addEllipse", {r.x, r.y, r.width, r.height}); }
    void addRect(const CRectF& r) override { record("addRect", {r.x, r.y, r.width, r.height}); }
    void addRoundedRect(const CRectF& r, float rf, float cf) override {
        record("addRoundedRect", {r.x, r.y, r.width, r.height, rf, cf});
    }
    void drawImageCentered(CRefPtr<CGraphImage>, const CRectF&) override { record("drawImageCentered"); }
    void drawImage(CRefPtr<CGraphImage>, CPointF) override { record("drawImage"); }
    void blitLayerToWindow(CRefPtr<CGraphLayer>, const CRectF&, const CRectF&) override {}
    void copyLayer(CRefPtr<CGraphLayer>, CPointF, const CRectF&) override {}
    void drawPath(CRefPtr<CGraphPath>, int mode) override { record("drawPath", {float(mode)}); }
    void drawCurrentPath(int mode) override { record("drawCurrentPath", {float(mode)}); }
    void fillRect(const CRectF& r) override { record("fillRect", {r.x, r.y, r.width, r.height}); }
    void fillEllipse(const CRectF& r) override { record("fillEllipse", {r.x, r.y, r.width, r.height}); }
    void strokeRect(const CRectF& r) override { record("strokeRect", {r.x, r.y, r.width, r.height}); }
    void strokeEllipse(const CRectF& r) override { record("strokeEllipse", {r.x, r.y, r.width, r.height}); }
    // A drawer that builds its own path gets null here.
    CRefPtr<CGraphPath> createPath() override { return nullptr; }
    // The face becomes part of the call name, as in "setFontSize:<face>(12)". fontSize also drives
    // getTextWidth.
    void setFontSize(const char* face, float em) override {
        fontSize = em;
        fontSizes.push_back(em);
        record(std::string("setFontSize:") + face, {em});
    }
    void setTextPosition(float x, float y) override { record("setTextPosition", {x, y}); }
    CPointF showText(const char* text, size_t length) override {
        // Records the text up to length bytes, or up to the first zero byte if that comes sooner.
        // The text is not formatted as arguments, and the advance returned is always (0, 0).
        calls.push_back("showText:" + std::string(text, strnlen(text, length)));
        return {0, 0};
    }
    // Four bytes at size 10 measure 20. Before any setFontSize, every text measures 0.
    float getTextWidth(const char*, size_t length) override { return float(length) * fontSize * 0.5f; }
    bool queryFlag() override { return false; }
    CRefPtr<CGraphLayer> createLayer(CPointF, bool) override { return nullptr; }
    void blendLayer(CRefPtr<CGraphLayer>, CPointF, const CRectF&) override {}
    CRefPtr<CGraphImage> decodeImage(const void*, size_t, int) override { return nullptr; }
    CRefPtr<CGraphImage> loadImage(const CString&, int) override { return nullptr; }
};

}  // namespace frametest
