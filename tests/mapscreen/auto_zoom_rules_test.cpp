// The auto-zoom rules: the built-in curves, the rule files and their
// precedence, writing, resetting, the curve operations and the lock.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include <json/reader.h>

#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "zozodi/mapscreen/CNavParamsCalcBezier.h"

namespace {

using namespace zozodi;

// A rule file text of one rule with the given points (x, y of the point;
// controls at the point).
std::string rule(const char* name, std::initializer_list<std::pair<float, float>> points) {
    // Yields one JSON member, not a whole object: callers wrap one or more of these in braces and
    // join them with commas, as in "{" + rule(...) + ", " + rule(...) + "}".
    std::string text = std::string("\"") + name + "\": {";
    int i = 0;
    // Each point becomes "BezierPointN", with N counted from 0 in the order given, and its
    // Backward, Point and Forward all set to the same (x, y).
    for (auto [x, y] : points) {
        char node[256];
        // The separator goes before every node but the first, so {{0, 200}, {300, 200}} yields
        // BezierPoint0 and then ", BezierPoint1" with no trailing comma.
        std::snprintf(node, sizeof node,
                      R"(%s"BezierPoint%d": {"Backward": {"x": %g, "y": %g}, "Point": {"x": %g, "y": %g}, "Forward": {"x": %g, "y": %g}})",
                      i ? ", " : "", i, x, y, x, y, x, y);
        text += node;
        ++i;
    }
    return text + "}";
}

class AutoZoomRules : public testing::Test {
protected:
    std::string write(const char* file, const std::string& text) { return dir.write(file, text).string(); }
    // Builds a fresh CNavParamsCalcBezier on each call, so every call rereads whatever rule files
    // the directory holds at that moment; the precedence and fallback tests depend on this.
    float scale(float speed, bool is3D) {
        CNavParamsCalcBezier rules(dir.str());
        return rules.calc_scale(speed, is3D);
    }
    navtest::TempDir dir;
};

// The fresh temporary directory has neither rule file, so both curves come from the built-in
// rules.
TEST_F(AutoZoomRules, BuiltInRulesWithNeitherFile) {
    CNavParamsCalcBezier rules(dir.str());
    const struct Row {
        float speed;
        bool is3D;
        float expected;
    } rows[] = {
        {0, false, 10000}, {62, false, 23900}, {100, false, 32300}, {299, false, 90000},
        {300, false, 0},   {350, false, 0},    {0, true, 5000},     {100, true, 14800},
    };
    for (const Row& row : rows) {
        const float s = rules.calc_scale(row.speed, row.is3D);
        // A zero in the table means the speed is at or past the 2D curve's end at 300, where
        // calc_scale must answer exactly 0. Other rows allow 2%: for example, 23900 may be off by
        // up to 478.
        if (row.expected == 0)
            EXPECT_EQ(s, 0.0f) << row.speed;
        else
            EXPECT_NEAR(s, row.expected, row.expected * 0.02) << row.speed << (row.is3D ? " 3D" : " 2D");
    }
    // The bounds span y from 5 to 5 + 499995 = 500000 for 2D and from 5 to 5 + 9995 = 10000 for
    // 3D, with x from 0 to 300 for both.
    const CBezierRect b2 = rules.m_Rule2D.m_Bounds, b3 = rules.m_Rule3D.m_Bounds;
    EXPECT_EQ((std::vector<float>{b2.x, b2.y, b2.width, b2.height}), (std::vector<float>{0, 5, 300, 499995}));
    EXPECT_EQ((std::vector<float>{b3.x, b3.y, b3.width, b3.height}), (std::vector<float>{0, 5, 300, 9995}));
}

TEST_F(AutoZoomRules, FilesAndTheirPrecedence) {
    // 2D from "default.scales" (constant 200), 3D from "custom.scales"
    // (constant 30): each rule takes the first source that has it.
    write("default.scales", "{" + rule("AutoScale2D", {{0, 200}, {300, 200}}) + ", " +
                                rule("AutoScale3D", {{0, 40}, {300, 40}}) + "}");
    // Only the 3D rule is in the custom file, so the 2D rule still comes from the default file.
    // The leading bytes, the line comment and the block comment must all be accepted by the
    // reader.
    write("custom.scales", "\xEF\xBB\xBF// edited on the device\n{" + rule("AutoScale3D", {{0, 30}, {300, 30}}) +
                               " /* a comment */ }");
    // Across these expectations the scale is the rule's y times 100: y 200 gives 20000, y 30 gives
    // 3000 and y 40 gives 4000.
    EXPECT_NEAR(scale(50, false), 20000, 1);
    EXPECT_NEAR(scale(50, true), 3000, 1);
    // Without the custom file the 3D rule is the default file's.
    std::filesystem::remove(dir.path() / "custom.scales");
    EXPECT_NEAR(scale(50, true), 4000, 1);
}

// A row with a non-zero expectation keeps a usable part of the rule. The gap row keeps points 0
// and 1, because point 3 is never reached without point 2. The other two rows drop the bad middle
// point. Each of these leaves a flat 200 from 0 to 100, which gives 20000. The last three rows
// make the whole file unusable.
TEST_F(AutoZoomRules, MalformedRulesFallBack) {
    const struct Row {
        const char* what;
        std::string text;
        float expected2D;  // at 50 km/h; 0: the built-in rule
    } rows[] = {
        {"only the first point", "{" + rule("AutoScale2D", {{0, 200}}) + "}", 0},
        {"a gap ends the rule", R"({"AutoScale2D": {"BezierPoint0": {"Backward": {"x": 0, "y": 200}, "Point": {"x": 0, "y": 200}, "Forward": {"x": 0, "y": 200}},
            "BezierPoint1": {"Backward": {"x": 100, "y": 200}, "Point": {"x": 100, "y": 200}, "Forward": {"x": 100, "y": 200}},
            "BezierPoint3": {"Backward": {"x": 300, "y": 900}, "Point": {"x": 300, "y": 900}, "Forward": {"x": 300, "y": 900}}}})",
         20000},
        {"a point without Forward y is skipped", R"({"AutoScale2D": {"BezierPoint0": {"Backward": {"x": 0, "y": 200}, "Point": {"x": 0, "y": 200}, "Forward": {"x": 0, "y": 200}},
            "BezierPoint1": {"Backward": {"x": 20, "y": 900}, "Point": {"x": 20, "y": 900}, "Forward": {"x": 20}},
            "BezierPoint2": {"Backward": {"x": 100, "y": 200}, "Point": {"x": 100, "y": 200}, "Forward": {"x": 100, "y": 200}}}})",
         20000},
        {"a coordinate of 1e300 is malformed", R"({"AutoScale2D": {"BezierPoint0": {"Backward": {"x": 0, "y": 200}, "Point": {"x": 0, "y": 200}, "Forward": {"x": 0, "y": 200}},
            "BezierPoint1": {"Backward": {"x": 20, "y": 1e300}, "Point": {"x": 20, "y": 900}, "Forward": {"x": 20, "y": 900}},
            "BezierPoint2": {"Backward": {"x": 100, "y": 200}, "Point": {"x": 100, "y": 200}, "Forward": {"x": 100, "y": 200}}}})",
         20000},
        {"not JSON", "{\"AutoScale2D\": {", 0},
        {"nested too deep", std::string(5000, '[') + std::string(5000, ']'), 0},
        {"rule not an object", R"({"AutoScale2D": [1, 2]})", 0},
    };
    // The directory "none" does not exist, so this object yields the built-in value that the zero
    // rows compare against.
    CNavParamsCalcBezier builtIn((dir.path() / "none").string());
    const float builtIn50 = builtIn.calc_scale(50, false);
    for (const Row& row : rows) {
        // No default file is written in this test, so a rejected custom rule falls through to the
        // built-in 2D rule.
        write("custom.scales", row.text);
        EXPECT_NEAR(scale(50, false), row.expected2D ? row.expected2D : builtIn50, 1) << row.what;
    }
}

TEST_F(AutoZoomRules, SavingKeepsTheOtherMembers) {
    // "foreign" is not a rule member, and the save below must carry it over unchanged.
    const std::string custom = write("custom.scales", "{\"foreign\": 7, " + rule("AutoScale3D", {{0, 30}, {300, 30}}) + "}");
    {
        CNavParamsCalcBezier rules(dir.str());
        // The custom file has no 2D rule, so this reference is to the built-in 2D curve. Editing a
        // node through it changes what save_autoscale_rule writes.
        CBezierCurve& curve = rules.get_autoscale_rule(false);
        curve.m_pFirst->point.y = 150;  // an edit of the curve editor
        // The inner block destroys the object before the file is read back.
        ASSERT_TRUE(rules.save_autoscale_rule(false));
    }
    Json::Value root;
    std::ifstream in(custom);
    Json::CharReaderBuilder b;
    std::string errors;
    ASSERT_TRUE(Json::parseFromStream(b, in, &root, &errors));
    EXPECT_EQ(root["foreign"].asInt(), 7);
    EXPECT_TRUE(root.isMember("AutoScale3D"));
    EXPECT_EQ(root["AutoScale2D"]["BezierPoint0"]["Point"]["y"].asDouble(), 150);
    // Five members, one for each node of the built-in 2D curve (the split test below takes it from
    // five nodes to six).
    EXPECT_EQ(root["AutoScale2D"].size(), 5u);
    // Read back: the edited rule and the kept one.
    CNavParamsCalcBezier again(dir.str());
    EXPECT_NEAR(again.calc_scale(0, false), 15000, 400);  // within 1 km/h of the point
    // The 3D rule left in the file is still the constant 30, which gives 3000.
    EXPECT_NEAR(again.calc_scale(50, true), 3000, 1);

    // An unparsable file is replaced by one holding just the rule.
    write("custom.scales", "not json");
    // `again` still holds the rules it loaded earlier, so it can save the 3D rule even though the
    // file on disk no longer parses.
    ASSERT_TRUE(again.save_autoscale_rule(true));
    std::ifstream in2(custom);
    Json::Value replaced;
    ASSERT_TRUE(Json::parseFromStream(b, in2, &replaced, &errors));
    EXPECT_EQ(replaced.getMemberNames(), std::vector<std::string>{"AutoScale3D"});
}

TEST_F(AutoZoomRules, AFailedWriteKeepsTheOldFile) {
    const std::string custom = write("custom.scales", "{" + rule("AutoScale2D", {{0, 200}, {300, 200}}) + "}");
    CNavParamsCalcBezier rules(dir.str());
    // The 2D rule is fetched as before, but the save below is of the 3D rule.
    rules.get_autoscale_rule(false);
    // The new text cannot be written (a folder stands where it would go;
    // unlike a read-only folder this holds for root too).
    std::filesystem::create_directory(dir.path() / "custom.scales.new");
    // The save answers false, and the byte-for-byte comparison shows the old file was left in
    // place.
    EXPECT_FALSE(rules.save_autoscale_rule(true));
    EXPECT_EQ(navtest::read_text(custom), "{" + rule("AutoScale2D", {{0, 200}, {300, 200}}) + "}");
}

TEST_F(AutoZoomRules, AFailedWriteIntoAMissingFolderAnswersFalse) {
    CNavParamsCalcBezier rules((dir.path() / "missing").string());
    rules.get_autoscale_rule(false);
    // The save neither succeeds nor creates the missing directory.
    EXPECT_FALSE(rules.save_autoscale_rule(false));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));
}

TEST_F(AutoZoomRules, ResetDeletesTheCustomRules) {
    write("default.scales", "{" + rule("AutoScale2D", {{0, 200}, {300, 200}}) + "}");
    write("custom.scales", "{" + rule("AutoScale2D", {{0, 300}, {300, 300}}) + "}");
    CNavParamsCalcBezier rules(dir.str());
    EXPECT_NEAR(rules.calc_scale(50, false), 30000, 1);
    // The same object is used after the reset with no reload: it must drop the custom 300 (30000)
    // and fall back to the default file's 200 (20000).
    rules.reset_autoscale_rules();
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "custom.scales"));
    EXPECT_NEAR(rules.calc_scale(50, false), 20000, 1);
}

TEST_F(AutoZoomRules, NoAdviceWhileAnotherThreadHoldsTheLock) {
    CNavParamsCalcBezier rules(dir.str());
    navtest::LogCapture log;
    std::atomic<bool> held{false}, release{false};
    std::thread saver([&] {
        // The saver thread holds the lock until release is set. The held flag makes sure
        // calc_scale runs only after the lock is really taken.
        navcore::Mutex_guard guard(rules.lock());
        held = true;
        while (!release) std::this_thread::yield();
    });
    while (!held) std::this_thread::yield();
    // While another thread holds the lock, calc_scale gives no advice, answers 0 and logs the call
    // with its arguments.
    EXPECT_EQ(rules.calc_scale(100, false), 0.0f);
    release = true;
    saver.join();
    // The log text shows the speed with six decimals and the 2D flag as 0.
    EXPECT_TRUE(log.contains("CNavParamsCalcBezier::calc_scale(100.000000,0) locked"));
    // The holder itself may take it again.
    navcore::Mutex_guard guard(rules.lock());
    // This thread owns the lock here, yet calc_scale still computes the built-in value for 100
    // km/h, so the lock must allow the same thread to take it again.
    EXPECT_NEAR(rules.calc_scale(100, false), 32300, 700);
}

TEST(BezierCurve, EvaluationSplitBoundsAndClamping) {
    CBezierCurve curve;
    // Fills the curve with the built-in 2D rule that calc_scale uses when no files exist.
    builtin_autoscale_rule(false, curve);
    // Exactly at an inner node: the segment that starts there.
    CPointF at62{62, 0};
    CBezierNode* segment = nullptr;
    // The return value is the curve parameter, which is at least 0 on success. The third argument
    // is the precision, and the segment found is reported through the last pointer.
    EXPECT_GE(bezier_curve_value_at(curve, at62, 1.0f, &segment), 0.0f);
    ASSERT_NE(segment, nullptr);
    EXPECT_EQ(segment->point.x, 62);
    // Outside every segment: -1 and the point untouched.
    CPointF outside{400, 7};
    EXPECT_EQ(bezier_curve_value_at(curve, outside, 1.0f, &segment), -1.0f);
    EXPECT_EQ(segment, nullptr);
    EXPECT_EQ(outside.y, 7);
    // A split keeps the shape.
    std::vector<float> before;
    // Takes samples at x = 0, 7, …, 294: that is 43 points, with 0.01 precision.
    for (float x = 0; x < 300; x += 7) {
        CPointF p{x, 0};
        bezier_curve_value_at(curve, p, 0.01f, nullptr);
        before.push_back(p.y);
    }
    // Splitting at x 130 adds one node, taking the built-in curve from five nodes to six.
    ASSERT_NE(bezier_curve_split_at(curve, 130, 0.01f), nullptr);
    EXPECT_EQ(curve.nodeCount(), 6);
    size_t i = 0;
    for (float x = 0; x < 300; x += 7, ++i) {
        CPointF p{x, 0};
        bezier_curve_value_at(curve, p, 0.01f, nullptr);
        EXPECT_NEAR(p.y, before[i], 1.0) << x;
    }
    // x 301 is past the last node at 300, so there is nothing to split.
    EXPECT_EQ(bezier_curve_split_at(curve, 301, 1.0f), nullptr);

    // Bounds: the points that shape the curve; the first node's backward
    // control (0, 35) and the last one's forward control (0, 0) do not.
    const CBezierRect b = bezier_curve_bounds(curve);
    EXPECT_EQ(b.x, 0);
    EXPECT_EQ(b.y, 100);
    EXPECT_EQ(b.width, 300);
    // The height is 802, the gap between the lowest and highest shaping y values, 100 and 902.
    EXPECT_EQ(b.height, 902 - 100);

    CBezierCurve empty;
    const CBezierRect e = bezier_curve_bounds(empty);
    EXPECT_EQ(e.x, 0);
    EXPECT_EQ(e.y, 0);
    // An empty curve has zero-sized bounds with the sign bit set on width and height, which both
    // compare equal to 0.
    EXPECT_TRUE(std::signbit(e.width) && e.width == 0);
    EXPECT_TRUE(std::signbit(e.height) && e.height == 0);
    empty.m_Bounds = e;
    CPointF p{-5, 1e9f};
    // With these empty bounds, clamping changes nothing and answers false; the point keeps x −5.
    EXPECT_FALSE(empty.clampPoint(p));
    EXPECT_EQ(p.x, -5);
    curve.m_Bounds = {0, 5, 300, 9995};
    // Clamping to {0, 5, 300, 9995} moves x from −5 to 0 and y from 1e9 to 5 + 9995 = 10000. A
    // second call finds the point inside and answers false.
    EXPECT_TRUE(curve.clampPoint(p));
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 10000);
    EXPECT_FALSE(curve.clampPoint(p));
}

TEST(BezierCurve, ASegmentRunningBackwardStillEnds) {
    CBezierCurve curve;
    CBezierNode a, b;
    a.backward = a.point = {0, 100};
    // a.forward lies past b at x 100, and b.backward lies before a at x 0, so x does not rise
    // steadily along the segment. The search must still end with t in [0, 1] and a finite y.
    a.forward = {500, 100};  // control points behind the end points
    b.backward = {-400, 300};
    b.point = b.forward = {100, 300};
    bezier_curve_insert_after(curve, nullptr, a);
    bezier_curve_insert_after(curve, nullptr, b);
    for (float x : {1.0f, 33.0f, 50.0f, 99.5f}) {
        CPointF p{x, 0};
        const float t = bezier_curve_value_at(curve, p, 0.001f, nullptr);
        EXPECT_GE(t, 0.0f) << x;
        EXPECT_LE(t, 1.0f) << x;
        EXPECT_TRUE(std::isfinite(p.y)) << x;
    }
}

}  // namespace
