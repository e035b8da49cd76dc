// A map image streamed to its file (pages written out and let go as they
// are finished) makes the very file of the same image held in memory,
// whatever happens to its pages after they went out: read back and
// changed, given a kept checksum, or followed by pages appended later.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "mapbuild/db_image.h"
#include "support/temp_dir.h"

namespace {

using mapbuild::Db_image;

struct Shape {
    const char* name;
    uint32_t page_size;
    uint32_t header_size;
};

// The same steps on any image; `release` stands for whatever the image
// does with finished pages.
void build(Db_image& image, const std::function<void(uint32_t, uint32_t)>& release) {
    image.page(7);
    image.write_metadata("{\"map-id\":\"stream\"}", 1);
    for (uint32_t i = 0; i < 5; ++i) {
        const uint32_t index = image.append_page();
        image.set_page_kind(index, navcore::Store2_page::tag_map_block);
        std::memset(image.page(index) + 16, int(0x40 + i), image.page_size() - 16);
    }
    release(8, 12);
    // Changed after it went out: the change is what the file holds.
    image.page(9)[100] = 0x7F;
    // A damaged page keeps the checksum it was given.
    image.set_page_kind(11, navcore::Store2_page::tag_map_block);
    navcore::store_u32le(image.page(11), 0xDEADBEEF);
    image.keep_checksum(11);
    release(8, 12);
    // A metadata text longer than a page appends its continuation pages.
    image.write_metadata("{\"map-id\":\"" + std::string(3 * image.page_size(), 'x') + "\"}", 1);
    release(1, 1);
    image.set_page_kind(2, navcore::Store2_page::tag_tree_node);
    image.page(2)[40] = 1;
}

TEST(Db_image_stream, WritesTheFileOfTheImageHeldInMemory) {
    const Shape shapes[] = {
        {"header smaller than a page", 8192, navcore::Db_header_fmt::size},
        {"small pages", 4096, navcore::Db_header_fmt::size},
        {"header of a whole page", 4096, 4096},
        {"header larger than a page", 4096, 10000},
    };
    navtest::TempDir dir;
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        Db_image held(shape.page_size, shape.header_size);
        build(held, [](uint32_t, uint32_t) {});
        const std::string expected = held.bytes();

        const std::string file = (dir.path() / "streamed.ndb").string();
        Db_image streamed(shape.page_size, shape.header_size);
        streamed.stream_to(file);
        build(streamed, [&](uint32_t first, uint32_t last) { streamed.release_pages(first, last); });
        EXPECT_TRUE(streamed.bytes() == expected) << "read back from the file";
        const std::string elsewhere = (dir.path() / "copy.ndb").string();
        streamed.write_file(elsewhere);
        EXPECT_TRUE(navtest::read_text(elsewhere) == expected) << "written to another file";
        streamed.write_file(file);
        EXPECT_TRUE(navtest::read_text(file) == expected) << "completed in place";

        const std::vector<uint8_t> block = streamed.page_copy(10);
        EXPECT_EQ(block[200], 0x42) << "a page on file, not brought back";
    }
}

TEST(Db_image_stream, RefusesAFileItCannotWrite) {
    navtest::TempDir dir;
    Db_image image(8192);
    EXPECT_THROW(image.stream_to((dir.path() / "no-such-folder" / "map.ndb").string()), mapbuild::Db_file_error);
    // Without a file, finished pages simply stay.
    image.page(3)[20] = 5;
    image.release_pages(1, 3);
    EXPECT_EQ(image.page(3)[20], 5);
}

}  // namespace
