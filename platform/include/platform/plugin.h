#pragma once
// Plug-in libraries: shared objects loaded by native path with
// dlopen(RTLD_NOW | RTLD_LOCAL), so that a library with unresolved symbols
// fails at once and none of its symbols leak into later libraries.
#include <string>

namespace platform {

using Library = void*;

// Null when the file is not a loadable library; `error` (when given) gets
// the loader's message.
Library library_load(const std::string& native_path, std::string* error = nullptr);
// The address of an exported symbol, or null (with the loader's message).
void* library_symbol(Library library, const char* name, std::string* error = nullptr);
// Null is ignored.
void library_unload(Library library);

}  // namespace platform
