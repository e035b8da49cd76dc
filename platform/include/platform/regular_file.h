#pragma once
// Opening files by name without ever waiting on them.
//
// The program reads maps, settings, replays, jam files and texts whose names
// come from users, settings and remote clients. A plain open() of a FIFO
// waits for a writer, and one of a device may wait for the device: a thread
// holding a lock that others need would stall them all, and the start or the
// exit would hang. Every file the program opens by name is therefore opened
// here, with O_NONBLOCK, and examined with fstat before anything is read:
// anything but a regular file is refused at once. A regular file then reads
// as always (O_NONBLOCK is taken off again).
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace platform {

// The error of a name that is no regular file (a FIFO, a socket, a device);
// a folder gives EISDIR.
constexpr int not_a_regular_file = 19;  // ENODEV

// open(2) flags (O_RDONLY, O_RDWR | O_CREAT, ...) on a Linux path; the
// descriptor (close-on-exec) or -1 with the reason in *error (errno values,
// EISDIR or not_a_regular_file as above). Never waits for another process.
int open_regular_file(const std::string& native_path, int flags, mode_t mode = 0644, int* error = nullptr);

// The whole content of a regular file at a Linux path, at most `limit`
// bytes (a longer file is refused with EFBIG, having read no more than
// `limit` + 1 bytes of it). False with the reason in *error.
bool read_regular_file(const std::string& native_path, std::string& out, size_t limit = size_t(1) << 30,
                       int* error = nullptr);

// The error of a symbolic link whose target does not exist.
constexpr int dangling_link = 67;  // ENOLINK

// The absolute path a Linux path stands for, with every symbolic link, "."
// and ".." resolved. A name that does not exist yet resolves through its
// folder, so that a new file can be made there. The resolution keeps no
// state per link on the stack (SQLite's own recurses once per link with a
// 4 KiB buffer: a link to itself took about a megabyte of stack). False
// with the reason in *error: ELOOP for a loop of links (or too many of
// them), dangling_link for a link to nothing, the system's reason when the
// folder cannot be resolved.
bool resolve_file_path(const std::string& native_path, std::string& resolved, int* error = nullptr);

// The reason of an open failure as a sentence part: "not a regular file" for
// not_a_regular_file, "a symbolic link to nothing" for dangling_link, the
// system's text otherwise.
std::string file_error_text(int error);

}  // namespace platform
