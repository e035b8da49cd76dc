/*
 * Checks that install_product_props publishes a props file only when it can be read and parsed. A
 * good file is installed and its background colour can be read through Env_ref. A missing file or
 * one with a syntax error returns false and logs at least one line. In both failing cases the
 * installed props object and its colour stay as they were.
 */
#include <gtest/gtest.h>

#include "navcore/env.h"
#include "navcore/render/props_reader.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using navcore::Env_ref;
using navcore::String;

TEST(InstallProductProps, PublishesReadableFilesOnly) {
    navtest::TempDir dir;
    auto background = [] { return Env_ref::get().product_props->display_mode.map_background_color.peek(); };
    String first = String(dir.write("first.props", R"j([{"Display mode settings": [{"Map background color": [1, 2, 3, 255]}]}])j").c_str());
    ASSERT_TRUE(navcore::install_product_props(first));
    navcore::Product_props* installed = Env_ref::get().product_props;
    ASSERT_NE(installed, nullptr);
    EXPECT_EQ(background(), navcore::Rgba_colour(1, 2, 3, 255));

    struct Row {
        const char* name;
        std::string text;  // empty: no file
    } bad[] = {{"missing file", ""}, {"syntax error", R"j([{"Display mode settings": [{"Map background color": [9, 9)j"}};
    for (const Row& row : bad) {
        // An empty text stands for a missing file: the path names none.props, which is never
        // written in the temporary directory.
        String path = row.text.empty() ? String((dir.path() / "none.props").c_str())
                                       : String(dir.write("bad.props", row.text).c_str());
        navtest::LogCapture log;
        EXPECT_FALSE(navcore::install_product_props(path)) << row.name;
        EXPECT_FALSE(log.lines().empty()) << row.name;
        EXPECT_EQ(Env_ref::get().product_props, installed) << row.name;
        EXPECT_EQ(background(), navcore::Rgba_colour(1, 2, 3, 255)) << row.name;
    }
}

}  // namespace
