#include "zozodi/online/HttpLogText.h"

#include <algorithm>

namespace zozodi {

std::string urlForLog(std::string_view url) {
    // The authority starts after "scheme://" (or at the start of a URL
    // without a scheme) and ends at the path, query or fragment.
    const size_t scheme = url.find("://");
    const bool hasScheme = scheme != std::string_view::npos && scheme < url.find_first_of("/?#");
    const size_t begin = hasScheme ? scheme + 3 : 0;
    const size_t end = std::min(url.find_first_of("/?#", begin), url.size());
    const size_t at = url.substr(begin, end - begin).rfind('@');
    if (at == std::string_view::npos) return std::string(url);
    std::string shown(url.substr(0, begin));
    shown += url.substr(begin + at + 1);
    return shown;
}

}  // namespace zozodi
