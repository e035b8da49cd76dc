/*
 * Declares the file-backed audio source, which owns its file and its decoder and lends the decoder
 * a byte stream that reads through that file.
 */
#pragma once
// The stream source over a file of the device's file system.
#include <memory>

#include "zozodi/base/CFileWinCE.h"
#include "zozodi/device/CAudioSource.h"

namespace zozodi {

class CFileAudioSource : public CAudioSource {
public:
    CFileAudioSource();
    ~CFileAudioSource() override;
    CFileAudioSource(const CFileAudioSource&) = delete;
    CFileAudioSource& operator=(const CFileAudioSource&) = delete;

    bool open(const CString& path) override;
    void close() override;
    bool attachDecoder(CAudioDecoder* decoder) override;
    bool getFormat(CAudioFormat& format) override;
    int64_t read(void* buffer, size_t bytes) override;
    int seek(int64_t sample) override;

private:
    // The byte stream handed to the decoder. It holds no file of its own and reads whichever file
    // the owner has open at the time.
    class FileStream : public CAudioByteStream {
    public:
        explicit FileStream(CFileAudioSource& owner) : m_Owner(owner) {}
        bool isOpen() override;
        int64_t read(void* buffer, size_t bytes) override;
        int64_t seek(int64_t offset, int origin) override;
        int close() override;
        int64_t tell() override;

    private:
        CFileAudioSource& m_Owner;
    };

    std::unique_ptr<CFileWinCE> m_pFile;
    std::unique_ptr<CAudioDecoder> m_pDecoder;
    // Declared after the two pointers, so it is built last; it only keeps a reference to its
    // owner.
    FileStream m_Stream;
};

}  // namespace zozodi
