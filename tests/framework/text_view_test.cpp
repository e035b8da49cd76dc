#include <gtest/gtest.h>

#include <string>

#include "framework/frame_fixtures.h"
#include "framework/recording_graph_context.h"
#include "platform/paths.h"
#include "support/app_directory_guard.h"
#include "support/temp_dir.h"
#include "zozodi/framework/CFileTextView.h"

namespace frametest {
namespace {

using Lines = std::vector<std::string>;

Lines texts(const CTextView& view) {
    Lines out;
    for (const CString& l : view.lines()) out.push_back(l.str());
    return out;
}

// Lines "line 0000" ... of `width` characters each, CR LF ended.
std::string numberedLines(int count, int width = 10) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        std::string line = "line " + std::to_string(i);
        line.resize(size_t(width), '.');
        text += line + "\r\n";
    }
    return text;
}

class FileTextView : public ::testing::Test {
protected:
    void SetUp() override {
        platform::set_app_directory(tmp.str());
    }

    navtest::TempDir tmp;
    navtest::AppDirectoryGuard appDir;  // restores the program folder
    CFileTextView view;
    const CRectF rect{0, 0, 100, 40};
};

TEST_F(FileTextView, ASmallFileIsReadAtOnce) {
    tmp.write("small.txt", numberedLines(208, 10) + "tail\nwith a lone LF");  // 2496 + 20 bytes, no final break
    ASSERT_TRUE(view.open(rect, "small.txt", 0));
    EXPECT_TRUE(view.isComplete());
    ASSERT_EQ(view.lines().size(), 209u);
    EXPECT_EQ(view.lines()[0].str(), "line 0....");
    // The last line has no break after it and is kept, its lone LF inside.
    EXPECT_EQ(view.lines().back().str(), "tail\nwith a lone LF");
    EXPECT_EQ(view.linesPerPage(), 8u);
    EXPECT_TRUE(view.upButton().isEnabled());

    CFileTextView few;
    tmp.write("few.txt", numberedLines(3));
    ASSERT_TRUE(few.open(rect, "few.txt", 0));
    EXPECT_FALSE(few.canScroll());
    EXPECT_FALSE(few.downButton().isEnabled());
}

TEST_F(FileTextView, ChunksAreCutAtTheLastLineBreakAndTheNextStartsAfterIt) {
    // 13-byte records: the first chunk of 3000 bytes ends inside one.
    tmp.write("long.txt", numberedLines(850, 11));  // 11050 bytes
    ASSERT_TRUE(view.open(rect, "long.txt", 4));
    EXPECT_FALSE(view.isComplete());
    EXPECT_EQ(view.readOffset(), 2990u);  // 230 whole records
    EXPECT_EQ(view.lines().size(), 230u);
    EXPECT_TRUE(view.canScroll());

    view.loadMore();
    EXPECT_EQ(view.readOffset(), 5980u);
    EXPECT_EQ(view.lines().size(), 460u);
    EXPECT_EQ(view.lines()[230].str(), "line 230...");
    view.loadMore();
    view.loadMore();  // the last 2080 bytes
    EXPECT_TRUE(view.isComplete());
    EXPECT_EQ(view.lines().size(), 850u);
    EXPECT_EQ(view.lines().back().str(), "line 849...");
    view.loadMore();  // complete: nothing more
    EXPECT_EQ(view.lines().size(), 850u);
}

TEST_F(FileTextView, ALineLongerThanAChunkGoesOnInTheNextChunk) {
    const std::string longLine(3500, 'x');
    tmp.write("wide.txt", longLine + "\r\nend\r\n");
    ASSERT_TRUE(view.open(rect, "wide.txt", 0));
    EXPECT_EQ(texts(view), (Lines{std::string(3000, 'x')}));
    view.loadMore();
    EXPECT_EQ(texts(view), (Lines{std::string(3000, 'x'), std::string(500, 'x'), "end"}));

    // A character is never cut in two.
    CFileTextView cyrillic;
    std::string letters;
    while (letters.size() < 3001) letters += "\xD0\xB6";  // 2 bytes each
    tmp.write("cyr.txt", "x" + letters + "\r\n");
    ASSERT_TRUE(cyrillic.open(rect, "cyr.txt", 0));
    EXPECT_EQ(cyrillic.readOffset(), 2999u);
    EXPECT_EQ(cyrillic.lines()[0].length(), 1u + 1499u);
    cyrillic.loadMore();
    ASSERT_EQ(cyrillic.lines().size(), 2u);
    EXPECT_EQ(cyrillic.lines()[0].str() + cyrillic.lines()[1].str(), "x" + letters);
}

TEST_F(FileTextView, FilesThatCannotBeShownAreRefused) {
    tmp.write("empty.txt", "");
    tmp.write("breaks.txt", "\r\n");
    tmp.write("good.txt", "one\r\ntwo\r\n");
    EXPECT_FALSE(view.open(rect, "missing.txt", 0));
    EXPECT_FALSE(view.open(rect, "empty.txt", 0));
    EXPECT_FALSE(view.open(rect, "breaks.txt", 0));
    ASSERT_TRUE(view.open(rect, "good.txt", 0));
    EXPECT_FALSE(view.open(rect, "missing.txt", 0));
    EXPECT_EQ(texts(view), (Lines{"one", "two"}));
    // Opened again on another file, the view reads that one from its start.
    tmp.write("other.txt", "three\r\n");
    ASSERT_TRUE(view.open(rect, "other.txt", 0));
    EXPECT_EQ(texts(view), (Lines{"three"}));
}

TEST(TextView, PagingStaysWithinTheLines) {
    CTextView view;
    std::vector<CString> lines;
    for (int i = 0; i < 10; ++i) lines.emplace_back(("l" + std::to_string(i)).c_str());
    view.setup({0, 0, 100, 40}, lines, 4, true);
    view.pageUp();
    EXPECT_EQ(view.firstLine(), 0u);
    view.pageDown();
    view.pageDown();
    EXPECT_EQ(view.firstLine(), 8u);
    view.pageDown();  // 12 would be past the last line
    EXPECT_EQ(view.firstLine(), 8u);
    view.pageUp();
    view.pageUp();
    view.pageUp();
    EXPECT_EQ(view.firstLine(), 0u);
}

TEST(TextView, ButtonsPageOnReleaseAfterAPress) {
    RecordingSink sink;
    CTextView view;
    std::vector<CString> lines(20, CString("text"));
    view.setup({0, 0, 100, 40}, lines, 5, true);
    // Buttons: side 10, margin 1.2, at the right edge.
    const CPointF up{90, 5}, down{90, 35}, body{20, 20}, outside{120, 20};
    EXPECT_FALSE(view.onMouse(1, outside));
    EXPECT_TRUE(view.onMouse(2, up));  // not pressed: taken, nothing else
    EXPECT_EQ(view.firstLine(), 0u);
    EXPECT_TRUE(sink.rects.empty());

    EXPECT_TRUE(view.onMouse(1, down));
    EXPECT_TRUE(view.downButton().isPressed());
    EXPECT_TRUE(view.onMouse(2, down));
    EXPECT_EQ(view.firstLine(), 5u);
    EXPECT_FALSE(view.downButton().isPressed());
    EXPECT_EQ(sink.rects.back(), (CRectF{0, 0, 100, 40}));

    EXPECT_TRUE(view.onMouse(1, up));
    EXPECT_TRUE(view.onMouse(2, up));
    EXPECT_EQ(view.firstLine(), 0u);
    EXPECT_TRUE(view.onMouse(1, body));
    EXPECT_FALSE(view.onMouse(3, body));
}

TEST(TextView, LongLinesSplitAtASpaceAndUnbreakableOnesShrink) {
    CTextView view;
    // The recording context measures half the size per byte: rows of 5 mm
    // draw at 3.5 mm, so 90 mm take about 51 bytes.
    std::vector<CString> lines{CString("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu"),
                               CString(std::string(80, 'w').c_str())};
    view.setup({0, 0, 90, 40}, lines, 8, true);
    RecordingGraphContext gc;
    view.draw(gc);
    ASSERT_EQ(view.lines().size(), 3u);
    EXPECT_EQ(view.lines()[0].str(), "alpha beta gamma delta epsilon zeta eta theta");
    EXPECT_EQ(view.lines()[1].str(), " iota kappa lambda mu");
    EXPECT_EQ(view.lines()[2].str(), std::string(80, 'w'));
    // The unbreakable line is drawn narrower than the view.
    const float size = gc.fontSizes.back();
    EXPECT_LT(80 * size / 2, 90.0f);
    EXPECT_GT(size, 1.0f);
}

}  // namespace
}  // namespace frametest
