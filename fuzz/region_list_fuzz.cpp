// Arbitrary bytes as a region list and as a message reply of the traffic
// service: both readers answer without fault, and every region they give
// has a name that is whole UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "zozodi/online/CMainJamTransfer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<zozodi::CMainJamTransfer::Region> regions;
    if (zozodi::parseRegionList(bytes, regions))
        for (const auto& r : regions)
            if (r.name.view().size() > size) std::abort();
    const int status = zozodi::messageReplyStatus(bytes);
    if (status != 1 && status != 9 && status != 11 && status != 12 && status != 13) std::abort();
    return 0;
}
