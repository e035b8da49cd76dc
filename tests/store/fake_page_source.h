/*
 * Fake_page_source serves in-memory chunks one at a time through next_chunk and reports the
 * running byte offset of the current chunk. Each chunk carries its own page id and descriptor, and
 * current_page returns an 8-byte header built for that chunk, with the descriptor as a
 * little-endian word at offset 4. split builds a source by cutting one buffer at chosen positions,
 * so tests can put chunk boundaries anywhere, e.g. mid-record. fetches counts successful fetches.
 */
#pragma once
// A Page_source over chunks held in memory, each presented as the data of
// its own page, for testing readers without a pager.
#include <cstdint>
#include <vector>

#include "navcore/store2/page_source.h"

namespace navtest {

class Fake_page_source : public navcore::Page_source {
public:
    struct Chunk {
        std::vector<std::uint8_t> bytes;
        navcore::Page_id page = navcore::make_page_id(1, 1);
        std::uint32_t descriptor = 0;  // the page's header word at offset 4
    };

    explicit Fake_page_source(std::vector<Chunk> chunks) : chunks_(std::move(chunks)) {
        for (const Chunk& c : chunks_) {
            std::vector<std::uint8_t> header(8, 0);
            // Stored little-endian byte by byte, e.g. 0x53 gives header bytes 4 to 7 as 53 00 00
            // 00; bytes 0 to 3 stay zero.
            for (int i = 0; i < 4; ++i) header[4 + i] = std::uint8_t(c.descriptor >> (8 * i));
            headers_.push_back(header);
        }
    }

    // `bytes` cut before each of the given positions, all on one page.
    static Fake_page_source split(const std::vector<std::uint8_t>& bytes, std::vector<std::size_t> cuts,
                                  navcore::Page_id page = navcore::make_page_id(1, 1),
                                  std::uint32_t descriptor = 0) {
        std::vector<Chunk> chunks;
        std::size_t from = 0;
        // Appending the buffer's end makes the last chunk run to it; with no cuts the whole buffer
        // is one chunk, and equal cuts give an empty chunk.
        cuts.push_back(bytes.size());
        for (std::size_t cut : cuts) {
            chunks.push_back({{bytes.begin() + from, bytes.begin() + cut}, page, descriptor});
            from = cut;
        }
        return Fake_page_source(std::move(chunks));
    }

    bool next_chunk(const std::uint8_t*& data, std::uint32_t& size) override {
        // The first call takes chunk 0; each later call advances by one.
        std::size_t next = fetched_ ? current_ + 1 : 0;
        // Past the last chunk it returns false and changes nothing, so the accessors still
        // describe the last chunk.
        if (next >= chunks_.size()) return false;
        // The offset grows by the size of the chunk being left, e.g. chunks of 3 and 5 bytes
        // report offsets 0 and then 3.
        if (fetched_) offset_ += std::uint32_t(chunks_[current_].bytes.size());
        current_ = next;
        fetched_ = true;
        data = chunks_[current_].bytes.data();
        size = std::uint32_t(chunks_[current_].bytes.size());
        ++fetches_;
        return true;
    }
    std::uint32_t chunk_offset() const override { return offset_; }
    const std::uint8_t* current_page() const override { return headers_[current_].data(); }
    navcore::Page_id current_page_id() const override { return chunks_[current_].page; }

    int fetches() const { return fetches_; }

private:
    std::vector<Chunk> chunks_;
    std::vector<std::vector<std::uint8_t>> headers_;
    std::size_t current_ = 0;
    bool fetched_ = false;
    std::uint32_t offset_ = 0;
    int fetches_ = 0;
};

}  // namespace navtest
