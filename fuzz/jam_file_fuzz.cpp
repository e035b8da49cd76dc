// Arbitrary bytes as a jam reply: through both decoders and into a private
// jam-table holder, and as a decoded jam file straight into the holder. The
// decoders never give more than the cap, and the holder always holds a
// table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "navcore/store2/jam_table.h"
#include "zozodi/online/JamFileDecoders.h"
#include "zozodi/online/JamTableUpdate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    std::vector<uint8_t> out;
    if (zozodi::unpackLzma(reply, out) && out.size() > zozodi::kJamFileMaxBytes) std::abort();
    if (zozodi::unpackGzip(reply, out) && out.size() > zozodi::kJamFileMaxBytes) std::abort();

    navcore::Jam_table_ref holder;
    zozodi::JamUpdateState state;
    const int status = zozodi::applyJamReply(state, holder, reply);
    if (status != 0 && status != 4 && status != 9) std::abort();
    const int direct = zozodi::apply_jams(state, holder, data, size);
    if (direct != 0 && direct != 4 && direct != 9) std::abort();
    if (!holder.get()) std::abort();
    if (direct == 0 && holder.get()->size() > size / 10 + 1) std::abort();
    return 0;
}
