#include "platform/plugin.h"

#include <dlfcn.h>

#include <mutex>

namespace platform {

namespace {

// dlerror() keeps one message per thread, but the message must be read right
// after the failing call; the lock keeps load, look-up and message together
// for callers on several threads.
std::mutex g_loader_lock;

void take_error(std::string* error) {
    const char* text = dlerror();
    if (error) *error = text ? text : "unknown loader error";
}

}  // namespace

Library library_load(const std::string& native_path, std::string* error) {
    std::lock_guard<std::mutex> lock(g_loader_lock);
    dlerror();
    void* library = dlopen(native_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) take_error(error);
    return library;
}

void* library_symbol(Library library, const char* name, std::string* error) {
    if (!library || !name) {
        if (error) *error = "no library or no name";
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(g_loader_lock);
    dlerror();
    void* symbol = dlsym(library, name);
    if (!symbol) take_error(error);
    return symbol;
}

void library_unload(Library library) {
    if (library) dlclose(library);
}

}  // namespace platform
