#include "support/fake_location_provider.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace navtest {

namespace {

const zozodi::CClassInfo* recordFor(const char* className) {
    // Kept to the process's end: providers held by the program's location
    // manager, a static object made earlier, still need their records when
    // it goes.
    static std::mutex lock;
    static auto& records = *new std::map<std::string, std::unique_ptr<zozodi::CClassInfo>>;
    std::lock_guard<std::mutex> guard(lock);
    std::unique_ptr<zozodi::CClassInfo>& record = records[className];
    if (!record) {
        // The map keeps the key's text for as long as the record lives.
        const std::string& name = records.find(className)->first;
        record = std::make_unique<zozodi::CClassInfo>(name.c_str(), nullptr, nullptr,
                                                      &zozodi::CLocationProvider::classInfo());
    }
    return record.get();
}

}  // namespace

FakeLocationProvider::FakeLocationProvider(const char* className) : m_Record(recordFor(className)) {}

FakeLocationProvider::~FakeLocationProvider() {
    if (destroyed) destroyed->store(true);
}

void* FakeLocationProvider::queryClass(const zozodi::CClassInfo* record) {
    if (record == m_Record) return this;
    return CLocationProvider::queryClass(record);
}

bool FakeLocationProvider::isConfigured() {
    ++configuredAsked;
    return configured;
}

bool FakeLocationProvider::loadDeviceSettings(const Json::Value&) {
    ++deviceSettingsAsked;
    return deviceSettings;
}

bool FakeLocationProvider::start() {
    ++starts;
    return startSucceeds;
}

void FakeLocationProvider::stop(int keepActive) {
    ++stops;
    lastStopFlag = keepActive;
}

bool FakeLocationProvider::deliver(const zozodi::CLocationFix& fix) {
    zozodi::ILocationListener* target = listener();
    if (!target) return false;
    target->onLocation(fix);
    return true;
}

}  // namespace navtest
