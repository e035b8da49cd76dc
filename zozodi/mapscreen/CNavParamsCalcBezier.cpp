/*
 * Reads, evaluates and writes the two auto-zoom curves behind one process-wide
 * CNavParamsCalcBezier. Each curve is filled only while empty, from the custom file, then the
 * default file, then a built-in table, and gets fixed bounds afterwards. calc_scale evaluates a
 * curve at a speed and multiplies the result by 100. save_autoscale_rule rewrites one rule inside
 * the custom file through a temporary file, and reset_autoscale_rules deletes that file and loads
 * again. One lock, m_Lock, guards the curves and the file work.
 */
#include "zozodi/mapscreen/CNavParamsCalcBezier.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <json/writer.h>

#include "platform/log.h"
#include "platform/paths.h"
#include "platform/regular_file.h"
#include "zozodi/api/JsonText.h"

namespace zozodi {
namespace {

// One built-in node: backward handle, point and forward handle, each as x then y.
struct BuiltinNode {
    float bx, by, px, py, fx, fy;
};

constexpr BuiltinNode builtin2D[] = {
    {0, 35, 0, 100, 16, 100},      {50, 100, 62, 234, 67, 290},   {88, 271, 102, 334, 139, 487},
    {117, 717, 164, 766, 226, 830}, {228, 830, 300, 902, 0, 0},
};
constexpr BuiltinNode builtin3D[] = {
    {0, 45, 0, 50, 16, 50},
    {95, 36, 103, 172, 105, 196},
    {133, 274, 170, 274, 220, 274},
    {274, 500, 300, 500, 0, 0},
};

// After loading: x 0..300, y 5..500000 (2D) or 5..10000 (3D).
void setBounds(CBezierCurve& curve, bool is3D) { curve.m_Bounds = {0.0f, 5.0f, 300.0f, is3D ? 9995.0f : 499995.0f}; }

// A coordinate a float can hold.
bool coordinate(const Json::Value& v, float& out) {
    // Rejects NaN, infinities and magnitudes above FLT_MAX, so the cast to float below stays
    // within the float range.
    if (!v.isNumeric()) return false;
    const double d = v.asDouble();
    if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) return false;
    out = static_cast<float>(d);
    return true;
}

bool pointOf(const Json::Value& node, const char* key, CPointF& out) {
    // Needs the key to name an object whose "x" and "y" members both pass coordinate; otherwise
    // false.
    const Json::Value* p = node.find(key, key + std::strlen(key));
    if (!p || !p->isObject()) return false;
    const Json::Value* x = p->find("x", "x" + 1);
    const Json::Value* y = p->find("y", "y" + 1);
    return x && y && coordinate(*x, out.x) && coordinate(*y, out.y);
}

// The file's text without a leading byte-order mark; false when it cannot
// be read.
bool readText(const std::string& path, std::string& text) {
    if (!platform::read_regular_file(path, text)) return false;
    // A file shorter than three bytes compares unequal and is kept whole.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    return true;
}

Json::Value pointValue(CPointF p) {
    Json::Value v(Json::objectValue);
    v["x"] = double(p.x);
    v["y"] = double(p.y);
    return v;
}

}  // namespace

// Adds the view's table nodes in table order, through the same insert call that read_bezier uses
// for file nodes.
void builtin_autoscale_rule(bool is3D, CBezierCurve& curve) {
    auto add = [&](const BuiltinNode& b) {
        CBezierNode n;
        n.backward = {b.bx, b.by};
        n.point = {b.px, b.py};
        n.forward = {b.fx, b.fy};
        bezier_curve_insert_after(curve, nullptr, n);
    };
    if (is3D)
        for (const BuiltinNode& b : builtin3D) add(b);
    else
        for (const BuiltinNode& b : builtin2D) add(b);
}

CNavParamsCalcBezier& CNavParamsCalcBezier::instance() {
    // A function-local static: built on the first call and shared by every later caller.
    static CNavParamsCalcBezier rules;
    return rules;
}

CNavParamsCalcBezier::CNavParamsCalcBezier(std::string folder) : m_Folder(std::move(folder)) {}

std::string CNavParamsCalcBezier::pathOf(const char* file) const {
    // An empty folder falls back to the program folder from platform::app_directory().
    const std::string folder = m_Folder.empty() ? platform::app_directory() : m_Folder;
    return (std::filesystem::path(folder) / file).string();
}

float CNavParamsCalcBezier::calc_scale(float speedKmh, bool is3D) {
    // try_to_lock means the evaluating thread never blocks; while another thread holds the lock it
    // gets 0, which means no advice.
    navcore::Unique_lock guard(m_Lock, std::try_to_lock);
    if (!guard.owns_lock()) {
        platform::log_printf("CNavParamsCalcBezier::calc_scale(%.6f,%d) locked", double(speedKmh), is3D ? 1 : 0);
        return 0.0f;
    }
    // When loading gives no curves, a straight line is used instead, for example 30 km/h gives 30
    // × 333.33334 + 5000 = 15000.
    if ((m_Rule2D.empty() || m_Rule3D.empty()) && !loadRules()) return speedKmh * 333.33334f + 5000.0f;
    CPointF point{speedKmh, 0.0f};
    // Searches the curve for the y at x equal to the speed, within m_Tolerance; the result lands
    // in point.y.
    bezier_curve_value_at(is3D ? m_Rule3D : m_Rule2D, point, m_Tolerance, nullptr);
    // Back to a denominator, for example a curve y of 150 gives 15000.
    return point.y * 100.0f;
}

CBezierCurve& CNavParamsCalcBezier::get_autoscale_rule(bool is3D) {
    navcore::Mutex_guard guard(m_Lock);
    platform::log_printf("CNavParamsCalcBezier::get_autoscale_rule(%d)", is3D ? 1 : 0);
    // The returned reference is the member itself, so edits to it change the live rule.
    if (m_Rule2D.empty() || m_Rule3D.empty()) loadRules();
    return is3D ? m_Rule3D : m_Rule2D;
}

bool CNavParamsCalcBezier::save_autoscale_rule(bool is3D) {
    navcore::Mutex_guard guard(m_Lock);
    return write_bezier(pathOf(customFile), is3D ? rule3D : rule2D, is3D ? m_Rule3D : m_Rule2D);
}

void CNavParamsCalcBezier::reset_autoscale_rules() {
    navcore::Mutex_guard guard(m_Lock);
    std::error_code ec;
    // The error_code overload does not throw, so a missing file is not an error here.
    std::filesystem::remove(pathOf(customFile), ec);
    m_Rule2D.clear();
    m_Rule3D.clear();
    // The custom file is gone now, so each rule comes from the default file or the built-in table.
    loadRules();
}

void CNavParamsCalcBezier::loadRule(const char* ruleName, CBezierCurve& curve, bool is3D) {
    // Only an empty curve is filled; a rule already in memory is kept as it is.
    if (!curve.empty()) return;
    if (!read_bezier(pathOf(customFile), ruleName, curve) && !read_bezier(pathOf(defaultFile), ruleName, curve))
        builtin_autoscale_rule(is3D, curve);
    // The bounds are set whatever the source was.
    setBounds(curve, is3D);
}

bool CNavParamsCalcBezier::loadRules() {
    navcore::Mutex_guard guard(m_Lock);
    loadRule(rule2D, m_Rule2D, false);
    loadRule(rule3D, m_Rule3D, true);
    return !m_Rule2D.empty() && !m_Rule3D.empty();
}

bool CNavParamsCalcBezier::read_bezier(const std::string& path, const char* ruleName, CBezierCurve& curve) {
    navcore::Mutex_guard guard(m_Lock);
    std::string text;
    // Each failure returns whether the curve already held nodes; for an empty curve that is false,
    // so the next source is tried.
    if (!readText(path, text)) return !curve.empty();
    Json::Value root;
    if (!parseJsonText(text, root) || !root.isObject()) return !curve.empty();
    const Json::Value* rule = root.find(ruleName, ruleName + std::strlen(ruleName));
    if (!rule || !rule->isObject()) return !curve.empty();
    CBezierNode* firstAdded = nullptr;
    int i = 0;
    // i counts the consecutive keys BezierPoint0, BezierPoint1 and so on until the first one that
    // is missing or not an object. A malformed point still counts but adds nothing.
    for (;; ++i) {
        const std::string key = "BezierPoint" + std::to_string(i);
        const Json::Value* node = rule->find(key.data(), key.data() + key.size());
        if (!node) break;
        if (!node->isObject()) break;
        CBezierNode n;
        if (pointOf(*node, "Backward", n.backward) && pointOf(*node, "Point", n.point) &&
            pointOf(*node, "Forward", n.forward)) {
            CBezierNode* added = bezier_curve_insert_after(curve, nullptr, n);
            if (!firstAdded) firstAdded = added;
        }
    }
    // A rule of only its first point is no rule.
    if (i == 1 && firstAdded) {
        // Reached only when BezierPoint0 alone was present and it was added. Its node goes back to
        // the node pool.
        bezier_curve_unlink(curve, firstAdded);
        bezier_node_pool().release(firstAdded);
    }
    return !curve.empty();
}

bool CNavParamsCalcBezier::write_bezier(const std::string& path, const char* ruleName, const CBezierCurve& curve) {
    namespace fs = std::filesystem;
    Json::Value root;
    {
        std::string text;
        // An unreadable file leaves root null; unparsable or non-object text is discarded. Either
        // way the next step starts from an empty object.
        if (readText(path, text) && (!parseJsonText(text, root) || !root.isObject())) root = Json::Value();
    }
    navcore::Mutex_guard guard(m_Lock);
    if (!root.isObject()) root = Json::Value(Json::objectValue);
    // The other members of the file, such as the other view's rule, stay as they were.
    root.removeMember(ruleName);
    Json::Value rule(Json::objectValue);
    int i = 0;
    // Nodes are renumbered from 0 in list order, which is the numbering read_bezier expects.
    for (const CBezierNode* n = curve.m_pFirst; n; n = n->next, ++i) {
        Json::Value node(Json::objectValue);
        node["Backward"] = pointValue(n->backward);
        node["Point"] = pointValue(n->point);
        node["Forward"] = pointValue(n->forward);
        rule["BezierPoint" + std::to_string(i)] = node;
    }
    root[ruleName] = rule;
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "   ";
    const std::string text = Json::writeString(builder, root) + "\n";

    // Into a new file beside the old one, renamed over it once whole: a
    // failed write keeps the previous rules.
    const std::string temporary = path + ".new";
    long written = 0;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (out) {
            out.write(text.data(), std::streamsize(text.size()));
            out.flush();
            // The byte count is kept only if the stream is still good after the flush.
            if (out) written = long(text.size());
        }
    }
    std::error_code ec;
    if (written > 0) {
        fs::rename(temporary, path, ec);
        // A failed rename counts as nothing written, so the temporary file is removed below.
        if (ec) written = 0;
    }
    if (written == 0) fs::remove(temporary, ec);
    platform::log_printf("CNavParamsCalcBezier::write_bezier(%s,%s) res(%ld)", path.c_str(), ruleName, written);
    // The text is never empty, so this is true exactly when the rename succeeded.
    return written > 0;
}

}  // namespace zozodi
