// Arbitrary bytes read as packed records over chunks of varying size, and
// decoded as BOCU-1: reads may fail or raise the engine's errors, but never
// read out of bounds, hang, or produce text that is not valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include <utf8.h>

#include "navcore/errors.h"
#include "navcore/store2/bocu1.h"
#include "navcore/store2/packed_reader.h"

namespace {

class Chunked_source : public navcore::Page_source {
public:
    Chunked_source(const std::uint8_t* data, std::size_t size, std::size_t chunk) : chunk_(chunk) {
        // Each chunk gets its own copy so that reading past one is caught.
        for (std::size_t at = 0; at < size; at += chunk) chunks_.emplace_back(data + at, data + std::min(size, at + chunk));
        page_[4] = size > 0 ? data[0] : 0;
        page_[5] = size > 1 ? data[1] : 0;
    }
    bool next_chunk(const std::uint8_t*& data, std::uint32_t& size) override {
        if (next_ >= chunks_.size()) return false;
        data = chunks_[next_].data();
        size = std::uint32_t(chunks_[next_].size());
        ++next_;
        return true;
    }
    std::uint32_t chunk_offset() const override { return std::uint32_t((next_ == 0 ? 0 : next_ - 1) * chunk_); }
    const std::uint8_t* current_page() const override { return page_; }
    navcore::Page_id current_page_id() const override { return navcore::make_page_id(9, 1); }

private:
    std::vector<std::vector<std::uint8_t>> chunks_;
    std::size_t chunk_;
    std::size_t next_ = 0;
    std::uint8_t page_[8] = {};
};

void check_utf8(std::string_view text) {
    if (!utf8::is_valid(text.begin(), text.end())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        navcore::String text;
        navcore::bocu1_to_utf8(data, data + size, text);
        check_utf8(text);
    } catch (const navcore::E_bocu1_error&) {
    }
    if (size == 0) return 0;
    Chunked_source source(data + 1, size - 1, data[0] % 17 + 1);
    navcore::Packed_reader reader(&source, data[0] >= 0xF0);
    try {
        for (int op = 0;; op = (op + 1) % 6) {
            std::uint32_t u;
            std::uint64_t wide;
            std::int32_t s;
            navcore::Page_id page;
            navcore::obj_id id;
            navcore::String text;
            bool ok = false;
            switch (op) {
                case 0: ok = reader.read_string(text); check_utf8(text); break;
                case 1: ok = reader.read_varint(u); break;
                case 2: ok = reader.read_varint64(wide); break;
                case 3: ok = reader.read_svarint(s) && reader.read_item_ptr(page, u); break;
                case 4: ok = reader.read_hier_obj_id(id); break;
                case 5: ok = reader.read_path_obj_id(id) && reader.read_u24(u); break;
            }
            if (!ok) break;
        }
    } catch (const navcore::E_bocu1_error&) {
    } catch (const navcore::E_assertion_failed&) {
        // Ids that would alias another record are refused.
    }
    return 0;
}
