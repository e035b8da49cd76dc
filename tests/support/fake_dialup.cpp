/*
 * Implements the dial-up Backend by filling a Functions table with lambdas over the fake's maps.
 * Each lambda locks mutex_, appends a line to the journal, and reads or changes entries, configs
 * and dialParams. dial also keeps its parameters in dials_ and its handle in live_, which
 * get_connect_status checks. Tests set the public configuration before load, then read journal()
 * and dials(), and can clear both with clearJournal.
 */
#include "support/fake_dialup.h"

#include <thread>

namespace navtest {

namespace dialup = platform::dialup;

// Keeps ASCII code units and turns every other one into '?', so journal lines stay plain text.
std::string narrow(const std::u16string& text) {
    std::string out;
    for (char16_t u : text) out += u < 0x80 ? static_cast<char>(u) : '?';
    return out;
}

// A fixed-size block of one repeated byte, returned for entries whose stored configuration is
// absent or empty.
std::vector<uint8_t> FakeDialUp::factoryConfig() { return std::vector<uint8_t>(dialup::device_config_size, 0x5A); }

// Used only by lambdas that do not already hold mutex_; the others append under their own lock.
void FakeDialUp::record(const std::string& line) {
    std::lock_guard lock(mutex_);
    journal_.push_back(line);
}

// Returns a copy taken under the lock, so callers can read while dials run on other threads.
std::vector<std::string> FakeDialUp::journal() const {
    std::lock_guard lock(mutex_);
    return journal_;
}

std::vector<FakeDialUp::Dial_params> FakeDialUp::dials() const {
    std::lock_guard lock(mutex_);
    return dials_;
}

void FakeDialUp::clearJournal() {
    std::lock_guard lock(mutex_);
    journal_.clear();
    dials_.clear();
}

bool FakeDialUp::load(dialup::Functions& f) {
    // With available false the table is left untouched and loading reports failure.
    if (!available) return false;
    f.dial = [this](const Dial_params& params, dialup::Handle& handle) -> uint32_t {
        // Sleeps before taking the lock, so other calls can proceed during a slow dial.
        if (dialTime.count() > 0) std::this_thread::sleep_for(dialTime);
        std::lock_guard lock(mutex_);
        dials_.push_back(params);
        auto entry = entries.find(params.entry_name);
        // An unknown entry gives an empty device name, which normally has no dialResults entry and
        // so fails with error_port_not_available.
        const std::u16string device = entry == entries.end() ? u"" : entry->second.device_name;
        auto result = dialResults.find(device);
        const uint32_t rc = result == dialResults.end() ? dialup::error_port_not_available : result->second;
        handle = 0;
        // Handles count up from 1, leaving 0 for no handle; a first successful dial gets handle 1
        // and is journaled as "dial <device> -> 0 handle 1". A failed dial with handleOnError also
        // gets a handle, but that handle is not made live.
        if (rc == 0 || handleOnError) handle = ++next_;
        if (rc == 0) live_.insert(handle);
        journal_.push_back("dial " + narrow(device) + " -> " + std::to_string(rc) + " handle " + std::to_string(handle));
        return rc;
    };
    f.hang_up = [this](dialup::Handle handle) -> uint32_t {
        std::lock_guard lock(mutex_);
        // Hanging up an unknown or already released handle still succeeds.
        live_.erase(handle);
        journal_.push_back("hang_up " + std::to_string(handle));
        return 0;
    };
    f.get_connect_status = [this](dialup::Handle handle, dialup::Connection_status& status) -> uint32_t {
        std::lock_guard lock(mutex_);
        if (!live_.count(handle)) return 6;  // invalid handle
        status.state = connectedState;
        return 0;
    };
    f.validate_entry_name = [this](const std::u16string& name) -> uint32_t {
        // record takes the lock itself, so this lambda does not.
        record("validate_entry_name " + narrow(name));
        return 0;
    };
    f.get_entry_dev_config = [this](const std::u16string& name, uint8_t*, uint32_t& size) -> uint32_t {
        record("get_entry_dev_config " + narrow(name));
        size = 0;
        return 0;
    };
    f.get_entry_properties = [this](const std::u16string& name, Entry& entry, uint8_t* config,
                                    uint32_t* size) -> uint32_t {
        std::lock_guard lock(mutex_);
        journal_.push_back("get_entry_properties " + narrow(name));
        auto it = entries.find(name);
        if (it == entries.end()) return dialup::error_cannot_find_phonebook_entry;
        entry = it->second;
        // The configuration is copied only when both a buffer and a size are given; entry is
        // filled before any size check.
        if (config && size) {
            auto c = configs.find(name);
            const std::vector<uint8_t> bytes = c == configs.end() || c->second.empty() ? factoryConfig() : c->second;
            // A buffer that is too small gets the needed size back along with
            // error_buffer_too_small, so the caller can retry.
            if (*size < bytes.size()) {
                *size = static_cast<uint32_t>(bytes.size());
                return dialup::error_buffer_too_small;
            }
            std::copy(bytes.begin(), bytes.end(), config);
            *size = static_cast<uint32_t>(bytes.size());
        }
        return 0;
    };
    f.set_entry_properties = [this](const std::u16string& name, const Entry& entry, const uint8_t* config,
                                    uint32_t size) -> uint32_t {
        std::lock_guard lock(mutex_);
        journal_.push_back("set_entry_properties " + narrow(name) + " device " + narrow(entry.device_name) +
                           " config " + std::to_string(config ? size : 0));
        entries[name] = entry;
        // Without a config the stored config is kept, and the journal shows config 0.
        if (config) configs[name].assign(config, config + size);
        return 0;
    };
    f.enum_entries = [this](std::vector<std::u16string>& names) -> uint32_t {
        std::lock_guard lock(mutex_);
        journal_.push_back("enum_entries");
        // Appends to names without clearing it, in the map's order of entry names.
        for (const auto& [name, entry] : entries) names.push_back(name);
        return 0;
    };
    f.enum_devices = [this](std::vector<dialup::Device>& out, size_t capacity) -> uint32_t {
        std::lock_guard lock(mutex_);
        journal_.push_back("enum_devices");
        // More devices than capacity is an error and leaves out unchanged.
        if (devices.size() > capacity) return dialup::error_buffer_too_small;
        out = devices;
        return 0;
    };
    f.get_entry_dial_params = [this](Dial_params& params, bool& passwordStored) -> uint32_t {
        std::lock_guard lock(mutex_);
        // The caller's entry_name picks the stored parameters, which then replace params entirely;
        // passwordStored is true when a password is stored.
        journal_.push_back("get_entry_dial_params " + narrow(params.entry_name));
        auto it = dialParams.find(params.entry_name);
        if (it == dialParams.end()) return dialup::error_cannot_find_phonebook_entry;
        params = it->second;
        passwordStored = !params.password.empty();
        return 0;
    };
    f.set_entry_dial_params = [this](const Dial_params& params, bool) -> uint32_t {
        std::lock_guard lock(mutex_);
        journal_.push_back("set_entry_dial_params " + narrow(params.entry_name));
        dialParams[params.entry_name] = params;
        return 0;
    };
    f.delete_entry = [this](const std::u16string& name) -> uint32_t {
        std::lock_guard lock(mutex_);
        journal_.push_back("delete_entry " + narrow(name));
        // The config is dropped even when no entry existed; the result depends only on the entries
        // map.
        configs.erase(name);
        return entries.erase(name) ? 0 : dialup::error_cannot_find_phonebook_entry;
    };
    const char* names[] = {"RasDial", "RasHangUp", "RasGetConnectStatus", "RasValidateEntryName",
                           "RasGetEntryDevConfig", "RasGetEntryProperties", "RasSetEntryProperties",
                           "RasEnumEntries", "RasEnumDevices", "RasGetEntryDialParams",
                           "RasSetEntryDialParams", "RasDeleteEntry"};
    // Each name listed in missing clears its function, so callers see that function as absent;
    // names in missing that are not in this list are ignored. The lambdas capture this, so the
    // fake must outlive the loaded table.
    for (const char* name : names) {
        if (!missing.count(name)) continue;
        const std::string n = name;
        if (n == "RasDial") f.dial = nullptr;
        if (n == "RasHangUp") f.hang_up = nullptr;
        if (n == "RasGetConnectStatus") f.get_connect_status = nullptr;
        if (n == "RasValidateEntryName") f.validate_entry_name = nullptr;
        if (n == "RasGetEntryDevConfig") f.get_entry_dev_config = nullptr;
        if (n == "RasGetEntryProperties") f.get_entry_properties = nullptr;
        if (n == "RasSetEntryProperties") f.set_entry_properties = nullptr;
        if (n == "RasEnumEntries") f.enum_entries = nullptr;
        if (n == "RasEnumDevices") f.enum_devices = nullptr;
        if (n == "RasGetEntryDialParams") f.get_entry_dial_params = nullptr;
        if (n == "RasSetEntryDialParams") f.set_entry_dial_params = nullptr;
        if (n == "RasDeleteEntry") f.delete_entry = nullptr;
    }
    return true;
}

}  // namespace navtest
