#pragma once
// The file object through which the engine reads and writes its files (map
// databases). Results follow the system's file calls: counts or -1. A file
// that failed to open still exists as an object and reports size -1, so
// callers check one thing.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace navcore {

class Engine_file {
public:
    enum Mode { read_only = 1, write_only = 2, read_write = 3 };

    virtual ~Engine_file() = default;
    virtual bool is_open() const = 0;
    virtual int64_t size() = 0;                              // -1 when not open
    virtual int64_t seek(uint64_t offset) = 0;               // from the start; new position or -1
    virtual int64_t read(void* buffer, size_t count) = 0;    // bytes read or -1
    virtual int64_t write(const void* buffer, size_t count) = 0;
    virtual void close() = 0;
    // Why the file did not open: the system's error number, 0 when unknown
    // (or when it opened).
    virtual int open_error() const { return 0; }
};

// Opens an existing file, shared for reading. The path is a device path
// (UTF-8, '\\' or '/' separators), turned into a Linux path by the platform.
std::unique_ptr<Engine_file> open_engine_file(const std::string& path, Engine_file::Mode mode);

// How components that open files get them; tests put fakes behind it.
using Engine_file_factory = std::function<std::unique_ptr<Engine_file>(const std::string& path, Engine_file::Mode)>;

}  // namespace navcore
