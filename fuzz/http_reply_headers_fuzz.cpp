// Arbitrary bytes as the header lines a transfer collected, and as a URL to
// log: the readers stay inside the bytes, and what they give is part of them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "zozodi/base/CString.h"
#include "zozodi/online/HttpLogText.h"
#include "zozodi/online/HttpReplyHeaders.h"

namespace {

bool inside(std::string_view part, std::string_view whole) {
    return part.empty() || (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string_view all(bytes);
    const std::string_view last = zozodi::finalResponseHeaders(all);
    const std::string_view type = zozodi::headerValue(last, "Content-Type");
    if (!inside(last, all) || !inside(type, last) || type.find_first_of("\r\n") != std::string_view::npos) std::abort();
    const zozodi::CString text = zozodi::CString::fromBytes(type);
    if (text.view().size() > type.size()) std::abort();

    const std::string logged = zozodi::urlForLog(all);
    if (logged.size() > all.size()) std::abort();
    return 0;
}
