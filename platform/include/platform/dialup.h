#pragma once
// The dial-up service (remote access) that the GPRS connection drives: a
// phone book of entries, each naming a modem, a number and the PPP options,
// and dialling that entry. The device OS had it as a system library whose
// functions the program looks up by name; here a backend hands out the same
// twelve operations, any of which may be missing.
//
// Linux has no such service in this program: the default backend ("none")
// cannot be loaded at all, so a GPRS connection fails as on a device without
// dial-up. Tests install a recording backend. A real Linux dial-up (pppd,
// ModemManager) is not built.
//
// Results are the device's error numbers: 0 success, anything else failure.
// Texts are UTF-16, as the service stores them; the records carry the fields
// the program uses, not the device's record layouts.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform::dialup {

using Handle = uint64_t;  // 0: none

constexpr uint32_t error_buffer_too_small = 603;
constexpr uint32_t error_cannot_find_phonebook_entry = 623;
constexpr uint32_t error_port_not_available = 633;
// The connection state of a connection that is up.
constexpr uint32_t state_connected = 0x2000;
// The size of a device configuration block.
constexpr size_t device_config_size = 1024;

struct Entry {
    uint32_t options = 0;
    uint32_t network_protocols = 0;
    uint32_t framing_protocol = 0;
    std::u16string local_phone_number;
    std::u16string device_type;
    std::u16string device_name;
    bool operator==(const Entry&) const = default;
};

struct Dial_params {
    std::u16string entry_name;
    std::u16string phone_number;
    std::u16string user_name;
    std::u16string password;
    std::u16string domain;
    bool operator==(const Dial_params&) const = default;
};

struct Connection_status {
    uint32_t state = 0;
    uint32_t error = 0;
};

struct Device {
    std::u16string type;
    std::u16string name;
};

// The operations, each empty when the service lacks it. Phone books are
// always the default one.
struct Functions {
    std::function<uint32_t(const Dial_params& params, Handle& handle)> dial;
    std::function<uint32_t(Handle handle)> hang_up;
    std::function<uint32_t(Handle handle, Connection_status& status)> get_connect_status;
    std::function<uint32_t(const std::u16string& entry)> validate_entry_name;
    // The entry's device configuration into `config` of `size` bytes; `size`
    // becomes the configuration's length.
    std::function<uint32_t(const std::u16string& entry, uint8_t* config, uint32_t& size)> get_entry_dev_config;
    // The stored entry into `entry`; with `config`, its device configuration
    // too (`size` in: the buffer's bytes, out: the configuration's length).
    std::function<uint32_t(const std::u16string& entry_name, Entry& entry, uint8_t* config, uint32_t* size)>
        get_entry_properties;
    // Creates or replaces the entry; `config` (may be null) of `size` bytes.
    std::function<uint32_t(const std::u16string& entry_name, const Entry& entry, const uint8_t* config,
                           uint32_t size)>
        set_entry_properties;
    std::function<uint32_t(std::vector<std::u16string>& names)> enum_entries;
    // At most `capacity` devices; error_buffer_too_small when there are more.
    std::function<uint32_t(std::vector<Device>& devices, size_t capacity)> enum_devices;
    // `params.entry_name` names the entry; the stored parameters fill the rest.
    std::function<uint32_t(Dial_params& params, bool& password_stored)> get_entry_dial_params;
    std::function<uint32_t(const Dial_params& params, bool remove_password)> set_entry_dial_params;
    std::function<uint32_t(const std::u16string& entry)> delete_entry;
};

class Backend {
public:
    virtual ~Backend() = default;
    // False when the service is not there at all; otherwise fills `functions`
    // with the operations it has.
    virtual bool load(Functions& functions) = 0;
};

// The backend of a machine without dial-up: `load` fails.
Backend& none_backend();
// The process's backend (none_backend unless replaced).
Backend& backend();
// Null restores none_backend. The backend must outlive its use.
void set_backend(Backend* backend);

}  // namespace platform::dialup
