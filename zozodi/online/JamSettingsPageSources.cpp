/*
 * Gives the traffic settings page a service and settings object installed through
 * set_jam_page_sources, falling back to the process singletons when none is installed. The record
 * lives on the heap and is never deleted, so it stays usable during static destruction. Its mutex
 * guards both fields.
 */
#include "zozodi/online/JamSettingsPageSources.h"

#include <mutex>

#include "zozodi/online/CMainJamTransfer.h"
#include "zozodi/online/JamSettings.h"

namespace zozodi {

namespace {

struct Installed {
    std::mutex lock;
    std::shared_ptr<CMainJamTransfer> service;
    JamSettings* settings = nullptr;
};

Installed& installed() {
    static Installed* sources = new Installed();
    return *sources;
}

}  // namespace

std::shared_ptr<CMainJamTransfer> jam_page_service() {
    {
        std::lock_guard lock(installed().lock);
        if (installed().service) return installed().service;
    }
    // The lock is released before the fallback, so instancePtr never runs under it.
    return CMainJamTransfer::instancePtr();
}

JamSettings& jam_page_settings() {
    {
        std::lock_guard lock(installed().lock);
        if (installed().settings) return *installed().settings;
    }
    return JamSettings::instance();
}

void set_jam_page_sources(std::shared_ptr<CMainJamTransfer> service, JamSettings* settings) {
    std::lock_guard lock(installed().lock);
    installed().service = std::move(service);
    // Passing null for either argument restores that singleton fallback.
    installed().settings = settings;
}

}  // namespace zozodi
