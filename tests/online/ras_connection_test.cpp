// The GPRS dial-up connection over a recording dial-up service and a
// registry of the test's own: the registry and phone-book set-up, the modem
// loop, the limits of the texts handed over, and what it does without
// dial-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/fake_dialup.h"
#include "support/log_capture.h"
#include "zozodi/online/CCellProvider.h"
#include "zozodi/online/CRasConnection.h"

namespace {

using namespace zozodi;
using platform::Registry;
using platform::Registry_root;
using platform::Registry_value;

// A provider whose init string and number are fixed while the name, user and password come from
// the test, so one test can feed over-long texts to the service's length limits.
class FixedProvider : public IProvider {
public:
    FixedProvider(std::string name, std::string user = "user", std::string password = "pass")
        : name_(std::move(name)), user_(std::move(user)), password_(std::move(password)) {}
    CString getName() const override { return CString::fromBytes(name_); }
    CString getInitString() const override { return CString("AT+CGDCONT=1,\"IP\",\"apn\"<cr>"); }
    CString getNumber() const override { return CString("*99#"); }
    CString getUserName() const override { return CString::fromBytes(user_); }
    CString getPassword() const override { return CString::fromBytes(password_); }

private:
    std::string name_, user_, password_;
};

// A registry whose writes below one key fail.
class FailingRegistry : public Registry {
public:
    // failing holds the one key path whose writes are refused; writes to every other path go
    // through to the real store.
    explicit FailingRegistry(std::string failing) : failing_(std::move(failing)) {}
    long set_value(Registry_root root, std::string_view path, std::string_view name,
                   const Registry_value& value) override {
        // The path is compared character for character, so it must be spelled exactly as the code
        // under test passes it, although the Registry itself matches keys regardless of case (see
        // the flush test).
        if (path == failing_) return platform::registry_access_denied;
        return Registry::set_value(root, path, name, value);
    }

private:
    std::string failing_;
};

// Registers one external modem under local-machine ExtModems\<subkey>. An empty friendly name
// creates the key with no FriendlyName value, and the modem walk treats such a key as the end of
// the list.
void addModem(Registry& registry, const std::string& subkey, const std::u16string& friendly) {
    const std::string path = "ExtModems\\" + subkey;
    registry.create_key(Registry_root::local_machine, path);
    if (!friendly.empty())
        registry.set_value(Registry_root::local_machine, path, "FriendlyName", Registry_value::text(friendly));
}

// Splits a multi-string value. The data is read as little-endian UTF-16, each NUL ends a string,
// and an empty string (a double NUL) ends the list. A trailing odd byte and any text after the
// last NUL are dropped. Example: the bytes 57 00 00 00 00 00 give {u"W"}.
std::vector<std::u16string> multiStrings(const Registry_value& v) {
    std::vector<std::u16string> out;
    std::u16string cur;
    for (size_t i = 0; i + 1 < v.data.size(); i += 2) {
        // Low byte first: the bytes 0x41, 0x00 make the unit 0x0041.
        const char16_t u = static_cast<char16_t>(v.data[i] | (v.data[i + 1] << 8));
        if (u == 0) {
            if (cur.empty()) break;
            out.push_back(cur);
            cur.clear();
        } else {
            cur += u;
        }
    }
    return out;
}

// Returns the index of the first journal line that starts with prefix (rfind from position 0 only
// matches there), or journal.size() when none does. So ASSERT_LT against the size checks presence,
// and a missing entry compares as later than any entry that was found.
size_t indexOf(const std::vector<std::string>& journal, const std::string& prefix) {
    for (size_t i = 0; i < journal.size(); ++i)
        if (journal[i].rfind(prefix, 0) == 0) return i;
    return journal.size();
}

class RasConnectionTest : public testing::Test {
protected:
    // The recording dial-up service: each test sets its dial results, devices and missing
    // operations, then reads back the journal of calls, the phone-book entries and the device
    // configurations.
    navtest::FakeDialUp dialup;
};

TEST_F(RasConnectionTest, SecondOfTwoModemsConnectsAndTheRegistryAndEntryAreSetUp) {
    Registry registry;
    // The Init key under the first modem is created only so the test can see create() delete it.
    registry.create_key(Registry_root::local_machine, "ExtModems\\HayesCompat\\Init");
    addModem(registry, "HayesCompat", u"Modem A");
    addModem(registry, "GsmModem", u"Modem B");
    // Only Modem B gets a success result, so Modem A's dial fails; handleOnError makes that failed
    // dial still hand out a handle.
    dialup.dialResults[u"Modem B"] = 0;
    dialup.handleOnError = true;
    CRasConnection ras(dialup, registry);

    EXPECT_TRUE(ras.create(std::make_shared<FixedProvider>("Provider")));
    EXPECT_TRUE(ras.isConnected());

    const auto journal = dialup.journal();
    // Modem A's failed dial left a handle that is hung up before B is tried.
    const size_t hangUp = indexOf(journal, "hang_up 1");
    // Entries are matched by prefix. The order checks prove that A was dialled and its handle hung
    // up, and only then was the entry pointed at Modem B and dialled with result 0.
    const size_t secondModem = indexOf(journal, "set_entry_properties Provider device Modem B");
    ASSERT_LT(hangUp, journal.size());
    EXPECT_LT(hangUp, secondModem);
    EXPECT_LT(indexOf(journal, "dial Modem A"), hangUp);
    EXPECT_LT(secondModem, indexOf(journal, "dial Modem B -> 0"));

    // The registry afterwards.
    EXPECT_NE(registry.open_key(Registry_root::local_machine, "ExtModems\\HayesCompat\\Init"), platform::registry_ok);
    // create() writes two dialing locations under current-user value names "0" and "1". Each is a
    // 512-byte multi-string whose first string is the location name and whose other seven strings
    // are the same for both.
    const char16_t* locationNames[] = {u"Work", u"Home"};
    for (int i = 0; i < 2; ++i) {
        Registry_value location;
        ASSERT_EQ(registry.query_value(Registry_root::current_user, "ControlPanel\\Dial\\Locations",
                                       std::to_string(i), location),
                  platform::registry_ok);
        EXPECT_EQ(location.type, platform::Registry_type::multi_string);
        EXPECT_EQ(location.data.size(), 512u);
        EXPECT_EQ(multiStrings(location),
                  (std::vector<std::u16string>{locationNames[i], u"G", u"G", u"G", u"495", u" ", u"7", u"0"}));
    }
    // The provider's init string is stored as plain text under the value "9" of
    // Drivers\Unimodem\Init.
    Registry_value init;
    ASSERT_EQ(registry.query_value(Registry_root::local_machine, "Drivers\\Unimodem\\Init", "9", init),
              platform::registry_ok);
    EXPECT_EQ(init.type, platform::Registry_type::string);
    EXPECT_EQ(init.as_text(), u"AT+CGDCONT=1,\"IP\",\"apn\"<cr>");

    // The phone-book entry and its device configuration.
    const auto& entry = dialup.entries.at(u"Provider");
    EXPECT_EQ(entry.options, 0x780220u);
    EXPECT_EQ(entry.network_protocols, 4u);
    EXPECT_EQ(entry.framing_protocol, 1u);
    EXPECT_EQ(entry.local_phone_number, u"*99#");
    EXPECT_EQ(entry.device_type, u"modem");
    EXPECT_EQ(entry.device_name, u"Modem B");
    // The device configuration is a 1024-byte block. The provider's init string is copied into it
    // as UTF-16 from byte 46, low byte first.
    const auto& config = dialup.configs.at(u"Provider");
    ASSERT_EQ(config.size(), 1024u);
    EXPECT_EQ(config[8], 0);
    EXPECT_EQ(config[12], 0x00);
    EXPECT_EQ(config[13], 0xC2);
    EXPECT_EQ(config[14], 0x01);
    const std::u16string initText = u"AT+CGDCONT=1,\"IP\",\"apn\"<cr>";
    for (size_t i = 0; i < initText.size(); ++i) {
        EXPECT_EQ(config[46 + 2 * i], initText[i] & 0xFF) << i;
        EXPECT_EQ(config[47 + 2 * i], initText[i] >> 8) << i;
    }
    // Bytes the code leaves alone read 0x5A here. Finding that value right after the last
    // character shows the text is copied without a NUL; config[9] is another untouched byte.
    EXPECT_EQ(config[46 + 2 * initText.size()], 0x5A) << "no terminator is written";
    EXPECT_EQ(config[9], 0x5A);
}

TEST_F(RasConnectionTest, TextsAreCutToTheServicesLimits) {
    Registry registry;
    addModem(registry, "m", u"Modem");
    dialup.dialResults[u"Modem"] = 0;
    CRasConnection ras(dialup, registry);
    // A 300-character name exceeds both limits below, while a user and password of 25 exceed only
    // the 20-unit dial limit.
    const std::string longName(300, 'n');
    const std::string user(25, 'u'), password(25, 'p');
    // The dial names the entry by its first 20 units, the entry functions by
    // 259: a name that long dials an entry that does not exist.
    EXPECT_FALSE(ras.create(std::make_shared<FixedProvider>(longName, user, password)));

    // The last dial shows all three texts cut to 20 units. The stored dial parameters are keyed by
    // the cut name and have an empty domain.
    const auto dials = dialup.dials();
    ASSERT_FALSE(dials.empty());
    EXPECT_EQ(dials.back().entry_name, std::u16string(20, u'n'));
    EXPECT_EQ(dials.back().user_name, std::u16string(20, u'u'));
    EXPECT_EQ(dials.back().password, std::u16string(20, u'p'));
    const auto& stored = dialup.dialParams.at(std::u16string(20, u'n'));
    EXPECT_EQ(stored.user_name, std::u16string(20, u'u'));
    EXPECT_EQ(stored.password, std::u16string(20, u'p'));
    EXPECT_TRUE(stored.domain.empty());
    // The entry functions get up to 259 units.
    EXPECT_EQ(dialup.entries.count(std::u16string(259, u'n')), 1u);
}

TEST_F(RasConnectionTest, RegistryFailures) {
    const auto provider = std::make_shared<FixedProvider>("Provider");
    dialup.dialResults[u"Modem"] = 0;
    {
        // Only the writes of the dialing locations are refused, and create() fails.
        FailingRegistry registry("ControlPanel\\Dial\\Locations");
        addModem(registry, "m", u"Modem");
        CRasConnection ras(dialup, registry);
        EXPECT_FALSE(ras.create(provider)) << "a location that cannot be written";
    }
    {
        navtest::LogCapture log;
        // Only the init value write is refused; create() logs it and still connects.
        FailingRegistry registry("Drivers\\Unimodem\\Init");
        addModem(registry, "m", u"Modem");
        CRasConnection ras(dialup, registry);
        EXPECT_TRUE(ras.create(provider)) << "the init value is only logged";
        EXPECT_TRUE(log.contains("CRasConnection::create_default() RegSetValueEx failed"));
    }
    {
        navtest::LogCapture log;
        Registry registry;
        // No external modem is registered. The Init key was still deleted and no location was
        // written, so create() deletes that key before looking for a modem, and looks for a modem
        // before writing the locations.
        registry.create_key(Registry_root::local_machine, "ExtModems\\HayesCompat\\Init");
        CRasConnection ras(dialup, registry);
        EXPECT_FALSE(ras.create(provider)) << "no modem";
        EXPECT_TRUE(log.contains("CRasConnection::create_default() : getModem() return false"));
        // It failed after its first registry change.
        EXPECT_NE(registry.open_key(Registry_root::local_machine, "ExtModems\\HayesCompat\\Init"),
                  platform::registry_ok);
        EXPECT_NE(registry.open_key(Registry_root::current_user, "ControlPanel\\Dial\\Locations"),
                  platform::registry_ok);
    }
}

TEST_F(RasConnectionTest, LoadRasNeedsEveryOperationButTheTwoEnumerations) {
    Registry registry;
    {
        navtest::LogCapture log;
        // Without the dial operation LoadRas() fails, and create(), connect() and isConnected()
        // each report failure.
        dialup.missing = {"RasDial"};
        CRasConnection ras(dialup, registry);
        EXPECT_FALSE(ras.LoadRas());
        EXPECT_TRUE(log.contains("CRasConnection::LoadRas() pfnRasDial fails"));
        EXPECT_FALSE(ras.create(std::make_shared<FixedProvider>("P")));
        EXPECT_TRUE(log.contains("CRasConnection::LoadRas() return false"));
        EXPECT_FALSE(ras.connect());
        EXPECT_FALSE(ras.isConnected());
    }
    {
        navtest::LogCapture log;
        // The two enumerations are optional: with both missing, LoadRas() still succeeds and only
        // logs.
        dialup.missing = {"RasEnumEntries", "RasEnumDevices"};
        CRasConnection ras(dialup, registry);
        EXPECT_TRUE(ras.LoadRas());
        EXPECT_TRUE(log.contains("CRasConnection::LoadRas() pfnRasEnumDevices fails"));
    }
    // LoadRas() only looks the operations up, so neither block made any call to the service.
    EXPECT_TRUE(dialup.journal().empty());
}

TEST_F(RasConnectionTest, DialHangUpAndStatus) {
    Registry registry;
    addModem(registry, "m", u"Modem");
    CRasConnection ras(dialup, registry);
    // Before any dial nothing is called.
    EXPECT_FALSE(ras.disconnect());
    EXPECT_FALSE(ras.isConnected());
    EXPECT_TRUE(dialup.journal().empty());

    // A failed dial that still produced a handle hangs it up.
    dialup.handleOnError = true;
    EXPECT_FALSE(ras.create(std::make_shared<FixedProvider>("P")));
    auto journal = dialup.journal();
    // A modem without a dial result gets 633 from the fake. With handleOnError the failed dial
    // still yields handle 1, and the very next journal entry is its hang-up.
    const size_t dial = indexOf(journal, "dial Modem -> 633 handle 1");
    ASSERT_LT(dial, journal.size());
    EXPECT_EQ(journal[dial + 1], "hang_up 1");
    // The modem still has no success result, so this dial fails too.
    EXPECT_FALSE(ras.connect());

    // Connected only in the connected state.
    dialup.dialResults[u"Modem"] = 0;
    ASSERT_TRUE(ras.connect());
    EXPECT_TRUE(ras.isConnected());
    // isConnected() asks the service for the state; any state other than state_connected, such as
    // 0x1000, counts as not connected.
    dialup.connectedState = 0x1000;
    EXPECT_FALSE(ras.isConnected());
    dialup.connectedState = platform::dialup::state_connected;
    dialup.clearJournal();
    // Only the handle of the last, successful dial is hung up, and isConnected() is false
    // afterwards.
    EXPECT_TRUE(ras.disconnect());
    EXPECT_EQ(dialup.journal(), (std::vector<std::string>{"hang_up 3"}));
    EXPECT_FALSE(ras.isConnected());
}

TEST_F(RasConnectionTest, ExternalModemsFromTheRegistryThenDialUpDevices) {
    // Dial-up devices are listed after the registry modems, whatever their device type.
    dialup.devices = {{u"modem", u"Dev 1"}, {u"direct", u"Dev 2"}};
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::u16string>> subkeys;  // empty name: no FriendlyName
        bool extModemsKey;
        std::vector<std::string> modems;
        bool asksDevices;
    };
    // Each case gives the subkeys in creation order, whether the ExtModems key exists, the
    // expected names, and whether enum_devices is called once.
    const Case cases[] = {
        {"index order", {{"b", u"Second"}, {"a", u"First"}}, true, {"Second", "First", "Dev 1", "Dev 2"}, true},
        {"cnslink skipped in any case",
         {{"CnsLink-Modem", u"Cable"}, {"x", u"Real"}},
         true,
         {"Real", "Dev 1", "Dev 2"},
         true},
        {"walk ends at a subkey without a name",
         {{"a", u"One"}, {"b", u""}, {"c", u"Three"}},
         true,
         {"One", "Dev 1", "Dev 2"},
         true},
        {"a name over 63 characters ends the walk", {{"a", std::u16string(64, u'x')}, {"b", u"B"}}, true,
         {"Dev 1", "Dev 2"}, true},
        {"no ExtModems key", {}, false, {}, false},
    };
    // Subkeys are read by index in creation order, not sorted: "b", created first, comes first.
    for (const Case& c : cases) {
        Registry registry;
        if (c.extModemsKey) registry.create_key(Registry_root::local_machine, "ExtModems");
        for (const auto& [key, name] : c.subkeys) addModem(registry, key, name);
        dialup.clearJournal();
        CRasConnection ras(dialup, registry);
        ASSERT_TRUE(ras.LoadRas());
        std::vector<CString> modems;
        // enumExternModems() returns true only when it found at least one name. Without an
        // ExtModems key it returns before asking the dial-up service for devices.
        EXPECT_EQ(ras.enumExternModems(modems), !c.modems.empty()) << c.what;
        std::vector<std::string> names;
        for (const CString& m : modems) names.push_back(m.str());
        EXPECT_EQ(names, c.modems) << c.what;
        const auto journal = dialup.journal();
        EXPECT_EQ(std::count(journal.begin(), journal.end(), "enum_devices"), c.asksDevices ? 1 : 0) << c.what;
    }
}

TEST_F(RasConnectionTest, LinuxDefaultHasNoDialUp) {
    Registry registry;
    addModem(registry, "m", u"Modem");
    // none_backend offers no dial-up, so every operation reports failure.
    CRasConnection ras(platform::dialup::none_backend(), registry);
    EXPECT_FALSE(ras.LoadRas());
    EXPECT_FALSE(ras.create(std::make_shared<FixedProvider>("P")));
    EXPECT_FALSE(ras.connect());
    EXPECT_FALSE(ras.disconnect());
    EXPECT_FALSE(ras.isConnected());
}

TEST(Registry, FlushWritesThePrivateFile) {
    const std::string dir = testing::TempDir() + "/registry_flush";
    std::filesystem::create_directories(dir);
    const std::string file = dir + "/registry.json";
    // The registry is backed by this file. Keys and value names match regardless of case, as the
    // mixed spellings below show.
    Registry registry(file);
    registry.create_key(Registry_root::current_user, "A\\B");
    registry.set_value(Registry_root::current_user, "a\\b", "v", Registry_value::number(7));
    Registry_value v;
    EXPECT_EQ(registry.query_value(Registry_root::current_user, "A\\B", "V", v), platform::registry_ok);
    // number() stores a 32-bit little-endian value: 7 becomes 07 00 00 00.
    EXPECT_EQ(v.data, (std::vector<uint8_t>{7, 0, 0, 0}));
    ASSERT_EQ(registry.flush(Registry_root::current_user), platform::registry_ok);
    // flush() leaves the file readable and writable by its owner only.
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // Deleting A removes its subkey B as well.
    EXPECT_EQ(registry.delete_key(Registry_root::current_user, "A"), platform::registry_ok);
    EXPECT_NE(registry.open_key(Registry_root::current_user, "A\\B"), platform::registry_ok);
    std::filesystem::remove_all(dir);
}

}  // namespace
