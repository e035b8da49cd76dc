#pragma once
// The system registry as the program's dial-up set-up expects it: two roots
// (the machine's settings and the user's), keys holding subkeys and typed
// values, names compared without regard to letter case and kept as written.
//
// On Linux nothing else reads these settings: the registry lives in memory
// and `flush` writes it to "registry.json" in the program folder (mode
// 0600), for whoever wants to see what the program set up. Results are the
// device's error numbers: 0 success, registry_not_found, registry_no_more_items,
// registry_more_data, registry_access_denied.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class Registry_root { local_machine, current_user };

enum class Registry_type : uint32_t { string = 1, binary = 3, dword = 4, multi_string = 7 };

constexpr long registry_ok = 0;
constexpr long registry_not_found = 2;
constexpr long registry_access_denied = 5;
constexpr long registry_more_data = 234;
constexpr long registry_no_more_items = 259;

// A value as the device stores it: its type and its bytes (texts as UTF-16
// little-endian units with their terminating zeros).
struct Registry_value {
    Registry_type type = Registry_type::binary;
    std::vector<uint8_t> data;

    static Registry_value text(std::u16string_view text);
    // Each string ended by a zero unit, then one more zero unit.
    static Registry_value multi_text(const std::vector<std::u16string>& texts);
    static Registry_value number(uint32_t value);
    // The UTF-16 text of a string value, up to its first zero unit.
    std::u16string as_text() const;
};

class Registry {
public:
    // `file` is the native path `flush` writes; empty: flush keeps it in memory.
    explicit Registry(std::string file = {});
    virtual ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // Paths are '\'-separated below the root ("ExtModems\HayesCompat").
    // Creates the key and every missing key above it; an existing key is fine.
    virtual long create_key(Registry_root root, std::string_view path);
    // registry_ok when the key exists.
    virtual long open_key(Registry_root root, std::string_view path) const;
    // The key with everything below it.
    virtual long delete_key(Registry_root root, std::string_view path);
    // The key must exist; an empty name is the key's default value.
    virtual long set_value(Registry_root root, std::string_view path, std::string_view name,
                           const Registry_value& value);
    virtual long query_value(Registry_root root, std::string_view path, std::string_view name,
                             Registry_value& out) const;
    virtual long delete_value(Registry_root root, std::string_view path, std::string_view name);
    // By index from 0 in the order of creation; registry_no_more_items past the end.
    virtual long enum_value(Registry_root root, std::string_view path, uint32_t index, std::string& name) const;
    virtual long enum_subkey(Registry_root root, std::string_view path, uint32_t index, std::string& name) const;
    // Writes the whole registry to the file (both roots: the file is one).
    virtual long flush(Registry_root root);

    // The registry as JSON text, as `flush` writes it.
    std::string to_json() const;
    const std::string& file() const { return file_; }

private:
    struct Key;
    Key* find(Registry_root root, std::string_view path) const;
    Key& root_key(Registry_root root) const;

    std::string file_;
    mutable std::mutex mutex_;
    std::unique_ptr<Key> local_machine_;
    std::unique_ptr<Key> current_user_;
};

// The process's registry, flushed to "registry.json" in the program folder.
Registry& registry();

}  // namespace platform
