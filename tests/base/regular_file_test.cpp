// Files opened by name never wait: a FIFO, a device or a folder where a file
// is expected is refused at once by every way the program opens files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "navcore/engine_file.h"
#include "navcore/store2/utf8_file.h"
#include "platform/regular_file.h"
#include "support/fifo.h"
#include "support/temp_dir.h"
#include "zozodi/base/CFileWinCE.h"

namespace {

// Each entry is one kind of path and the error that every way of opening it must report.
// not_a_regular_file covers the FIFO and the device, while the folder and missing cases keep their
// errno values.
struct Name {
    const char* what;
    std::string path;
    int error;  // 0: a regular file that opens
};

class RegularFileTest : public testing::Test {
protected:
    void SetUp() override {
        // Seven bytes, the size the engine file check and the read limits below expect.
        regular = tmp.write("file.txt", "seven b");
        std::filesystem::create_directories(tmp.path() / "folder");
        // A FIFO with no writer would block a plain read-only open, which is what every open in
        // this test must avoid.
        ASSERT_TRUE(navtest::make_fifo(tmp.path() / "fifo"));
    }
    std::vector<Name> names() const {
        return {
            {"regular file", regular.string(), 0},
            {"FIFO", (tmp.path() / "fifo").string(), platform::not_a_regular_file},
            {"character device", "/dev/null", platform::not_a_regular_file},
            {"folder", (tmp.path() / "folder").string(), EISDIR},
            {"missing file", (tmp.path() / "missing").string(), ENOENT},
        };
    }
    navtest::TempDir tmp;
    std::filesystem::path regular;
};

TEST_F(RegularFileTest, EveryOpenByNameRefusesWhatIsNoRegularFileAtOnce) {
    const std::filesystem::path fifo = tmp.path() / "fifo";
    for (const Name& n : names()) {
        SCOPED_TRACE(n.what);
        // Each path's whole set of opens runs under a check that it returns without blocking on
        // the FIFO.
        EXPECT_TRUE(navtest::returns_without_waiting_on(fifo, [&] {
            int error = -1;
            const int fd = platform::open_regular_file(n.path, O_RDONLY, 0, &error);
            EXPECT_EQ(error, n.error);
            EXPECT_EQ(fd >= 0, n.error == 0);
            if (fd >= 0) {
                // A regular file reads as always, without O_NONBLOCK.
                EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
                ::close(fd);
            }
            // Opened for writing too: a FIFO with no reader would make a
            // plain open wait as well.
            if (n.error != 0 && n.error != ENOENT) {
                EXPECT_LT(platform::open_regular_file(n.path, O_WRONLY | O_CREAT, 0600, &error), 0);
            }

            std::string text = "old";
            // The limit 1 << 20 is far above seven bytes. On failure, text must be cleared rather
            // than left holding "old".
            EXPECT_EQ(platform::read_regular_file(n.path, text, 1 << 20, &error), n.error == 0);
            EXPECT_EQ(error, n.error);
            EXPECT_EQ(text, n.error == 0 ? "seven b" : "");

            std::unique_ptr<navcore::Engine_file> engine = navcore::open_engine_file(n.path, navcore::Engine_file::read_only);
            EXPECT_EQ(engine->is_open(), n.error == 0);
            EXPECT_EQ(engine->open_error(), n.error);
            // The size is 7 for the regular file and -1 when nothing is open.
            EXPECT_EQ(engine->size(), n.error == 0 ? 7 : -1);

            std::unique_ptr<zozodi::CFileWinCE> file = zozodi::CFileWinCE::create(n.path.c_str(), zozodi::file_read);
            EXPECT_EQ(file->isOpen(), n.error == 0);
            EXPECT_EQ(file->lastError(), n.error);

            std::FILE* stream = navcore::fopen_utf8(n.path.c_str(), "rb");
            EXPECT_EQ(stream != nullptr, n.error == 0);
            if (stream) std::fclose(stream);
        }));
    }
}

TEST_F(RegularFileTest, ReadingStopsAtTheLimitAndErrorsHaveTheirTexts) {
    std::string text;
    int error = 0;
    // A limit of 6 is below the seven-byte file, so the read fails with EFBIG and leaves text
    // empty. A limit of exactly 7 succeeds, so the limit is inclusive.
    EXPECT_FALSE(platform::read_regular_file(regular.string(), text, 6, &error));
    EXPECT_EQ(error, EFBIG);
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(platform::read_regular_file(regular.string(), text, 7, &error));
    EXPECT_EQ(text, "seven b");
    EXPECT_EQ(platform::file_error_text(platform::not_a_regular_file), "not a regular file");
    // Platform codes get their own text, and errno codes get the system's message.
    EXPECT_EQ(platform::file_error_text(ENOENT), "No such file or directory");
}

}  // namespace
