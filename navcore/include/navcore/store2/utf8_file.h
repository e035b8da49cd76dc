#pragma once
// C streams opened by UTF-8 path (the crash log writer uses them).
#include <cstdio>

namespace navcore {

// `path` is a program path like every other (device form or relative to the
// program folder). Null when the file cannot be opened (errno tells why). A path or mode that
// is not valid UTF-8 raises the UTF-8 library's exceptions, as converting
// them for the system would.
std::FILE* fopen_utf8(const char* path, const char* mode);

}  // namespace navcore
