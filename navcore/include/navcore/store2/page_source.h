#pragma once
// Page_source: where a Packed_reader takes its bytes, chunk by chunk. The
// sources of the map object records pin the pages of a record's chain
// through the pager one after another and present their data areas; the
// page they hold pinned is unpinned by their destructor.
#include <cstdint>

#include "navcore/store2/page_id.h"

namespace navcore {

class Page_source {
public:
    virtual ~Page_source() = default;

    // The next chunk of the stream; false when there is none. The bytes stay
    // valid until the next call or the source's destruction.
    virtual bool next_chunk(const std::uint8_t*& data, std::uint32_t& size) = 0;

    // Position in the whole stream of the first byte of the current chunk.
    virtual std::uint32_t chunk_offset() const = 0;

    // The pinned page that holds the current chunk (its first byte is the
    // page header) and its id.
    virtual const std::uint8_t* current_page() const = 0;
    virtual Page_id current_page_id() const = 0;

protected:
    Page_source() = default;
    Page_source(const Page_source&) = default;
    Page_source& operator=(const Page_source&) = default;
};

}  // namespace navcore
