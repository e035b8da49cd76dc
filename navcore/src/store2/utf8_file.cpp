#include "navcore/store2/utf8_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include <utf8.h>

#include "platform/paths.h"
#include "platform/regular_file.h"

namespace navcore {
namespace {

// Linux takes UTF-8 names as they are; the check that converting them for
// the system made is kept, so bad text fails the same way everywhere.
void check_utf8(const char* text) {
    std::u16string ignored;
    utf8::utf8to16(text, text + std::strlen(text), std::back_inserter(ignored));
}

}  // namespace

std::FILE* fopen_utf8(const char* path, const char* mode) {
    check_utf8(path);
    check_utf8(mode);
    // Files opened by name never wait on a FIFO or a device: the descriptor
    // comes from the regular-file open and the stream is made on it.
    const std::string m(mode);
    const bool plus = m.find('+') != std::string::npos;
    int flags = plus ? O_RDWR : O_RDONLY;
    if (m[0] == 'w') flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    if (m[0] == 'a') flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    if (m.find('x') != std::string::npos) flags |= O_EXCL;
    const int fd = platform::open_regular_file(platform::to_native_path(path), flags, 0644);
    if (fd < 0) return nullptr;
    std::string fd_mode;
    for (char c : m)
        if (c != 'x' && c != 'e') fd_mode += c;
    std::FILE* file = ::fdopen(fd, fd_mode.c_str());
    if (!file) ::close(fd);
    return file;
}

}  // namespace navcore
