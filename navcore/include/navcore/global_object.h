#pragma once
// Global objects that the program makes before main and tears down at exit,
// and the journal that keeps their order.
//
// A global object is a function-local static of its owner (safe to use from
// static initialisers of other files), made before main by a static
// initialiser of the owner's file, and destroyed at exit in the reverse
// order of its making, as the language destroys statics. Declared as
//
//     static navcore::Global_object<T> object("name", constructor arguments...);
//
// it also enters the journal when it is made and when it goes, and its
// storage is poisoned for AddressSanitizer once it has gone, so that a use
// after its teardown (from a later destructor or a thread still running at
// exit) is reported rather than reading a dead object. An object kept on
// purpose to the very end (never destroyed) enters the journal with
// journal_kept_global_object.
//
// The journal is read by a checker (tools/class-census --globals): it names
// every object with a value that says what it was made with (see
// global_object_value below), in the order of making, then each teardown.
#include <cstddef>
#include <new>
#include <string>
#include <utility>

namespace navcore {

// What a journal line says about an object; empty when its type says nothing.
using Global_object_value = std::string (*)(const void* object);

// Journal entries; the index of the entry is what global_object_gone takes.
int journal_global_object(const char* name, const void* object, Global_object_value value);
void journal_kept_global_object(const char* name, const void* object, Global_object_value value);
void journal_global_object_gone(int index);

// From now on the journal is written to fd, one line each: the objects made
// so far first ("made NAME = VALUE" or "kept NAME = VALUE", values as they
// are now), then every later making and each teardown ("gone NAME") as it
// happens. For checkers; the program itself never sets it.
void write_global_objects_to(int fd);

// Poisons [begin, begin + size) for AddressSanitizer (nothing without it).
void poison_dead_global(const void* begin, size_t size);

namespace global_object_detail {
template <class T>
std::string value_of(const void* object) {
    if constexpr (requires(const T& t) { global_object_value(t); })
        return global_object_value(*static_cast<const T*>(object));
    else
        return std::string();
}
}  // namespace global_object_detail

template <class T>
class Global_object {
public:
    template <class... Args>
    explicit Global_object(const char* name, Args&&... args) {
        ::new (static_cast<void*>(storage_)) T(std::forward<Args>(args)...);
        index_ = journal_global_object(name, storage_, &global_object_detail::value_of<T>);
    }
    ~Global_object() {
        get().~T();
        journal_global_object_gone(index_);
        poison_dead_global(storage_, sizeof(storage_));
    }
    Global_object(const Global_object&) = delete;
    Global_object& operator=(const Global_object&) = delete;

    T& get() { return *std::launder(reinterpret_cast<T*>(storage_)); }
    const T& get() const { return *std::launder(reinterpret_cast<const T*>(storage_)); }
    T& operator*() { return get(); }
    T* operator->() { return &get(); }

private:
    alignas(alignof(T) > 8 ? alignof(T) : 8) unsigned char storage_[(sizeof(T) + 7) / 8 * 8];
    int index_ = -1;
};

// Journals a global object that is never destroyed (it may still be used by
// threads or queues at the very end) and returns it.
template <class T>
T* kept_global_object(const char* name, T* object) {
    journal_kept_global_object(name, object, &global_object_detail::value_of<T>);
    return object;
}

}  // namespace navcore
