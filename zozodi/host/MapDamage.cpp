/*
 * Turns damage reports from any thread into one refusal. The first report sets the refusing flag,
 * stores its failure under the lock, and posts a closure to the main thread. That closure closes
 * the damaged maps, clears the flag and changes to the map-opening root, whose screen takes the
 * stored failure once. Reports that arrive before the closure runs return at once.
 */
#include "zozodi/host/MapDamage.h"

#include <atomic>
#include <mutex>
#include <optional>

#include "navcore/errors.h"
#include "platform/log.h"
#include "zozodi/base/CrashReport.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CClassInfo.h"
#include "zozodi/framework/MainThreadCall.h"
#include "zozodi/host/CMapDataset.h"
#include "zozodi/host/MapOpenStates.h"

namespace zozodi {
namespace {

// Set from the first report until the main thread has closed the maps:
// the threads that keep reading them meanwhile report the same damage.
std::atomic<bool> g_refusing{false};

std::mutex& failureLock() {
    static std::mutex lock;
    return lock;
}
std::optional<MapFailure>& pendingFailure() {
    static std::optional<MapFailure> failure;
    return failure;
}

void onDamagedMap(const navcore::E_store_db_error& error) { refuse_damaged_map(error); }

}  // namespace

void install_damaged_map_handling() { set_damaged_map_handler(&onDamagedMap); }

bool refuse_damaged_map(const navcore::E_store_db_error& error) {
    platform::log_printf("refuse_damaged_map(): %s", error.what());
    // exchange returns the old value, so only the report that flips it from false goes on; the
    // later ones return true as if they had been taken up.
    if (g_refusing.exchange(true)) return true;
    MapFailure failure;
    failure.path = CString(error.db_path().c_str());
    damaged_map_texts(error, failure.caption, failure.text);
    {
        std::lock_guard<std::mutex> guard(failureLock());
        pendingFailure() = failure;
    }
    const bool posted = post_to_main_thread([] {
        CMapDataset::instance().closeDamaged();
        g_refusing = false;
        postChangeRoot(findClass("zozodi.map_open.root"), nullptr);
    });
    // With no main thread to run the closure, nothing would clear the flag or take the failure, so
    // both are undone and the next report tries again.
    if (!posted) {
        std::lock_guard<std::mutex> guard(failureLock());
        pendingFailure().reset();
        g_refusing = false;
    }
    return posted;
}

bool take_map_failure(MapFailure& out) {
    std::lock_guard<std::mutex> guard(failureLock());
    if (!pendingFailure()) return false;
    out = *pendingFailure();
    pendingFailure().reset();
    return true;
}

}  // namespace zozodi
