#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/log.h"

namespace {

struct Captured {
    std::vector<std::string> lines;
    Captured() {
        platform::set_log_observer([this](std::string_view l) { lines.emplace_back(l); });
    }
    ~Captured() { platform::set_log_observer({}); }
};

TEST(Log, FormatsOneLinePerCallAndCutsLongLines) {
    Captured c;
    std::string huge(10000, 'x');
    platform::log_printf("CMapDataset::open( %s )", "town.ndb");
    platform::log_printf("%s", huge.c_str());
    platform::log_printf("trailing newline\n");
    ASSERT_EQ(c.lines.size(), 3u);
    EXPECT_EQ(c.lines[0], "CMapDataset::open( town.ndb )");
    EXPECT_EQ(c.lines[1].size(), platform::max_log_line - 1);
    EXPECT_EQ(c.lines[2], "trailing newline");
}

}  // namespace
