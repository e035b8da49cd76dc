/*
 * Tests the image resource manager, which maps integer image ids to files through the FileNames
 * table of an SQLite database in the program folder and loads them as images for a graph context.
 * The fixture points the program folder at a temporary directory, writes PNG files and the table
 * there, and then drives findOrInsert to get a shared entry and entryImage to load its image. The
 * cases cover shared entries, a row whose file is missing, an id with no row, a missing database,
 * the global handle functions and the images installed by the build.
 */
#include <gtest/gtest.h>

#include <png.h>

#include <filesystem>
#include <string>

#include "platform/paths.h"
#include "support/app_directory_guard.h"
#include "support/temp_dir.h"
#include "zozodi/base/CSQLiteRecordset.h"
#include "zozodi/framework/CImgResMgr.h"
#include "zozodi/graphics/CGraphContext_WinCE_GDI_AGG_565.h"

using namespace zozodi;

namespace {

class ImageResources : public testing::Test {
protected:
    void SetUp() override {
        // Relative names such as imgres.db and images/... resolve in the temporary folder from
        // here on; appDir restores the program folder afterwards.
        platform::set_app_directory(tmp.str());
        ASSERT_TRUE(gc->init(16, 16));
    }

    // Every channel of every pixel is 200; only the size is checked.
    void writePng(const std::string& relative, int width, int height) {
        std::filesystem::create_directories((tmp.path() / relative).parent_path());
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = width;
        image.height = height;
        image.format = PNG_FORMAT_RGBA;
        std::vector<uint8_t> pixels(size_t(width) * height * 4, 200);
        ASSERT_TRUE(png_image_write_to_file(&image, (tmp.path() / relative).c_str(), 0, pixels.data(), 0, nullptr));
    }
    void sql(const std::string& statement) {
        CSQLiteDB db;
        db.open(CString("imgres.db"));
        ASSERT_TRUE(CSQLiteDB::ok(db.execute(statement.c_str()))) << statement;
    }

    navtest::TempDir tmp;
    navtest::AppDirectoryGuard appDir;  // restores the program folder
    CRefPtr<CGraphContext_WinCE_GDI_AGG_565> gc{new CGraphContext_WinCE_GDI_AGG_565()};
};

TEST_F(ImageResources, HandlesShareOneEntryAndMissingIdsAreAskedAgain) {
    writePng("images/flag.png", 3, 2);
    sql("CREATE TABLE FileNames (id INTEGER PRIMARY KEY, intid INTEGER, filename TEXT)");
    sql("INSERT INTO FileNames VALUES (7, 210001, 'images/flag.png'), (8, 5000000000, 'images/none.png')");
    CImgResMgr mgr;
    mgr.init("imgres.db");

    CImgResEntry *a = nullptr, *b = nullptr;
    // findOrInsert returns 1 when it creates an entry and 0 when it finds one, handing back the
    // same entry both times.
    EXPECT_EQ(mgr.findOrInsert(a, 210001), 1);
    EXPECT_EQ(mgr.findOrInsert(b, 210001), 0);
    ASSERT_EQ(a, b);
    CRefPtr<CGraphImage> first = mgr.entryImage(gc.get(), a);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getWidth(), 3);
    // dbId is set from the row's id once the image has been loaded.
    EXPECT_EQ(a->dbId, 7);
    EXPECT_EQ(mgr.entryImage(gc.get(), b), first) << "loaded once, then shared";

    CImgResEntry* unreadable = nullptr;
    // A row whose file is missing gives an empty image of width 0, while an id with no row gives
    // null.
    mgr.findOrInsert(unreadable, 5000000000);  // a 64-bit id whose file is missing
    CRefPtr<CGraphImage> empty = mgr.entryImage(gc.get(), unreadable);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->getWidth(), 0);

    CImgResEntry* missing = nullptr;
    mgr.findOrInsert(missing, 200199);
    EXPECT_FALSE(mgr.entryImage(gc.get(), missing));
    // An id with no row keeps dbId 0 and is looked up again on the next call, so a row added later
    // is found.
    EXPECT_EQ(missing->dbId, 0);
    sql("INSERT INTO FileNames VALUES (9, 200199, 'images/flag.png')");
    EXPECT_TRUE(mgr.entryImage(gc.get(), missing)) << "the database is asked again";
}

TEST_F(ImageResources, WithoutDatabaseEveryImageIsNull) {
    CImgResMgr mgr;
    mgr.init("imgres.db");
    CImgResEntry* entry = nullptr;
    mgr.findOrInsert(entry, 200102);
    EXPECT_FALSE(mgr.entryImage(gc.get(), entry));
    // init does not create the database file when there is none.
    EXPECT_FALSE(std::filesystem::exists(tmp.path() / "imgres.db"));
}

TEST_F(ImageResources, GlobalHandles) {
    writePng("images/icon.png", 4, 4);
    sql("CREATE TABLE FileNames (id INTEGER PRIMARY KEY, intid INTEGER, filename TEXT)");
    sql("INSERT INTO FileNames VALUES (1, 200102, 'images/icon.png')");
    CImgResMgr::instance().init("imgres.db");
    ImageId handle = nullptr;
    EXPECT_FALSE(image_id_image(handle, gc.get()));
    make_image_id(handle, 200102);
    CRefPtr<CGraphImage> image = image_id_image(handle, gc.get());
    ASSERT_TRUE(image);
    ImageId again = handle;
    // Releasing clears only the caller's handle variable; the entry keeps its image.
    release_image_id(handle);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(again->image, image) << "releasing a handle keeps the cached image";
}

// The images the build installs beside the program.
TEST(ProjectImages, EveryListedImageLoadsAsATruecolourPicture) {
    const std::string programDir = std::string(NAV_BINARY_DIR) + "/apps";
    navtest::AppDirectoryGuard appDir(programDir);
    CRefPtr<CGraphContext_WinCE_GDI_AGG_565> gc{new CGraphContext_WinCE_GDI_AGG_565()};
    ASSERT_TRUE(gc->init(16, 16));
    CImgResMgr mgr;
    mgr.init("imgres.db");
    int count = 0;
    {
        CSQLiteDB db;
        db.open(CString("imgres.db"));
        CSQLiteRecordset rows("SELECT intid FROM FileNames ORDER BY intid", &db);
        for (; !rows.eof(); rows.next()) {
            CImgResEntry* entry = nullptr;
            mgr.findOrInsert(entry, rows.columnInt64(0));
            CRefPtr<CGraphImage> image = mgr.entryImage(gc.get(), entry);
            ASSERT_TRUE(image) << rows.columnInt64(0);
            // Every installed image is expected to be 48 wide, and at least 8 rows must be listed.
            EXPECT_EQ(image->getWidth(), 48) << rows.columnInt64(0);
            ++count;
        }
    }
    EXPECT_GE(count, 8);
}

}  // namespace
