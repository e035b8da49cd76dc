/*
 * Sets up and dials the GPRS link through a dial-up backend and a registry, both injectable for
 * tests. LoadRas fetches the dial-up operations once; create then rebuilds the phone-book entry
 * and its dial parameters from the provider. After that, create_default writes the registry values
 * the modem driver reads and tries each modem from enumExternModems until one connects. connect,
 * disconnect and isConnected share the handle of the last dial, and every dial-up call first
 * checks that the operations were loaded.
 */
#include "zozodi/online/CRasConnection.h"

#include <cstring>

#include "platform/log.h"
#include "platform/paths.h"
#include "platform/plugin.h"
#include "zozodi/online/IProvider.h"

namespace zozodi {

namespace {

using platform::Registry_root;
namespace dialup = platform::dialup;

constexpr const char* kHayesInitKey = "ExtModems\\HayesCompat\\Init";
constexpr const char* kExtModemsKey = "ExtModems";
constexpr const char* kLocationsKey = "ControlPanel\\Dial\\Locations";
constexpr const char* kUnimodemInitKey = "Drivers\\Unimodem\\Init";
// Device records the service hands back at once.
constexpr size_t kMaxDevices = 42;
// "FriendlyName" is read into 128 bytes: 63 characters and the zero.
constexpr size_t kFriendlyNameBytes = 128;

// Reports in the log and helper output show UTF-16 names converted through CString.
std::string utf8(const std::u16string& wide) { return CString(wide.c_str()).str(); }

// One dialing location: eight strings, each ended by a zero unit, then zeros
// up to exactly 512 bytes.
platform::Registry_value locationValue(const char16_t* name) {
    // The location name and the seven fixed strings below become one multi-string value, low byte
    // of each code unit first. For "Home" the first string takes 10 bytes (4 units and the zero
    // unit), and all eight take 42 bytes. The resize to kLocationBytes then pads the rest with
    // zeros.
    const char16_t* strings[] = {name, u"G", u"G", u"G", u"495", u" ", u"7", u"0"};
    platform::Registry_value v;
    v.type = platform::Registry_type::multi_string;
    for (const char16_t* s : strings) {
        for (; *s; ++s) {
            v.data.push_back(static_cast<uint8_t>(*s & 0xFF));
            v.data.push_back(static_cast<uint8_t>(*s >> 8));
        }
        v.data.push_back(0);
        v.data.push_back(0);
    }
    v.data.resize(CRasConnection::kLocationBytes, 0);
    return v;
}

// Creates the Locations key before setting the value, so the key need not already exist. It
// flushes only when both steps succeeded, and returns false with the error logged otherwise.
bool writeLocation(platform::Registry& registry, const char* valueName, const char16_t* locationName) {
    long rc = registry.create_key(Registry_root::current_user, kLocationsKey);
    if (rc == platform::registry_ok)
        rc = registry.set_value(Registry_root::current_user, kLocationsKey, valueName, locationValue(locationName));
    if (rc != platform::registry_ok) {
        platform::log_printf("CRasConnection::create_default() cannot write location %s (%ld)", valueName, rc);
        return false;
    }
    registry.flush(Registry_root::current_user);
    return true;
}

}  // namespace

// Cuts by code units, not by characters. A 25-unit name with units 20 comes back as its first 20
// units, and shorter text is returned whole.
std::u16string wideCut(const CString& text, size_t units) {
    std::u16string wide = text.toWide();
    if (wide.size() > units) wide.resize(units);
    return wide;
}

// Only the default constructor loads the driver library. The injecting constructor keeps the Power
// it was given, so tests can supply their own switch or none.
CRasConnection::CRasConnection() : CRasConnection(dialup::backend(), platform::registry()) { loadPowerDriver(); }

CRasConnection::CRasConnection(dialup::Backend& backend, platform::Registry& registry, Power power)
    : m_Backend(backend), m_Registry(registry), m_Power(power) {}

CRasConnection::~CRasConnection() { platform::library_unload(m_pDriver); }

void CRasConnection::loadPowerDriver() {
    // Optional: most machines have no GPRS power switch to drive.
    const std::string path = platform::app_directory() + "/GPRSDrv.so";
    m_pDriver = platform::library_load(path);
    // With no library, m_Power stays as it was and connect skips the power-on call. A library
    // missing either symbol leaves that pointer null.
    if (!m_pDriver) return;
    m_Power.on = reinterpret_cast<PowerFunction>(platform::library_symbol(m_pDriver, "GPRS_PWRKEY_ON"));
    // Looked up with the other, never called: nothing here powers the modem down.
    m_Power.off = reinterpret_cast<PowerFunction>(platform::library_symbol(m_pDriver, "GPRS_PWRKEY_OFF"));
}

// The acquire load pairs with the release store below, so a thread that sees the flag also sees
// m_Ras filled in. Once loaded, later calls return at once and never reload.
bool CRasConnection::LoadRas() {
    if (m_bRasLoaded.load(std::memory_order_acquire)) return true;
    dialup::Functions fns;
    if (!m_Backend.load(fns)) return false;
    struct Named {
        const char* name;
        bool present;
        bool required;
    };
    const Named table[] = {
        {"RasDial", bool(fns.dial), true},
        {"RasHangUp", bool(fns.hang_up), true},
        {"RasGetConnectStatus", bool(fns.get_connect_status), true},
        {"RasValidateEntryName", bool(fns.validate_entry_name), true},
        {"RasGetEntryDevConfig", bool(fns.get_entry_dev_config), true},
        {"RasGetEntryProperties", bool(fns.get_entry_properties), true},
        {"RasSetEntryProperties", bool(fns.set_entry_properties), true},
        {"RasEnumEntries", bool(fns.enum_entries), false},
        {"RasEnumDevices", bool(fns.enum_devices), false},
        {"RasGetEntryDialParams", bool(fns.get_entry_dial_params), true},
        {"RasSetEntryDialParams", bool(fns.set_entry_dial_params), true},
        {"RasDeleteEntry", bool(fns.delete_entry), true},
    };
    // Every missing operation is logged before the result is decided, so one call reports all of
    // them. Only the two enumerations may be absent. On failure m_Ras is left untouched and the
    // flag stays false.
    bool ok = true;
    for (const Named& f : table) {
        if (f.present) continue;
        platform::log_printf("CRasConnection::LoadRas() pfn%s fails", f.name);
        if (f.required) ok = false;
    }
    if (!ok) return false;
    m_Ras = std::move(fns);
    m_bRasLoaded.store(true, std::memory_order_release);
    return true;
}

bool CRasConnection::detect_connection() {
    // Needs a successful LoadRas. Without the optional enumeration it quietly returns false.
    if (!m_bRasLoaded || !m_Ras.enum_entries) return false;
    std::vector<std::u16string> names;
    const uint32_t rc = m_Ras.enum_entries(names);
    if (rc != 0) {
        platform::log_printf("CRasConnection::detect_connection() : RasEnumEntries(2) return false (code = %u)", rc);
        return false;
    }
    for (const std::u16string& name : names)
        platform::log_printf("CRasConnection::detect_connection() : try entry name = %s", utf8(name).c_str());
    return false;
}

bool CRasConnection::create(const std::shared_ptr<IProvider>& provider) {
    // Loading comes first because everything below calls through m_Ras. A null provider fails only
    // after loading and logging the entries.
    if (!LoadRas()) {
        platform::log_printf("CRasConnection::LoadRas() return false");
        return false;
    }
    detect_connection();
    m_pProvider = provider;
    if (!m_pProvider) return false;

    m_DialParams = dialup::Dial_params();
    m_DialParams.entry_name = wideCut(m_pProvider->getName(), kDialEntryNameUnits);
    // The old entry is deleted by name and the result is only logged. A missing entry therefore
    // does not stop the rebuild.
    const uint32_t deleted = m_Ras.delete_entry(wideCut(m_pProvider->getName(), kEntryNameUnits));
    platform::log_printf("CRasConnection::create() : RasDeleteEntry return %u", deleted);

    m_DialParams.phone_number = wideCut(m_pProvider->getNumber(), kNumberUnits);
    m_DialParams.user_name = wideCut(m_pProvider->getUserName(), kUserNameUnits);
    m_DialParams.password = wideCut(m_pProvider->getPassword(), kPasswordUnits);
    // The domain is cleared on purpose so that no earlier value is carried into the stored
    // parameters.
    m_DialParams.domain.clear();
    const uint32_t stored = m_Ras.set_entry_dial_params(m_DialParams, false);
    platform::log_printf("CRasConnection::create() : RasSetEntryDialParams return %u", stored);
    return create_default();
}

bool CRasConnection::create_default() {
    if (!m_bRasLoaded || !m_pProvider) return false;
    // The flush runs only when the delete succeeded. A key that was already absent leaves nothing
    // to flush.
    if (m_Registry.delete_key(Registry_root::local_machine, kHayesInitKey) == platform::registry_ok)
        m_Registry.flush(Registry_root::local_machine);

    std::vector<CString> modems;
    if (!enumExternModems(modems)) {
        platform::log_printf("CRasConnection::create_default() : getModem() return false");
        return false;
    }
    // A failed location write aborts create_default before any modem is tried. A failed init value
    // below is only logged.
    if (!writeLocation(m_Registry, "1", u"Home") || !writeLocation(m_Registry, "0", u"Work")) return false;

    const std::u16string init = wideCut(m_pProvider->getInitString(), kInitUnits);
    long rc = m_Registry.create_key(Registry_root::local_machine, kUnimodemInitKey);
    if (rc != platform::registry_ok) {
        platform::log_printf("CRasConnection::create_default() failed to open init key (%ld)", rc);
    } else {
        rc = m_Registry.set_value(Registry_root::local_machine, kUnimodemInitKey, "9",
                                  platform::Registry_value::text(init));
        if (rc != platform::registry_ok)
            platform::log_printf("CRasConnection::create_default() RegSetValueEx failed (%ld)", rc);
    }

    const std::u16string entryName = wideCut(m_pProvider->getName(), kEntryNameUnits);
    dialup::Entry entry;
    std::vector<uint8_t> config(dialup::device_config_size, 0);
    uint32_t configSize = static_cast<uint32_t>(config.size());
    // If the entry cannot be read, for example after create deleted it, building starts from a
    // default entry.
    if (m_Ras.get_entry_properties(entryName, entry, config.data(), &configSize) != 0) entry = dialup::Entry();
    entry.options = kEntryOptions;
    entry.network_protocols = 4;  // IP
    entry.framing_protocol = 1;   // PPP
    entry.local_phone_number = wideCut(m_pProvider->getNumber(), kNumberUnits);

    const std::u16string initForConfig = m_pProvider->getInitString().toWide();
    for (const CString& modem : modems) {
        // Hangs up the previous modem's attempt, if there was a handle, before the entry is
        // pointed at the next modem.
        disconnect();
        entry.device_type = u"modem";
        entry.device_name = wideCut(modem, kDeviceNameUnits);
        // The entry is first saved with the new device and no configuration. It is then read back
        // so the driver's configuration for that device can be patched.
        m_Ras.set_entry_properties(entryName, entry, nullptr, 0);

        std::fill(config.begin(), config.end(), 0);
        configSize = static_cast<uint32_t>(config.size());
        m_Ras.get_entry_properties(entryName, entry, config.data(), &configSize);
        // The modem driver's configuration: byte 8 cleared, 115200 baud at
        // byte 12 (little-endian), the init string from byte 46.
        config[8] = 0;
        config[12] = 0x00;
        config[13] = 0xC2;
        config[14] = 0x01;
        // The index bound keeps both bytes of each unit inside the buffer. A 10-unit init string
        // fills bytes 46 to 65, and a longer one is cut at the buffer's end. Unlike the "9" value,
        // this copy is not limited to kInitUnits.
        for (size_t i = 0; i < initForConfig.size() && 46 + 2 * i + 1 < config.size(); ++i) {
            config[46 + 2 * i] = static_cast<uint8_t>(initForConfig[i] & 0xFF);
            config[46 + 2 * i + 1] = static_cast<uint8_t>(initForConfig[i] >> 8);
        }
        // The reported size can exceed the buffer. Clamping keeps the write from reading past
        // config.
        if (configSize > config.size()) configSize = static_cast<uint32_t>(config.size());
        m_Ras.set_entry_properties(entryName, entry, config.data(), configSize);
        if (connect()) break;
    }
    // Gives the live status of the last dial rather than connect's result. An empty modem list was
    // already rejected above.
    return isConnected();
}

bool CRasConnection::enumExternModems(std::vector<CString>& modems) {
    platform::log_printf("CRasConnection::enumExternModems()");
    // If ExtModems cannot be opened, the method returns false without listing the dial-up devices
    // either.
    long rc = m_Registry.open_key(Registry_root::local_machine, kExtModemsKey);
    if (rc != platform::registry_ok) {
        platform::log_printf("CRasConnection::enumExternModems() RegOpenKeyEx(1) return %ld", rc);
        return false;
    }
    // Walks the subkeys until enumeration fails. A subkey that cannot be opened, or a bad
    // FriendlyName, ends the walk, and the remaining modems are skipped.
    for (uint32_t index = 0;; ++index) {
        std::string subkey;
        if (m_Registry.enum_subkey(Registry_root::local_machine, kExtModemsKey, index, subkey) != platform::registry_ok)
            break;
        const std::string path = std::string(kExtModemsKey) + "\\" + subkey;
        rc = m_Registry.open_key(Registry_root::local_machine, path);
        if (rc != platform::registry_ok) {
            platform::log_printf("CRasConnection::enumExternModems() RegOpenKeyEx(2) return %ld", rc);
            break;
        }
        // For the log only: whether the modem has an init value.
        const std::string initPath = path + "\\Init";
        rc = m_Registry.open_key(Registry_root::local_machine, initPath);
        if (rc != platform::registry_ok) {
            platform::log_printf("CRasConnection::IsInitExist() RegOpenKeyEx return %ld", rc);
        } else {
            std::string first;
            rc = m_Registry.enum_value(Registry_root::local_machine, initPath, 0, first);
            platform::log_printf("CRasConnection::IsInitExist() RegEnumValue return %ld", rc);
        }
        platform::Registry_value friendly;
        rc = m_Registry.query_value(Registry_root::local_machine, path, "FriendlyName", friendly);
        // A FriendlyName over kFriendlyNameBytes counts as a failed read, so it ends the walk like
        // any other error.
        if (rc == platform::registry_ok && friendly.data.size() > kFriendlyNameBytes) rc = platform::registry_more_data;
        const std::string name = rc == platform::registry_ok ? utf8(friendly.as_text()) : std::string();
        platform::log_printf("CRasConnection::enumExternModems() RegQueryValueEx return %ld, DevName = %s", rc,
                             name.c_str());
        if (rc != platform::registry_ok) break;
        platform::log_printf("CRasConnection::enumExternModems() modem name = %s", name.c_str());
        // The "cnslink-modem" subkey is compared ignoring case and is logged but never offered.
        // Every other registry modem is appended, even with an empty name.
        if (!platform::equal_ignoring_case(subkey, "cnslink-modem")) modems.push_back(CString::fromBytes(name));
    }
    if (m_bRasLoaded && m_Ras.enum_devices) {
        std::vector<dialup::Device> devices;
        const uint32_t err = m_Ras.enum_devices(devices, kMaxDevices);
        if (err != 0) {
            platform::log_printf("CRasConnection::enumExternModems() RasEnumDevices() failed (%u)", err);
        } else {
            platform::log_printf("CRasConnection::enumExternModems() received %d RAS devices", int(devices.size()));
            for (const dialup::Device& d : devices) {
                platform::log_printf("CRasConnection::enumExternModems() RAS device type = %s, name = %s",
                                     utf8(d.type).c_str(), utf8(d.name).c_str());
                // Devices from the dial-up service are appended after the registry modems, so the
                // registry's are tried first. The same modem may appear twice.
                modems.push_back(CString(d.name.c_str()));
            }
        }
    }
    platform::log_printf("CRasConnection::enumExternModems() modems count = %d", int(modems.size()));
    // Entries already in the vector before the call also count toward true.
    return !modems.empty();
}

bool CRasConnection::connect() {
    if (!m_bRasLoaded || !m_pProvider) return false;
    // The power key is pressed on every connect when the driver supplied it. Its result is only
    // logged.
    if (m_Power.on) platform::log_printf("GPRS::on() : r = %d", m_Power.on());
    m_hConnection = 0;
    m_DialParams = dialup::Dial_params();
    m_DialParams.entry_name = wideCut(m_pProvider->getName(), kDialEntryNameUnits);
    bool passwordStored = false;
    // Reads the stored parameters for the entry; a failure is logged and dialing goes on. The
    // number, user and password are then always replaced with the provider's.
    const uint32_t got = m_Ras.get_entry_dial_params(m_DialParams, passwordStored);
    if (got != 0) platform::log_printf("CRasConnection::connect() : RasGetEntryDialParams failed (%u)", got);
    m_DialParams.phone_number = wideCut(m_pProvider->getNumber(), kNumberUnits);
    m_DialParams.user_name = wideCut(m_pProvider->getUserName(), kUserNameUnits);
    m_DialParams.password = wideCut(m_pProvider->getPassword(), kPasswordUnits);
    dialup::Handle handle = 0;
    const uint32_t rc = m_Ras.dial(m_DialParams, handle);
    // The handle is stored even when dialing fails. After the hang-up below, m_hConnection still
    // holds it for isConnected and disconnect.
    m_hConnection = handle;
    // Success needs both a zero result and a nonzero handle.
    if (rc == 0 && handle != 0) return true;
    platform::log_printf("CRasConnection::connect() : RasDial return %u", rc);
    if (handle != 0) m_Ras.hang_up(handle);
    return false;
}

bool CRasConnection::disconnect() {
    const dialup::Handle handle = m_hConnection;
    // Returns true whenever a handle exists, even if nothing was hung up because the operations
    // are not loaded. Repeated calls hang up the same handle again.
    if (handle == 0) return false;
    if (m_bRasLoaded) m_Ras.hang_up(handle);
    // The handle stays until the next dial replaces it.
    return true;
}

bool CRasConnection::isConnected() {
    const dialup::Handle handle = m_hConnection;
    if (handle == 0 || !m_bRasLoaded) return false;
    dialup::Connection_status status;
    // Counts as connected only when the status query succeeds and reports the connected state.
    return m_Ras.get_connect_status(handle, status) == 0 && status.state == dialup::state_connected;
}

}  // namespace zozodi
