#pragma once
// The program's file object over a device path (see FileSystem.h for how
// paths are mapped). Open flags combine an access and a creation mode; when
// several creation modes are given the lowest wins; with none the file must
// exist.
#include <memory>

#include "zozodi/base/CFileBase.h"
#include "zozodi/base/CPath.h"

namespace zozodi {

enum CFileFlags : int {
    file_read = 1,
    file_write = 2,
    file_hidden = 4,          // the device's hidden+system attributes; no effect here
    file_create_new = 0x10,   // fail when the file exists
    file_create_always = 0x20,  // create or truncate
    file_open_always = 0x40,  // open, creating when missing
    file_private = 0x80,      // a file created is readable by its owner only
};

class CFileWinCE : public CFileBase {
public:
    CFileWinCE() = default;
    ~CFileWinCE() override;
    CFileWinCE(const CFileWinCE&) = delete;
    CFileWinCE& operator=(const CFileWinCE&) = delete;

    // A closed file object, opened with `flags` when the path is not empty;
    // the caller checks isOpen().
    static std::unique_ptr<CFileWinCE> create(const CPath& path, int flags);
    static std::unique_ptr<CFileWinCE> create(const char* path, int flags);
    static std::unique_ptr<CFileWinCE> create(const CString& path, int flags);

    // Only when closed. Failures are logged and kept in lastError().
    bool open(const CString& path, int flags) override;
    void close() override;
    int64_t read(void* buffer, size_t count) override;
    int64_t write(const void* buffer, size_t count) override;
    int64_t seek(int64_t offset, int origin) override;
    int64_t size() override;  // 64-bit
    bool flush() override;

    bool isOpen() const { return m_open; }
    int lastError() const { return m_lastError; }

private:
    bool m_open = false;
    int m_fd = -1;
    int m_lastError = 0;
};

}  // namespace zozodi
