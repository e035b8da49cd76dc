// Arbitrary bytes as "default.props": the reader either fills the record or
// throws an engine or standard exception; it never ends the process, reads
// outside the text or allocates without bound.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "navcore/render/props_reader.h"
#include "platform/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        platform::Log_options options;
        options.enabled = false;
        platform::configure_log(options);
        return true;
    }();
    (void)quiet;
    // Each input's nodes and values go with its own arena.
    navcore::Props_arena arena(navcore::Props_arena::Objects::destroyed);
    navcore::Props_arena_scope scope(arena);
    {
        navcore::Product_props props;
        try {
            navcore::read_json_properties_text(std::string_view(reinterpret_cast<const char*>(data), size), props);
        } catch (const std::exception&) {
            // Conversion failures, syntax errors and image data that does not
            // fit are all reported this way.
        }
    }
    return 0;
}
