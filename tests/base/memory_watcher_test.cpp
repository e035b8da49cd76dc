/*
 * Tests Memory_usage_watcher: its budget formula, setting the Cache_manager budget from a
 * free-memory source injected as a function, its background thread, and parsing MemAvailable from
 * meminfo text. The global free_memory is what the injected source returns, set before each check.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "navcore/cache_manager.h"
#include "navcore/env.h"
#include "navcore/memory_usage_watcher.h"
#include "platform/system_info.h"

namespace {

using navcore::Cache_manager;
using navcore::Memory_usage_watcher;

constexpr uint64_t MiB = 0x100000;

TEST(MemoryWatcher, BudgetKeepsTheReserveFreeAboveAFloor) {
    struct Case {
        uint64_t allocated, available, reserve, budget;
    } cases[] = {
        {0, 100 * MiB, 2 * MiB, 98 * MiB},
        {5 * MiB, MiB, 2 * MiB, 4 * MiB},
        {0, MiB, 2 * MiB, MiB},             // less free than the reserve
        {0, 3 * MiB, 2 * MiB, MiB},         // exactly the floor
        {0, 3 * MiB + 1, 2 * MiB, MiB + 1},
        {0, 0, 0, MiB},
    };
    // Budget is allocated plus available minus reserve, never below 1 MiB; e.g. 5 + 1 - 2 gives 4
    // MiB, and 0 + 1 - 2 falls to the 1 MiB floor.
    for (const Case& c : cases)
        EXPECT_EQ(Memory_usage_watcher::budget_for(c.allocated, c.available, c.reserve), c.budget)
            << c.allocated << " " << c.available << " " << c.reserve;
}

std::optional<uint64_t> free_memory;
std::optional<uint64_t> injected_source() { return free_memory; }

TEST(MemoryWatcher, SetsTheBudgetFromTheMemorySource) {
    Cache_manager& manager = Cache_manager::instance();
    Memory_usage_watcher watcher(manager, &injected_source);
    // The manager is a shared singleton, so its budget starts at 0 here and is reset to 0
    // afterwards.
    manager.set_budget(0);
    // Read once; the 64 MiB case builds its expected budget from this figure.
    uint64_t allocated = manager.currently_allocated();

    struct Case {
        std::optional<uint64_t> free;
        uint64_t budget;
    } cases[] = {
        {std::nullopt, 0},                  // no figure: left alone
        {uint64_t{3} << 30, 0},             // plenty: left alone
        {64 * MiB, allocated + 62 * MiB},   // less the environment's cache reserve
        {MiB, MiB},
    };
    // Order matters: the cases that leave the budget alone expect 0, so they come before any case
    // that sets it.
    for (const Case& c : cases) {
        free_memory = c.free;
        watcher.check_once();
        EXPECT_EQ(manager.budget(), c.budget);
    }
    manager.set_budget(0);
}

TEST(MemoryWatcher, ThreadChecksAtOnceAndStops) {
    Cache_manager& manager = Cache_manager::instance();
    free_memory = std::nullopt;
    Memory_usage_watcher watcher(manager, &injected_source);
    watcher.start();
    // Polls for up to five seconds for the thread's first check, which comes without waiting a
    // period.
    for (int i = 0; i < 500 && watcher.checks() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(watcher.checks(), 1u);
    watcher.stop();  // wakes the thread from its wait
    unsigned checks = watcher.checks();
    watcher.check_once();
    // The counter also counts direct calls after the thread has stopped.
    EXPECT_EQ(watcher.checks(), checks + 1);
}

TEST(SystemInfo, MemAvailableFromMeminfo) {
    struct Case {
        const char* text;
        std::optional<uint64_t> bytes;
    } cases[] = {
        {"MemTotal:       16314480 kB\nMemFree:  1 kB\nMemAvailable:   12000000 kB\n", uint64_t{12000000} * 1024},
        {"MemAvailable: 0 kB", uint64_t{0}},
        {"MemFree:  1 kB\n", std::nullopt},
        {"MemAvailable: lots kB\n", std::nullopt},
        {"MemAvailable: 12 MB\n", std::nullopt},
        {"MemAvailable: 99999999999999999999 kB\n", std::nullopt},
    };
    // The kB figure is multiplied by 1024; a missing field, a non-numeric value, another unit, or
    // a number too big for 64 bits gives no value.
    for (const Case& c : cases) EXPECT_EQ(platform::parse_meminfo_available(c.text), c.bytes) << c.text;
    EXPECT_TRUE(platform::available_physical_memory().has_value());
}

}  // namespace
