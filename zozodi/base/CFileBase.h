#pragma once
// The abstract file interface. Results: bytes read or written, the new
// position, the size, or -1 on failure.
#include <cstddef>
#include <cstdint>

#include "zozodi/base/CString.h"

namespace zozodi {

class CFileBase {
public:
    virtual ~CFileBase() = default;
    virtual bool open(const CString& path, int flags) = 0;
    virtual void close() = 0;
    virtual int64_t read(void* buffer, size_t count) = 0;
    virtual int64_t write(const void* buffer, size_t count) = 0;
    // origin: 0 from the start, 1 from the current position, other from the end.
    virtual int64_t seek(int64_t offset, int origin) = 0;
    virtual int64_t size() = 0;
    virtual bool flush() { return false; }
};

}  // namespace zozodi
