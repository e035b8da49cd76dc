#pragma once
// A dial-up service for tests: modems that connect or not, stored entries
// with their device configurations and dial parameters, dials that take a
// while, and a journal of every call.
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/dialup.h"

namespace navtest {

class FakeDialUp : public platform::dialup::Backend {
public:
    using Dial_params = platform::dialup::Dial_params;
    using Entry = platform::dialup::Entry;

    bool load(platform::dialup::Functions& functions) override;

    // Configuration, set before use.
    bool available = true;
    std::set<std::string> missing;                   // operation names left out ("RasDial")
    std::map<std::u16string, uint32_t> dialResults;  // by device name; absent: port not available
    bool handleOnError = false;                      // a failed dial still gives a handle
    std::chrono::milliseconds dialTime{0};
    std::vector<platform::dialup::Device> devices;
    uint32_t connectedState = platform::dialup::state_connected;

    // What the service holds.
    std::map<std::u16string, Entry> entries;
    std::map<std::u16string, std::vector<uint8_t>> configs;
    std::map<std::u16string, Dial_params> dialParams;

    std::vector<std::string> journal() const;
    std::vector<Dial_params> dials() const;
    void clearJournal();
    // The configuration a modem's entry reads back before it is changed.
    static std::vector<uint8_t> factoryConfig();

private:
    void record(const std::string& line);

    mutable std::mutex mutex_;
    std::vector<std::string> journal_;
    std::vector<Dial_params> dials_;
    std::set<platform::dialup::Handle> live_;
    platform::dialup::Handle next_ = 0;
};

// UTF-16 to UTF-8 for messages.
std::string narrow(const std::u16string& text);

}  // namespace navtest
