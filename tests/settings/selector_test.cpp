// The option selector over both kinds of value: the arrow thirds and the
// press-and-release steps as tables run on the integer and the text
// selector alike, and the text selector's labels and value matching.
#include <gtest/gtest.h>

#include "framework/recording_graph_context.h"
#include "zozodi/framework/CSelector.h"

namespace settingstest {
namespace {

using frametest::RecordingGraphContext;
using namespace zozodi;

template <class Selector>
struct Values;
template <>
struct Values<CSpinSelector> {
    static int32_t at(int i) { return 10 + i; }
};
template <>
struct Values<CStringSelector> {
    static CString at(int i) { return CString(std::string("value-" + std::to_string(i)).c_str()); }
};

template <class Selector>
class SelectorTable : public testing::Test {
protected:
    using V = Values<Selector>;
    Selector threeItems() {
        Selector s;
        EXPECT_EQ(s.addItem("One", V::at(0)), 0);
        EXPECT_EQ(s.addItem("Two", V::at(1)), 1);
        EXPECT_EQ(s.addItem("Three", V::at(2)), 2);
        return s;
    }
};

using SelectorKinds = testing::Types<CSpinSelector, CStringSelector>;
TYPED_TEST_SUITE(SelectorTable, SelectorKinds);

TYPED_TEST(SelectorTable, ArrowThirdsHaveInclusiveEdgesAndNeedADraw) {
    TypeParam never;
    EXPECT_EQ(never.hitArrow({0, 0}), TypeParam::noArrow) << "never drawn: no area";
    TypeParam s = this->threeItems();
    RecordingGraphContext gc;
    s.draw({10, 20, 30, 9}, gc, false);
    const struct {
        CPointF p;
        int32_t arrow;
    } cases[] = {
        {{10, 20}, 1}, {{10, 29}, 1}, {{19.9f, 25}, 1}, {{20, 25}, 0},  {{30, 25}, 0},
        {{30.1f, 25}, 2}, {{40, 29}, 2}, {{9.9f, 25}, 0}, {{40.1f, 25}, 0}, {{15, 29.1f}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(s.hitArrow(c.p), c.arrow) << c.p.x << "," << c.p.y;
}

TYPED_TEST(SelectorTable, PressAndReleaseStepWithWrapAround) {
    TypeParam s = this->threeItems();
    RecordingGraphContext gc;
    s.draw({0, 0, 30, 9}, gc, false);
    const CPointF left{2, 4}, right{28, 4}, middle{15, 4};
    const struct {
        CPointF press, release;
        int32_t before, after;
        bool taken;
    } cases[] = {
        {left, left, 0, 2, true},     // back from the first: the last
        {left, left, 2, 1, true},     //
        {right, right, 2, 0, true},   // on from the last: the first
        {left, right, 0, 0, true},    // released on the other arrow: no step
        {right, middle, 0, 0, true},  // released in the middle: no step
        {middle, middle, 1, 1, true}, // the middle is taken but marks nothing
        {left, {40, 4}, 1, 1, false}, // released outside: not taken, no step
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.press.x << "->" << c.release.x << " from " << c.before);
        s.setSelection(c.before);
        EXPECT_TRUE(s.onMouse(1, c.press));
        EXPECT_EQ(s.onMouse(2, c.release), c.taken);
        EXPECT_EQ(s.selection(), c.after);
        EXPECT_EQ(s.pressedArrow(), TypeParam::noArrow);
        ASSERT_NE(s.selectedItem(), nullptr);
        EXPECT_EQ(s.selectedItem()->value, Values<TypeParam>::at(c.after));
    }
    EXPECT_FALSE(s.onMouse(1, {31, 4})) << "a press outside is not taken";
    EXPECT_FALSE(s.onMouse(3, {15, 4}));
}

TYPED_TEST(SelectorTable, SelectionRuleAndEmptySelectors) {
    TypeParam s = this->threeItems();
    const struct {
        int32_t index, result;
    } cases[] = {{1, 1}, {-1, 2}, {-7, 2}, {3, 0}, {99, 0}, {2, 2}};
    for (const auto& c : cases) EXPECT_EQ(s.setSelection(c.index), c.result) << c.index;
    EXPECT_EQ(s.selectValue(Values<TypeParam>::at(1)), 1);
    EXPECT_EQ(s.selectValue(Values<TypeParam>::at(7)), 1) << "an unknown value leaves the selection";
    s.clearItems();
    EXPECT_EQ(s.selection(), -1);
    EXPECT_EQ(s.selectedItem(), nullptr);
    EXPECT_EQ(s.setSelection(0), -1);
    EXPECT_EQ(s.selectedValue(), typename TypeParam::Item().value);
}

TEST(StringSelector, LabelsAndValuesMatchByTheirBytes) {
    CStringSelector s;
    s.addItem("Default", CString());
    s.addItem("Night icons", CString("night"));
    s.addItem("Big", CString("big"));
    // Equal bytes in another buffer match; a prefix or a longer text does not.
    const std::string night = "night";
    EXPECT_EQ(s.selectValue(CString(night.c_str())), 1);
    EXPECT_EQ(s.selectValue(CString("nigh")), 1);
    EXPECT_EQ(s.selectValue(CString("nights")), 1);
    EXPECT_EQ(s.selectValue(CString("")), 0) << "the empty value is a value too";
    EXPECT_EQ(s.selectValue(CString("big")), 2);
    EXPECT_EQ(s.selectedValue(), "big");

    RecordingGraphContext gc;
    s.draw({0, 0, 60, 12}, gc, false);
    EXPECT_EQ(gc.named("showText"), (std::vector<std::string>{"showText:Big"}));
    s.setSelection(0);
    RecordingGraphContext again;
    s.draw({0, 0, 60, 12}, again, false);
    EXPECT_EQ(again.named("showText"), (std::vector<std::string>{"showText:Default"}));
}

}  // namespace
}  // namespace settingstest
