#pragma once
// A map database built in memory, page by page, and written out byte for
// byte as the engine reads it (docs/map-format.md). The header, page
// descriptors and checksums go through the engine's own format code, so the
// writer cannot drift from the reader on those; the tests pin both to the
// literal offsets of the format.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "navcore/store2/db_format.h"

namespace mapbuild {

// The file of a streamed image cannot be written (or read back).
struct Db_file_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Db_image {
public:
    // page_size must be a power of two of at least 4,096 for the engine to
    // open the file; the writer accepts others so that tests can build bad
    // files.
    explicit Db_image(uint32_t page_size, uint32_t header_size = navcore::Db_header_fmt::size);
    ~Db_image();
    Db_image(Db_image&&) noexcept;
    Db_image& operator=(Db_image&&) noexcept;
    // A copy is held in memory, whatever the original streams.
    Db_image(const Db_image& other);
    Db_image& operator=(const Db_image& other);

    // The fixed header; header_size and page_size follow the constructor.
    navcore::Db_header_fmt& header() { return header_; }
    uint32_t page_size() const { return page_size_; }
    uint32_t page_count() const { return static_cast<uint32_t>(pages_.size()); }

    // Adds zero pages up to `index` (tag 0, filling their slot) and returns
    // the page; indexes start at 1.
    uint8_t* page(uint32_t index);
    // A new zero page at the end; returns its index.
    uint32_t append_page();

    // Sets a page's descriptor. With a non-zero tag the checksum is filled
    // in by bytes(); size_exponent -1 means the largest page that fits the
    // slot (the whole slot for power-of-two page sizes).
    void set_page_kind(uint32_t index, uint32_t tag, int size_exponent = -1, uint32_t kind_bits = 0);
    // Leaves the stored checksum as it is (for damaged-page tests).
    void keep_checksum(uint32_t index);

    // Writes `text` as a metadata chain starting at page `first` (and sets
    // the header's first metadata page): continuation pages are appended
    // at the end of the file. Returns the indexes of the chain's pages.
    std::vector<uint32_t> write_metadata(const std::string& text, uint32_t first = 1);

    // The whole file. When the header is smaller than a page the end is
    // padded so that file size / page size - 1 is the page count.
    std::string bytes() const;
    // Streams the file page by page, without a copy of the whole.
    void write_file(const std::string& path) const;
    void write_to(const std::function<void(const void* data, size_t size)>& sink) const;

    // Makes `path` (created or emptied) the image's file: pages handed to
    // release_pages() are written there and leave memory, so that a large
    // map is never held whole. write_file() of the same path then adds the
    // header and the pages still held. Throws std::runtime_error when the
    // file cannot be written.
    void stream_to(const std::string& path);
    // Pages first..last are finished: with a file they go to it now (page()
    // reads one back when it is asked for again); without, nothing happens.
    void release_pages(uint32_t first, uint32_t last);
    // A page's bytes as they stand, without bringing a released page back
    // (one on file has its checksum filled in).
    std::vector<uint8_t> page_copy(uint32_t index) const;

private:
    struct Page {
        std::vector<uint8_t> data;  // empty while the page is on file only
        bool keep_checksum = false;
        bool on_file = false;
    };
    struct File;

    // The page as written: its checksum filled in unless it is kept.
    void finish_page(const Page& page, std::vector<uint8_t>& out) const;
    std::vector<uint8_t> header_bytes() const;
    uint64_t offset_of(uint32_t index) const;

    uint32_t page_size_;
    navcore::Db_header_fmt header_;
    std::vector<Page> pages_;  // pages_[0] is page 1
    std::unique_ptr<File> file_;
};

// The usual layout of a database that holds only metadata: page 1 starts
// the metadata chain, pages 2 to 7 (tree roots, dataset page, packed
// metadata) are zero pages of tag 0 until their builders fill them.
Db_image make_metadata_db(const std::string& metadata_json, uint32_t page_size = 8192);

}  // namespace mapbuild
