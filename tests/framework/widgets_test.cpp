/*
 * Checks the framework's item bar, button, row layout, paged node list and spin selector without a
 * screen. A RecordingGraphContext keeps each drawing call as a string, and a RecordingSink keeps
 * each redraw rectangle the widgets ask for. Expected strings are built with the recorder's own
 * num formatting, so that numbers compare exactly. The node chains own each successor through a
 * counted forward link and point back through a plain pointer. Each test that builds a chain
 * clears its forward links at the end.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "framework/frame_fixtures.h"
#include "framework/recording_graph_context.h"
#include "zozodi/framework/CButton.h"
#include "zozodi/framework/CItemList.h"
#include "zozodi/framework/CListLayout.h"
#include "zozodi/framework/CPagedList.h"
#include "zozodi/framework/CSpinSelector.h"
#include "zozodi/framework/Theme.h"

namespace frametest {
namespace {

using Lines = std::vector<std::string>;

// Returns a copy of r inflated by d in both directions through CRectF::inflate. Redraw requests
// for pressed cells and buttons are expected in this shape.
CRectF grownBy(CRectF r, float d) {
    CRectF::inflate(r, d, d);
    return r;
}

// The theme line width for the true state, rounded to the nearest whole number by adding 0.5 and
// truncating: 1.4 gives 1 and 1.5 gives 2. The redraw rectangles below are grown by this amount.
float buttonMargin() { return std::trunc(theme_line_width(true) + 0.5f); }

// Three items in a bar 100 wide and 10 tall at y 50; the middle item has an empty key, which the
// tests treat as a disabled item.
class ItemBar : public ::testing::Test {
protected:
    void SetUp() override {
        bar.addItem("T_ID_A");
        bar.addItem("");
        bar.addItem("T_ID_C");
        bar.setRect({0, 50, 100, 10});
    }
    CItemList bar;
};

// The cases cover each item, the empty middle item, points past the items, the right edge at x
// 100, and the rows just above the bar and at its bottom edge y 60. The right edge and y 60 both
// count as outside, so the bar's far edges are exclusive.
TEST_F(ItemBar, HitsOnlyEnabledItemsInsideTheBar) {
    struct Case {
        float x, y;
        int index;
    };
    for (const Case& c : {Case{5, 55, 0}, Case{30, 55, -1}, Case{60, 55, 2}, Case{80, 55, -1}, Case{100, 55, -1},
                          Case{5, 49, -1}, Case{5, 60, -1}}) {
        EXPECT_EQ(bar.hitTest({c.x, c.y}), c.index) << c.x << "," << c.y;
    }
    bar.setItemEnabled(0, false);
    // A disabled item no longer answers hits, although it still lies inside the bar.
    EXPECT_EQ(bar.hitTest({5, 55}), -1);
    // A key for the empty item does not enable it; an empty key changes nothing.
    bar.setItemText(1, "T_ID_B");
    bar.setItemText(2, "");
    // Item 1 stays disabled after getting a key, and indexes out of range (7 and -1) report
    // disabled instead of failing.
    EXPECT_FALSE(bar.isItemEnabled(1));
    EXPECT_FALSE(bar.isItemEnabled(7));
    EXPECT_FALSE(bar.isItemEnabled(-1));
    bar.setItemEnabled(9, true);  // ignored
    // Enabling index 9 neither adds items nor fails; the bar still has three.
    EXPECT_EQ(bar.count(), 3);
}

TEST_F(ItemBar, DrawsEnabledCellsAndEachTextInItsOwnCell) {
    RecordingGraphContext gc;
    bar.draw(gc);
    const CRectF first = bar.cellRect(0), third = bar.cellRect(2);
    // Records a single addRoundedRect into a fresh context, so the expected string is formatted
    // exactly as the bar's own call, corner arguments 0.2 and 0.3 included.
    auto rounded = [](const CRectF& r) {
        RecordingGraphContext g;
        g.addRoundedRect(r, 0.2f, 0.3f);
        return g.calls[0];
    };
    // Only the two enabled cells get a frame. The empty middle item gets none, but it still emits
    // a showText with no text (see the next check).
    EXPECT_EQ(gc.named("addRoundedRect"), (Lines{rounded(first), rounded(third)}));
    EXPECT_EQ(gc.named("showText"), (Lines{"showText:T_ID_A", "showText:", "showText:T_ID_C"}));
    // The third text is centred in the third cell: 6 bytes at 0.55 of the cell height.
    const float size = third.height * 0.55f, width = 6 * size / 2;
    // The baseline sits 0.7 of the cell height below its top. For a cell 10 high the size is 5.5
    // and the text width is 6 * 5.5 / 2 = 16.5, so x is the cell's x plus (width - 16.5) / 2.
    EXPECT_EQ(gc.named("setTextPosition")[2], "setTextPosition(" +
                                                  RecordingGraphContext::num(third.x + (third.width - width) / 2) + "," +
                                                  RecordingGraphContext::num(third.y + third.height * 0.7f) + ")");
    // Cells step by their width plus a gap of 1% of the bar.
    EXPECT_NEAR(third.x - first.x, 2 * (first.width + 1), 1e-4);

    // The clip from y 0 to 40 ends above the bar, which starts at y 50, so the draw records no
    // call at all.
    RecordingGraphContext clipped;
    clipped.clip = {0, 0, 100, 40};
    bar.draw(clipped);
    EXPECT_TRUE(clipped.calls.empty());

    // An owner may leave the cells of switched-off items blank.
    bar.setItemEnabled(2, false);
    // With blanking on, the disabled item 2 loses both its text and its frame, and the empty item
    // 1 loses its empty text. Only item 0 remains.
    bar.setBlankWhenDisabled(true);
    RecordingGraphContext blank;
    bar.draw(blank);
    EXPECT_EQ(blank.named("showText"), (Lines{"showText:T_ID_A"}));
    EXPECT_EQ(blank.named("addRoundedRect"), (Lines{rounded(first)}));
}

TEST_F(ItemBar, PressingRequestsRedrawsOfTheCellsConcerned) {
    // The sink collects the widgets' redraw requests without being handed to them; it is
    // constructed before the presses so that it sees all of them.
    RecordingSink sink;
    const float r = buttonMargin();
    bar.setPressed(1, true);
    bar.setPressed(2, true);
    // Pressing 1 redraws its cell. Pressing 2 then redraws the cell it leaves and the cell it
    // presses, in that order, each grown by the margin. An empty, disabled item can still be
    // pressed.
    EXPECT_EQ(sink.rects, (std::vector<CRectF>{grownBy(bar.cellRect(1), r), grownBy(bar.cellRect(1), r),
                                               grownBy(bar.cellRect(2), r)}));
    sink.rects.clear();
    // Clearing the press with -1 and false resets the pressed index but asks for neither a cell
    // redraw nor a full one.
    bar.setPressed(-1, false);
    EXPECT_TRUE(sink.rects.empty());
    EXPECT_EQ(bar.pressedIndex(), -1);
    EXPECT_EQ(sink.full, 0);
}

TEST(Button, IconLeftWithAnEmptyIconCentresTheLabelInTheFullWidth) {
    CRefPtr<CGraphImage> empty(new CGraphImage);
    CButton button("Go", empty);
    button.layout({10, 10, 40, 10}, CButton::iconLeft, false);
    // A button 10 mm high gets a 3.9 mm label even though its icon is empty.
    EXPECT_FLOAT_EQ(button.labelFontSize(), 3.9f);
    RecordingGraphContext gc;
    button.draw(gc);
    // The empty icon is still passed once to drawImageCentered, yet it reserves no width: the
    // expected x is 10 + (40 - 3.9) / 2 = 28.05.
    EXPECT_EQ(gc.named("drawImageCentered").size(), 1u);
    // "Go" at 3.9 mm is 3.9 wide: centred in 40 mm.
    EXPECT_EQ(gc.named("setTextPosition"),
              (Lines{"setTextPosition(" + RecordingGraphContext::num(10 + (40 - 3.9f) / 2) + ",16.2)"}));
}

TEST(Button, OverridesApplyPerStateAndUnsetOnesFallBackToTheTheme) {
    CButton button("OK", nullptr);
    button.setFillColor(false, {0.1f, 0.2f, 0.3f, 1});
    // An alpha of -1 marks the override as unset, so the true state falls back to the theme fill.
    // The text colour, never set, also falls back.
    button.setFillColor(true, {0.9f, 0.9f, 0.9f, -1});  // unset
    button.setLineWidth(true, 0.7f);
    EXPECT_EQ(button.fillColor(false), (ColorF{0.1f, 0.2f, 0.3f, 1}));
    EXPECT_EQ(button.fillColor(true), theme_fill_color(true));
    EXPECT_EQ(button.textColor(true), theme_text_color(true));
    EXPECT_FLOAT_EQ(button.lineWidth(true), 0.7f);
    // A line width set for one state leaves the other state on the theme's value.
    EXPECT_FLOAT_EQ(button.lineWidth(false), theme_line_width(false));
}

TEST(Button, PressAndTextChangesRequestTheGrownRectangle) {
    RecordingSink sink;
    CButton button("OK", nullptr);
    button.layout({10, 10, 40, 10}, 0, false);
    button.setPressed(true, false);
    button.setPressed(false, false);  // release without force: none
    button.setText("OK", true);       // same text: none
    button.setText("Cancel", false);  // no redraw asked
    button.setText("Back", true);
    const CRectF grown = grownBy({10, 10, 40, 10}, buttonMargin());
    // Only the press and the change to Back with a redraw asked give a rectangle. Releasing
    // without force, setting the same text, and changing the text with no redraw asked give none.
    EXPECT_EQ(sink.rects, (std::vector<CRectF>{grown, grown}));
    EXPECT_FLOAT_EQ(button.labelFontSize(), 2.5f);
}

TEST(ListHelpers, RowsDivideTheRectangle) {
    CListLayout layout;
    layout.setRowCount(4);
    layout.setRect({0, 10, 50, 40});
    // Four rows in a 40-high rectangle are 10 high each, so row 2 starts at 10 + 2 * 10 = 30.
    EXPECT_EQ(layout.rowRect(2), (CRectF{0, 30, 50, 10}));
    EXPECT_FLOAT_EQ(layout.margin(), 0.5f);
    CListLayout empty;
    empty.setRect({0, 0, 10, 10});
    // A layout with no row count gives a row height of 0 instead of dividing by zero.
    EXPECT_EQ(empty.rowHeight(), 0);
}

// A doubly linked node for CPagedList. next() hands out the counted forward link; prev() wraps the
// plain back pointer in a new counted reference.
struct Node : CObjectBase {
    int value = 0;
    CRefPtr<Node> after;
    Node* before = nullptr;
    CRefPtr<Node> next() const { return after; }
    CRefPtr<Node> prev() const { return CRefPtr<Node>(before); }
};

TEST(ListHelpers, PagesMoveOnlyByWholePages) {
    std::vector<CRefPtr<Node>> nodes;
    for (int i = 0; i < 7; ++i) {
        nodes.emplace_back(new Node);
        nodes.back()->value = i;
        if (i > 0) {
            // The forward link is counted and the back link is plain, so each node is owned by the
            // vector and by its predecessor only.
            nodes[size_t(i) - 1]->after = nodes.back();
            nodes.back()->before = nodes[size_t(i) - 1].get();
        }
    }
    CPagedList<Node> list;
    list.setPageSize(3);
    list.setPageStart(nodes[0]);
    list.nextPage();
    EXPECT_EQ(list.pageStart()->value, 3);
    list.nextPage();
    EXPECT_EQ(list.pageStart()->value, 6);
    // With seven nodes and pages of 3, the page starts are 0, 3 and 6. Node 6 has no successor, so
    // there is no further page.
    list.nextPage();  // nothing follows: stays
    EXPECT_EQ(list.pageStart()->value, 6);
    list.prevPage();
    list.prevPage();
    EXPECT_EQ(list.pageStart()->value, 0);
    list.prevPage();
    EXPECT_EQ(list.pageStart()->value, 0);
    // A short list never moves.
    list.setPageSize(10);
    list.nextPage();
    EXPECT_EQ(list.pageStart()->value, 0);
    // Clears the forward links before the vector releases its references.
    for (auto& n : nodes) n->after = nullptr;
}

TEST(ListHelpers, HitTestAndPageRowsCountFromTheFirstRow) {
    CListLayout layout;
    layout.setRowCount(3);
    layout.setRect({0, 10, 60, 30});
    layout.setFirstRow(6);
    struct Case {
        float y;
        int32_t row;
    };
    // Row = first row + floor((y - 10) / 10). For example, 19.99 still gives 6 and 20 gives 7. A
    // point below the rectangle is not clamped: y 45 gives 6 + 3 = 9.
    for (const Case& c : {Case{10.0f, 6}, Case{19.99f, 6}, Case{20.0f, 7}, Case{39.9f, 8}, Case{45.0f, 9}})
        EXPECT_EQ(layout.hitTest({5, c.y}), c.row) << c.y;
    // Row 8 is the third row on a page that starts at row 6, so it lies at y 10 + 2 * 10 = 30.
    EXPECT_EQ(layout.pageRowRect(8), (CRectF{0, 30, 60, 10}));
    EXPECT_EQ(layout.pageRowRect(7), (CRectF{0, 20, 60, 10}));
    // The first row and any row above it take the first row's place.
    EXPECT_EQ(layout.pageRowRect(6), (CRectF{0, 10, 60, 10}));
    EXPECT_EQ(layout.pageRowRect(2), (CRectF{0, 10, 60, 10}));
    // No row is selected until one is set.
    EXPECT_EQ(layout.selectedRow(), -1);
    CListLayout rowless;
    rowless.setRect({0, 0, 10, 10});
    // A layout without rows answers every hit with -1.
    EXPECT_EQ(rowless.hitTest({1, 5}), -1);
}

// Like Node, but name() gives the text that drawBookmarks shows for each row.
struct NamedNode : CObjectBase {
    std::string text;
    CRefPtr<NamedNode> after;
    NamedNode* before = nullptr;
    CRefPtr<NamedNode> next() const { return after; }
    CRefPtr<NamedNode> prev() const { return CRefPtr<NamedNode>(before); }
    CString name() const { return CString(text.c_str()); }
};

// Links each new node to the one before it: a counted forward link and a plain back pointer. The
// returned vector also holds a reference to every node.
std::vector<CRefPtr<NamedNode>> namedChain(const std::vector<std::string>& names) {
    std::vector<CRefPtr<NamedNode>> nodes;
    for (const std::string& n : names) {
        nodes.emplace_back(new NamedNode);
        nodes.back()->text = n;
        if (nodes.size() > 1) {
            nodes[nodes.size() - 2]->after = nodes.back();
            nodes.back()->before = nodes[nodes.size() - 2].get();
        }
    }
    return nodes;
}

// Clears every forward link, so each node is held by the vector alone.
void unchain(std::vector<CRefPtr<NamedNode>>& nodes) {
    for (auto& n : nodes) n->after = nullptr;
}

TEST(ListHelpers, NodeAtRowWalksFromThePageStart) {
    auto two = namedChain({"a", "b"});
    CPagedList<NamedNode> list;
    list.setPageSize(4);
    list.setPageStart(two[0]);
    // Row 1 of a page starting at "a" is one step forward: "b".
    EXPECT_EQ(list.nodeAtRow(1).get(), two[1].get());
    EXPECT_FALSE(list.nodeAtRow(2));   // the list ends first
    EXPECT_EQ(list.nodeAtRow(4).get(), two[0].get());  // past the page: the page start
    // A negative row gives no node.
    EXPECT_FALSE(list.nodeAtRow(-1));
    auto six = namedChain({"0", "1", "2", "3", "4", "5"});
    list.setPageStart(six[2]);
    // From a page start at node 2, row 3 is three steps on: node 5.
    EXPECT_EQ(list.nodeAtRow(3).get(), six[5].get());
    CPagedList<NamedNode> empty;
    empty.setPageSize(4);
    // With no page start set, even row 0 has no node.
    EXPECT_FALSE(empty.nodeAtRow(0));
    unchain(two);
    unchain(six);
}

TEST(ListHelpers, BookmarkRowsAreStripedFramedShortenedAndClipped) {
    auto nodes = namedChain({"Skipped", "Home", "A bookmark whose name is far longer than its row", "Work", "Gym", "Pool"});
    CPagedList<NamedNode> list;
    list.setPageSize(4);
    list.setRect({0, 0, 100, 40});
    // The page starts at the second node, so "Skipped" is never drawn, and "Pool" falls past the
    // four rows of 10 mm.
    list.setPageStart(nodes[1]);
    list.setSelectedRow(1);  // counted from the top of the page
    RecordingGraphContext gc;
    list.drawBookmarks(gc);
    // Rows 0 and 2 of the page get a stripe; rows 1 and 3 do not.
    EXPECT_EQ(gc.named("fillRect"), (Lines{"fillRect(0,0,100,10)", "fillRect(0,20,100,10)"}));
    const float lw = theme_line_width(true);
    // The selected row 1 gets a frame inset by the line width on every side: x lw, y 10 + lw,
    // width 100 - 2lw and height 10 - 2lw, with corner arguments 0.1 and 0.3.
    EXPECT_EQ(gc.named("addRoundedRect"),
              (Lines{"addRoundedRect(" + RecordingGraphContext::num(lw) + "," + RecordingGraphContext::num(10 + lw) + "," +
                     RecordingGraphContext::num(100 - 2 * lw) + "," + RecordingGraphContext::num(10 - 2 * lw) + ",0.1,0.3)"}));
    const Lines texts = gc.named("showText");
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0], "showText:Home");
    EXPECT_EQ(texts[3], "showText:Gym");
    // Font 4.5 mm: 2.25 mm a byte, and the room is the row less its margin.
    const std::string shortened = texts[1].substr(std::string("showText:").size());
    EXPECT_EQ(shortened.substr(shortened.size() - 3), "...");
    EXPECT_LE(float(shortened.size()) * 2.25f, 99.0f);
    // The first name starts 1 mm in from the left, at mid-height of its 10 mm row.
    EXPECT_EQ(gc.named("setTextPosition")[0], "setTextPosition(1,5)");

    RecordingGraphContext row2;
    // This clip, from y 22 to 27, lies within row 2 (y 20 to 30) alone, so only "Work" is drawn.
    row2.clip = {0, 22, 100, 5};
    list.drawBookmarks(row2);
    EXPECT_EQ(row2.named("showText"), (Lines{"showText:Work"}));
    RecordingGraphContext outside;
    // The clip starts at y 50, below the 40 mm list, so nothing at all is recorded.
    outside.clip = {0, 50, 100, 5};
    list.drawBookmarks(outside);
    EXPECT_TRUE(outside.calls.empty());
    unchain(nodes);
}

TEST(SpinSelector, SelectionWrapsAroundAndValuesSelectTheirFirstItem) {
    RecordingSink sink;
    CSpinSelector spin;
    // With no items, both selection calls return -1.
    EXPECT_EQ(spin.setSelection(3), -1);
    EXPECT_EQ(spin.selectValue(5), -1);
    spin.addItem("Off", 0);
    spin.addItem("On", 1);
    spin.addItem("Auto", 2);
    spin.addItem("Again", 1);
    struct Case {
        int32_t index, selection;
    };
    // An index is not taken modulo the count. Any negative index selects the last item (-1 and -7
    // both give 3), and any index past the end selects the first (4 and 100 give 0).
    for (const Case& c : {Case{-1, 3}, Case{4, 0}, Case{2, 2}, Case{-7, 3}, Case{100, 0}}) {
        EXPECT_EQ(spin.setSelection(c.index), c.selection) << c.index;
    }
    EXPECT_TRUE(sink.rects.empty());  // not laid out
    spin.setRect({0, 0, 30, 8});
    // Value 1 belongs to both "On" and "Again"; the first of them, index 1, is selected and its
    // index is returned.
    EXPECT_EQ(spin.selectValue(1), 1);
    EXPECT_EQ(spin.selectValue(9), 1);  // unknown: unchanged
    EXPECT_EQ(spin.selectValue(1), 1);  // no change: no repaint
    // Of all the changes, only the laid-out change from index 0 to 1 asked for a repaint, of the
    // whole selector rectangle.
    EXPECT_EQ(sink.rects, (std::vector<CRectF>{{0, 0, 30, 8}}));
    EXPECT_EQ(spin.selectedValue(), 1);
}

}  // namespace
}  // namespace frametest
