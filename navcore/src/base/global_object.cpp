/*
 * Keeps a fixed journal of up to 512 global objects, recording when each is made, kept or gone. It
 * writes these as text lines to a file descriptor once one is set. Entries live in
 * constant-initialised arrays under a spin lock, so journaling works during static initialisation
 * and destruction. write_global_objects_to sets the descriptor and replays the entries so far.
 * Value callbacks run outside the lock. poison_dead_global marks a dead object's memory for
 * AddressSanitizer when built with it.
 */
#include "navcore/global_object.h"

#include <unistd.h>

#include <atomic>

#if defined(__SANITIZE_ADDRESS__)
#define NAV_GLOBAL_OBJECT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NAV_GLOBAL_OBJECT_ASAN 1
#endif
#endif
#ifdef NAV_GLOBAL_OBJECT_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace navcore {
namespace {

// Plain data, constant-initialised and never destroyed: the journal is there
// before the first global object is made and after the last one has gone.
struct Entry {
    const char* name;
    const void* object;
    Global_object_value value;
    bool kept;
    bool gone;
};
constexpr int max_entries = 512;
constinit Entry entries[max_entries] = {};
constinit int entry_count = 0;
constinit int journal_fd = -1;
// A spin flag rather than a mutex, so the lock needs no construction.
constinit std::atomic_flag journal_lock = ATOMIC_FLAG_INIT;

class Lock {
public:
    Lock() {
        while (journal_lock.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~Lock() { journal_lock.clear(std::memory_order_release); }
};

// Loops over partial writes, and stops silently on an error or a zero-byte write.
void write_all(const std::string& text) {
    const char* at = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(journal_fd, at, left);
        if (n <= 0) return;
        at += n;
        left -= static_cast<size_t>(n);
    }
}

// Outside the lock: a value may make other global objects. An object that
// has gone is not read again.
std::string made_line(const Entry& entry) {
    // Example: a kept object "x" whose value callback returns "3" gives "kept x = 3". An object
    // already gone gives "made x" followed by "gone x", without calling its callback.
    std::string line = entry.kept ? "kept " : "made ";
    line += entry.name;
    if (entry.gone) return line + "\ngone " + entry.name + "\n";
    const std::string value = entry.value ? entry.value(entry.object) : std::string();
    if (!value.empty()) line += " = " + value;
    return line + "\n";
}

}  // namespace

namespace {

// Returns the slot index, or -1 once all 512 slots are used. Slots are never reused, so
// entries[index] can be read after the lock is released.
int add_entry(const char* name, const void* object, Global_object_value value, bool kept) {
    int index = -1;
    int fd = -1;
    {
        Lock lock;
        if (entry_count < max_entries) {
            index = entry_count++;
            entries[index] = Entry{name, object, value, kept, false};
        }
        // The descriptor is copied under the lock and used after it.
        fd = journal_fd;
    }
    if (fd >= 0 && index >= 0) write_all(made_line(entries[index]));
    return index;
}

}  // namespace

int journal_global_object(const char* name, const void* object, Global_object_value value) {
    return add_entry(name, object, value, false);
}

void journal_kept_global_object(const char* name, const void* object, Global_object_value value) {
    add_entry(name, object, value, true);
}

void journal_global_object_gone(int index) {
    // Indices of -1 from a full journal, or out of range, are ignored.
    if (index < 0 || index >= max_entries) return;
    const char* name = nullptr;
    {
        Lock lock;
        entries[index].gone = true;
        name = entries[index].name;
    }
    if (journal_fd >= 0) write_all(std::string("gone ") + name + "\n");
}

void write_global_objects_to(int fd) {
    int count = 0;
    {
        Lock lock;
        count = entry_count;
    }
    // The descriptor is set before the replay, so entries added after count was read are written
    // by add_entry itself.
    journal_fd = fd;
    for (int i = 0; i < count; ++i) write_all(made_line(entries[i]));
}

void poison_dead_global(const void* begin, size_t size) {
#ifdef NAV_GLOBAL_OBJECT_ASAN
    __asan_poison_memory_region(begin, size);
#else
    (void)begin;
    (void)size;
#endif
}

}  // namespace navcore

#undef NAV_GLOBAL_OBJECT_ASAN
