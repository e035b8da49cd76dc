// Arbitrary bytes as the track service's XML-RPC replies: both readers stay
// inside the bytes, and a log-in they accept is always usable in a cookie.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "zozodi/online/XmlRpc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    zozodi::CString name, id, user, password;
    if (zozodi::readAuthReply(body, name, id)) {
        if (!zozodi::isCookieToken(name.view()) || !zozodi::isCookieValue(id.view()) || id.empty()) std::abort();
        if (id.view().find_first_of(";\r\n") != std::string_view::npos) std::abort();
    }
    const int account = zozodi::readAccountReply(body, user, password);
    if (account != 0 && account != 7) std::abort();
    return 0;
}
