/*
 * These tests cover CPluginMgr, which scans a folder below the program directory for plug-in
 * libraries, loads each one to ask its name and keeps only those that report one. The fixture
 * points the program directory at a temporary folder and copies prebuilt test plug-ins into its
 * "plugins" subfolder. Names and paths are compared in the order forEach gives them, and no entry
 * keeps a loaded instance.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "support/app_directory_guard.h"
#include "support/temp_dir.h"
#include "zozodi/framework/CPluginMgr.h"

namespace {

namespace fs = std::filesystem;
using zozodi::CPath;
using zozodi::CPluginInfo;
using zozodi::CPluginMgr;

class PluginRepository : public ::testing::Test {
protected:
    void SetUp() override {
        // Relative CPaths such as "plugins" resolve against this temporary folder.
        platform::set_app_directory(tmp.str());
        fs::create_directories(tmp.path() / "plugins");
    }

    void install(const std::string& built, const std::string& as) {
        // std::filesystem::copy_file fails when the target already exists, so each file name can
        // be installed only once per test.
        fs::copy_file(fs::path(NAV_TEST_PLUGINS) / built, tmp.path() / "plugins" / as);
    }

    static std::vector<std::string> names(const CPluginMgr& mgr) {
        std::vector<std::string> out;
        mgr.forEach([&](const CPluginInfo& info) {
            out.emplace_back(info.m_Name.c_str());
            // Scanning only reads the name, so no instance is expected to stay loaded.
            EXPECT_TRUE(info.m_Instance.isNull());
        });
        return out;
    }

    navtest::TempDir tmp;
    navtest::AppDirectoryGuard appDir;  // restores the program folder
};

// Only alpha.nsp and BETA.NSP make it into the list. The library without a name, the non-library,
// the text file, the copy ending in .so and the folder ending in .nsp are all left out.
TEST_F(PluginRepository, FindsLibrariesOfEitherCaseNewestFirstAndSkipsTheRest) {
    install("alpha.nsp", "alpha.nsp");
    install("BETA.NSP", "BETA.NSP");
    install("nameless.nsp", "nameless.nsp");    // loads, but exports no name
    tmp.write("plugins/broken.nsp", "not a library");
    tmp.write("plugins/readme.txt", "");
    install("alpha.nsp", "alpha.so");           // a library without the extension
    fs::create_directories(tmp.path() / "plugins" / "folder.nsp");

    CPluginMgr mgr;
    mgr.initList(CPath("plugins"));
    // The folder lists BETA.NSP before alpha.nsp; each find goes to the front.
    EXPECT_EQ(names(mgr), (std::vector<std::string>{"Alpha", "Beta"}));

    std::vector<std::string> paths;
    mgr.forEach([&](const CPluginInfo& info) { paths.emplace_back(info.m_Path.getFileName().c_str()); });
    EXPECT_EQ(paths, (std::vector<std::string>{"alpha.nsp", "BETA.NSP"}));
}

TEST_F(PluginRepository, NameFillingTheWholeBufferIsReadWithinIt) {
    install("long.nsp", "long.nsp");
    CPluginMgr mgr;
    mgr.initList(CPath("plugins"));
    ASSERT_EQ(mgr.count(), 1);
    // The plug-in fills all nameBufferSize bytes without a terminating zero. The name is read as
    // exactly that many characters.
    EXPECT_EQ(names(mgr)[0], std::string(CPluginMgr::nameBufferSize, 'x'));
}

TEST_F(PluginRepository, MissingFolderGivesAnEmptyListAndAFileStandsForItsFolder) {
    CPluginMgr none;
    // A missing folder gives an empty list rather than an error.
    none.initList(CPath("no such folder\\at all"));
    EXPECT_EQ(none.count(), 0);

    install("alpha.nsp", "alpha.nsp");
    CPluginMgr byFile;
    // Naming a file makes the manager scan the folder that holds it.
    byFile.initList(CPath("plugins\\alpha.nsp"));
    EXPECT_EQ(names(byFile), (std::vector<std::string>{"Alpha"}));

    // An absolute device path is taken as it is.
    CPluginMgr absolute;
    absolute.initList(CPath(platform::to_device_path((tmp.path() / "plugins").string()).c_str()));
    EXPECT_EQ(absolute.count(), 1);
}

TEST_F(PluginRepository, LoadPluginInfoRefusesWhatIsNoLibrary) {
    tmp.write("plugins/broken.nsp", "not a library");
    EXPECT_TRUE(CPluginMgr::loadPluginInfo(CPath("plugins\\broken.nsp")).isNull());
    EXPECT_TRUE(CPluginMgr::loadPluginInfo(CPath("plugins\\missing.nsp")).isNull());
    // A path of 3000 characters also gives null.
    EXPECT_TRUE(CPluginMgr::loadPluginInfo(CPath(std::string(3000, 'a').c_str())).isNull());
}

}  // namespace
