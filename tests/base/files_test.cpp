/*
 * Tests the platform layer that maps backslash device paths onto native files, and the file
 * helpers built on it. Lookups ignore case, and device paths resolve under a device root or the
 * program folder, with a fallback to an installed resource folder. The tests also cover folder
 * operations, directory iteration with an extension filter, folder search with kind bits, and file
 * opening and I/O. Each fixture test works inside its own temporary folder and restores the device
 * root and program folder afterwards, so the path settings of one test do not leak into the next.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

#include "platform/paths.h"
#include "support/app_directory_guard.h"
#include "support/temp_dir.h"
#include "zozodi/base/CDirIterator.h"
#include "zozodi/base/CFileWinCE.h"
#include "zozodi/base/FileSystem.h"

using namespace zozodi;

namespace {

// Binary mode keeps bytes exact; a file that cannot be opened yields an empty string, because the
// stream produces no characters.
std::string read_all(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A device root and a program folder inside a temporary folder; the old
// settings come back afterwards.
class FilesTest : public testing::Test {
protected:
    // The current root is saved before it is replaced, so TearDown can restore it; the program
    // folder is restored by the guard member instead.
    void SetUp() override {
        savedRoot = platform::device_root();
        std::filesystem::create_directories(tmp.path() / "root");
        std::filesystem::create_directories(tmp.path() / "app");
        platform::set_device_root((tmp.path() / "root").string());
        platform::set_app_directory((tmp.path() / "app").string());
    }
    void TearDown() override {
        platform::set_device_root(savedRoot);
    }
    std::filesystem::path app() const { return tmp.path() / "app"; }
    std::filesystem::path root() const { return tmp.path() / "root"; }

    navtest::TempDir tmp;
    navtest::AppDirectoryGuard appDir;  // restores the program folder
    std::string savedRoot;
};

// The table shows the rules. A leading backslash selects the device root; anything else resolves
// against the program folder, or against its device form when that is given as a prefix. Either
// slash separates components, and each existing component takes its spelling on disk. From the
// first missing component on, the rest is kept as written.
TEST_F(FilesTest, DevicePathsMapToTheRootAndTheProgramFolderIgnoringCase) {
    tmp.write("app/maps/Town.ndb", "x");
    tmp.write("app/Langres/en.json", "x");
    tmp.write("root/Windows/Fonts/tahoma.ttf", "x");
    std::string appDevice = platform::app_directory_device();
    struct Case {
        std::string device;
        std::filesystem::path native;
    };
    // For example, "MAPS\\town.NDB" matches "maps" and then "Town.ndb" on disk, while
    // "maps\\New.ndb" keeps "New.ndb" because no such file exists.
    const Case cases[] = {
        {"maps\\Town.ndb", app() / "maps/Town.ndb"},
        {"MAPS\\town.NDB", app() / "maps/Town.ndb"},
        {"maps/town.ndb", app() / "maps/Town.ndb"},
        {"langres\\EN.json", app() / "Langres/en.json"},
        {"\\windows\\fonts\\TAHOMA.TTF", root() / "Windows/Fonts/tahoma.ttf"},
        {"\\Storage Card\\x", root() / "Storage Card/x"},  // nothing there: kept as written
        {"maps\\New.ndb", app() / "maps/New.ndb"},
        {"NoSuch\\Dir\\f", app() / "NoSuch/Dir/f"},
        {appDevice + "\\MAPS\\town.ndb", app() / "maps/Town.ndb"},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::to_native_path(c.device), c.native.string()) << c.device;
    // getAppDirectory reports the program folder in device form, and to_device_path turns the
    // native folder back into that same form.
    EXPECT_EQ(getAppDirectory().str(), appDevice);
    EXPECT_EQ(appDevice, platform::to_device_path(app().string()));
}

// The resources installed beside the executable, seen by a program folder
// that lacks them; turned off again at the end.
class InstalledResourcesTest : public FilesTest {
protected:
    // The base setup runs first, so the root and program folders exist before the resources are
    // set. The list holds plain names and one "*.routes" pattern.
    void SetUp() override {
        FilesTest::SetUp();
        std::filesystem::create_directories(installed());
        platform::set_installed_resources(installed().string(), {"langres", "fonts", "default.props", "*.routes"});
    }
    // Resources are cleared before the base teardown, the reverse of setup.
    void TearDown() override {
        platform::set_installed_resources("", {});
        FilesTest::TearDown();
    }
    std::filesystem::path installed() const { return tmp.path() / "installed"; }
};

// The installed copy is used only for names in the resource list, matched ignoring case ("fonts"
// finds "Fonts"), and only when the program folder lacks them. An empty folder counts as lacking.
// A file not yet made under a redirected resource folder goes where that folder is. A
// program-folder copy wins, entries outside the list stay in the program folder even when
// installed has them, and ".." paths are not redirected.
TEST_F(InstalledResourcesTest, AResourceTheProgramFolderLacksIsTheInstalledOne) {
    tmp.write("installed/langres/en.lang", "x");
    tmp.write("installed/Fonts/DejaVuSans.ttf", "x");
    tmp.write("installed/default.props", "x");
    tmp.write("installed/strategies.routes", "x");
    tmp.write("installed/settings.db", "x");
    tmp.write("installed/maps/demo-town.ndb", "x");
    tmp.write("app/default.props", "own");
    std::filesystem::create_directories(app() / "fonts");  // empty: as good as none
    const std::string appDevice = platform::app_directory_device();
    struct Case {
        std::string device;
        std::filesystem::path native;
    };
    const Case cases[] = {
        {"langres\\en.lang", installed() / "langres/en.lang"},
        {"LANGRES\\EN.LANG", installed() / "langres/en.lang"},
        {"langres", installed() / "langres"},
        {".\\langres\\en.lang", installed() / "langres/en.lang"},
        {appDevice + "\\fonts\\DejaVuSans.ttf", installed() / "Fonts/DejaVuSans.ttf"},
        {"langres\\de.lang", installed() / "langres/de.lang"},  // to be made: where its folder is
        {"strategies.routes", installed() / "strategies.routes"},
        // The program folder's own wins; what is not a resource stays there.
        {"default.props", app() / "default.props"},
        {"settings.db", app() / "settings.db"},
        {"maps\\demo-town.ndb", app() / "maps/demo-town.ndb"},
        {"images\\x.png", app() / "images/x.png"},  // not a resource here
        {"..\\installed\\settings.db", app() / "../installed/settings.db"},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::to_native_path(c.device), c.native.string()) << c.device;
    EXPECT_EQ(platform::installed_resource_folder(), installed().string());
    // Lists the installed entries in use by their names on disk. "default.props" is absent because
    // the program folder has its own, and the names here come in byte order rather than list
    // order.
    EXPECT_EQ(platform::installed_resources_lacking(), (std::vector<std::string>{"Fonts", "langres", "strategies.routes"}));

    // A program folder with a language file, or strategies, of its own
    // reads only its own.
    tmp.write("app/langres/ru.lang", "x");
    // Any file matching the pattern in the program folder switches the whole pattern there. The
    // same holds for a resource folder: "en.lang" and "strategies.routes" now resolve to the
    // program folder although neither exists there.
    tmp.write("app/own.routes", "x");
    EXPECT_EQ(platform::to_native_path("langres\\en.lang"), (app() / "langres/en.lang").string());
    EXPECT_EQ(platform::to_native_path("strategies.routes"), (app() / "strategies.routes").string());
    EXPECT_EQ(platform::installed_resources_lacking(), (std::vector<std::string>{"Fonts"}));
}

// When the program folder is the installed folder, no installed folder is reported and nothing is
// lacking; clearing the resource list has the same effect.
TEST_F(InstalledResourcesTest, NothingChangesWhenTheProgramFolderIsTheInstalledOneOrNoneIsSet) {
    tmp.write("installed/langres/en.lang", "x");
    platform::set_app_directory(installed().string());
    EXPECT_EQ(platform::installed_resource_folder(), "");
    EXPECT_TRUE(platform::installed_resources_lacking().empty());
    platform::set_app_directory(app().string());
    platform::set_installed_resources("", {});
    EXPECT_EQ(platform::to_native_path("langres\\en.lang"), (app() / "langres/en.lang").string());
    EXPECT_EQ(platform::installed_resource_folder(), "");
    EXPECT_TRUE(platform::installed_resources_lacking().empty());
}

// Case folds beyond ASCII for the pair with the existing comment. The bytes 0x80 and 0x81 stay
// distinct, while the ASCII letter beside them still folds.
TEST(PathsCase, EqualIgnoringCase) {
    EXPECT_TRUE(platform::equal_ignoring_case("Maps", "mAPS"));
    EXPECT_TRUE(platform::equal_ignoring_case("\xD0\x9A\xD0\xB0\xD1\x80\xD1\x82\xD1\x8B", "\xD0\xBA\xD0\x90\xD0\xA0\xD0\xA2\xD0\xAB"));  // Карты
    EXPECT_FALSE(platform::equal_ignoring_case("maps", "map"));
    EXPECT_FALSE(platform::equal_ignoring_case("a\x80", "a\x81"));
    EXPECT_TRUE(platform::equal_ignoring_case("a\x80", "A\x80"));
}

// file_exists ignores case and rejects the empty path. is_directory accepts trailing or doubled
// backslashes but does not expand wildcards. create_directory makes one level only. copy_file
// overwrites and fails on a missing source. move_file refuses an existing target. delete_file
// ignores case, fails when the file is already gone and does not remove folders.
TEST_F(FilesTest, FolderOperations) {
    tmp.write("app/data/a.txt", "hello");
    std::filesystem::create_directories(app() / "data/sub");
    EXPECT_TRUE(file_exists(CString("data\\A.TXT")));
    EXPECT_FALSE(file_exists(CString("")));
    EXPECT_FALSE(file_exists(CString("data\\none")));

    struct Dir {
        const char* path;
        bool isDir;
    };
    const Dir dirs[] = {{"data", true}, {"data\\\\", true}, {"data\\sub\\", true}, {"data\\*", false},
                        {"dat?", false}, {"data\\a.txt", false}, {"", false}};
    for (const Dir& d : dirs) EXPECT_EQ(is_directory(CString(d.path)), d.isDir) << d.path;

    EXPECT_TRUE(create_directory(CString("data\\new\\")));
    EXPECT_TRUE(std::filesystem::is_directory(app() / "data/new"));
    EXPECT_FALSE(create_directory(CString("data\\x\\y")));  // one level only

    EXPECT_TRUE(copy_file(CString("data\\a.txt"), CString("data\\b.txt")));
    tmp.write("app/data/c.txt", "old");
    EXPECT_TRUE(copy_file(CString("data\\a.txt"), CString("data\\c.txt")));  // overwrites
    EXPECT_EQ(read_all(app() / "data/c.txt"), "hello");
    EXPECT_FALSE(copy_file(CString("data\\none"), CString("data\\d.txt")));

    EXPECT_FALSE(move_file(CString("data\\b.txt"), CString("data\\c.txt")));  // target exists
    EXPECT_TRUE(move_file(CString("data\\b.txt"), CString("data\\new\\b.txt")));
    EXPECT_TRUE(std::filesystem::exists(app() / "data/new/b.txt"));

    EXPECT_TRUE(delete_file(CString("data\\C.txt")));
    EXPECT_FALSE(delete_file(CString("data\\c.txt")));
    EXPECT_FALSE(delete_file(CString("data\\sub")));
}

// The filter is a '|'-separated extension list compared ignoring case; "" and "*" match every
// entry, including names without an extension. filesOnly drops folders, such as "sub.ndb", which
// otherwise match by extension. Entries arrive sorted by name, and entryPath keeps the caller's
// spelling "Maps" instead of the "maps" on disk.
TEST_F(FilesTest, DirectoryIterationWithAnExtensionFilter) {
    for (const char* name : {"a.ndb", "b.NDB", "c.txt", "noext"}) tmp.write(std::string("app/maps/") + name, "1234");
    std::filesystem::create_directories(app() / "maps/sub.ndb");
    struct Case {
        const char* filter;
        bool filesOnly;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"ndb|NDB", true, {"a.ndb", "b.NDB"}},
        {"ndb|NDB", false, {"a.ndb", "b.NDB", "sub.ndb"}},
        {"NdB", true, {"a.ndb", "b.NDB"}},
        {"", true, {"a.ndb", "b.NDB", "c.txt", "noext"}},
        {"*", false, {"a.ndb", "b.NDB", "c.txt", "noext", "sub.ndb"}},
        {"txt|ndb", true, {"a.ndb", "b.NDB", "c.txt"}},
        {"gz", true, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> names;
        for (CDirIterator it(CString("Maps"), CString(c.filter), c.filesOnly, 0); it.valid(); it.next()) {
            names.push_back(it.getFileName().str());
            EXPECT_EQ(it.entryPath().str(), getAppDirectory().str() + "\\Maps\\" + names.back());
            EXPECT_EQ(it.isFolder(), names.back() == "sub.ndb");
            if (!it.isFolder()) {
                EXPECT_EQ(it.entrySize(), 4u);
            }
        }
        EXPECT_EQ(names, c.names) << c.filter << (c.filesOnly ? " files only" : "");
    }

    // A folder that does not exist gives an iterator that is invalid from the start, and next on
    // it returns false.
    CDirIterator missing(CString("nowhere"), CString(""), false, 0);
    EXPECT_FALSE(missing.valid());
    EXPECT_FALSE(missing.next());
}

// The read-only bit comes from mode 0444 and the hidden bit from the leading dot; dot files are
// still listed. find_next fills the state with the single entry and then returns false, and
// find_close frees the state.
TEST_F(FilesTest, FolderSearchReportsKindAndTime) {
    auto file = tmp.write("app/d/.hidden", "abc");
    chmod(file.c_str(), 0444);
    struct timespec times[2] = {{0, 0}, {1300000000, 0}};  // 2011-03-13 07:06:40 UTC
    utimensat(AT_FDCWD, file.c_str(), times, 0);
    FindState* s = find_open(CString("d"), 0);
    ASSERT_TRUE(find_next(s));
    EXPECT_STREQ(s->name.c_str(), ".hidden");
    EXPECT_EQ(s->kind, uint32_t(find_kind_file | find_kind_read_only | find_kind_hidden));
    EXPECT_EQ(s->size, 3u);
    // These nine fields must equal the entry's time array element by element.
    const int expected[9] = {40, 6, 7, 13, 3, 111, 0, 0, 0};
    EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), s->time));
    EXPECT_FALSE(find_next(s));
    find_close(s);
}

// create_new fails on an existing file, create_always truncates, and open_always keeps the
// content. When several creation flags are set, the lowest one decides, so create_new beats
// create_always.
TEST_F(FilesTest, FileOpenFlags) {
    tmp.write("app/f.bin", "existing");
    struct Case {
        int flags;
        bool opens;
        const char* contentAfter;
    };
    const Case cases[] = {
        {file_write | file_create_new, false, "existing"},
        {file_write | file_create_always, true, ""},
        {file_read | file_open_always, true, "existing"},
        {file_read, true, "existing"},
        {file_write | file_create_new | file_create_always, false, "existing"},  // the lowest wins
        {file_write | file_create_always | file_open_always, true, ""},
    };
    for (const Case& c : cases) {
        // Each case starts from the same content, because earlier cases may have truncated the
        // file.
        tmp.write("app/f.bin", "existing");
        auto f = CFileWinCE::create("F.BIN", c.flags);
        EXPECT_EQ(f->isOpen(), c.opens) << std::hex << c.flags;
        // The object is destroyed before reading back, so the check sees the file after this
        // handle is gone.
        f.reset();
        EXPECT_EQ(read_all(app() / "f.bin"), c.contentAfter) << std::hex << c.flags;
    }
    // A failed read-only open does not create the file, and an empty name never opens.
    EXPECT_FALSE(CFileWinCE::create("missing.bin", file_read)->isOpen());
    EXPECT_FALSE(CFileWinCE::create("", file_write | file_create_always)->isOpen());
    EXPECT_FALSE(std::filesystem::exists(app() / "missing.bin"));

    auto created = CFileWinCE::create(CString("sub/../new.bin"), file_read | file_write | file_create_new);
    // "sub/../new.bin" is not simplified by text: resolution needs "sub" to exist, so the open
    // fails and records a nonzero error.
    ASSERT_FALSE(created->isOpen());  // "sub" does not exist
    EXPECT_NE(created->lastError(), 0);
}

// The whence values act like set, current and end. With 11 bytes written, seek(-5, 2) lands at 6,
// and a read returns the 5 bytes left. A seek before the start returns -1. After close, read and
// size also return -1, and open fails while a file is already open.
TEST_F(FilesTest, FileReadWriteSeekSize) {
    auto f = CFileWinCE::create(CPath("log.txt"), file_read | file_write | file_open_always);
    ASSERT_TRUE(f->isOpen());
    EXPECT_FALSE(f->open(CString("other"), file_read));  // already open
    EXPECT_EQ(f->write("hello world", 11), 11);
    EXPECT_TRUE(f->flush());
    EXPECT_EQ(f->size(), 11);
    EXPECT_EQ(f->seek(-5, 2), 6);
    char buf[16] = {};
    EXPECT_EQ(f->read(buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "world");
    EXPECT_EQ(f->seek(0, 0), 0);
    EXPECT_EQ(f->seek(2, 1), 2);
    EXPECT_EQ(f->seek(-1, 0), -1);
    f->close();
    EXPECT_FALSE(f->isOpen());
    EXPECT_EQ(f->read(buf, 1), -1);
    EXPECT_EQ(f->size(), -1);
}

}  // namespace
