// Arbitrary bytes as the cell-provider file: reading it never fails hard,
// and every provider record built from it is whole (the init string always
// wraps its access point, no member is left unset).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/log.h"
#include "zozodi/online/CCellProvider.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        platform::set_log_observer([](std::string_view) {});
        return true;
    }();
    (void)quiet;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    zozodi::CellProviderFile file([&]() -> std::optional<std::string> { return bytes; });
    const Json::Value* content = file.content();
    std::vector<zozodi::CString> keys = zozodi::providerNames(content);
    keys.push_back(zozodi::CString("absent"));
    for (const zozodi::CString& key : keys) {
        zozodi::CCellProvider provider(content, key);
        const std::string init = provider.getInitString().str();
        if (init.rfind("AT+CGDCONT=1,\"IP\",\"", 0) != 0 || init.size() < 24 ||
            init.compare(init.size() - 5, 5, "\"<cr>") != 0)
            std::abort();
        if (!content && (provider.getName() != key || provider.getNumber() != "*99***1#")) std::abort();
    }
    return 0;
}
