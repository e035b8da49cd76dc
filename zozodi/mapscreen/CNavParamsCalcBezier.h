#pragma once
// The auto-zoom rules: the speed-to-scale curves of the 2D and the 3D view
// (x km/h, y the scale denominator / 100). They come from "custom.scales"
// (written when the user edits a curve), else "default.scales" (only read),
// else the built-in rules, each rule on its own; both files live in the
// program folder. The files are JSON (an optional byte-order mark,
// comments allowed): {"AutoScale2D": {"BezierPoint0": {"Backward": {"x",
// "y"}, "Point": ..., "Forward": ...}, "BezierPoint1": ...}, "AutoScale3D":
// ...}; numbering ends at the first gap, a malformed point is skipped and a
// rule of one point counts as none.
//
// One lock guards the curves and the files; the GPS thread's evaluation
// never waits for it (no advice while a save or load runs).
#include <string>

#include "navcore/mutex.h"
#include "zozodi/mapscreen/CBezierCurve.h"

namespace zozodi {

class CNavParamsCalcBezier {
public:
    static constexpr const char* customFile = "custom.scales";
    static constexpr const char* defaultFile = "default.scales";
    static constexpr const char* rule2D = "AutoScale2D";
    static constexpr const char* rule3D = "AutoScale3D";

    // The program's rules, made on first use, destroyed at exit.
    static CNavParamsCalcBezier& instance();

    // Files in `folder` (a Linux path); the program folder when empty.
    explicit CNavParamsCalcBezier(std::string folder = {});
    virtual ~CNavParamsCalcBezier() = default;

    // The scale denominator for the speed; 0 for no advice (another thread
    // holds the lock, or no segment holds the speed).
    virtual float calc_scale(float speedKmh, bool is3D);
    // The curve itself, loaded first when either is empty.
    CBezierCurve& get_autoscale_rule(bool is3D);
    // Writes the curve into "custom.scales".
    bool save_autoscale_rule(bool is3D);
    // Deletes "custom.scales" and loads both rules again.
    void reset_autoscale_rules();

    // Appends the file's rule to the curve; whether the curve then holds
    // nodes.
    bool read_bezier(const std::string& path, const char* ruleName, CBezierCurve& curve);
    // Replaces the rule's member of the file, keeping its other members; the
    // new text goes to a temporary file renamed over the old one. True when
    // more than 0 bytes were written.
    bool write_bezier(const std::string& path, const char* ruleName, const CBezierCurve& curve);

    std::string pathOf(const char* file) const;
    navcore::CMutex& lock() { return m_Lock; }

    CBezierCurve m_Rule2D;
    CBezierCurve m_Rule3D;
    float m_Tolerance = 1.0f;

private:
    bool loadRules();
    void loadRule(const char* ruleName, CBezierCurve& curve, bool is3D);

    std::string m_Folder;
    navcore::CMutex m_Lock;
};

// The built-in rule of the view into an empty curve.
void builtin_autoscale_rule(bool is3D, CBezierCurve& curve);

}  // namespace zozodi
