#pragma once
// Stream sources of the audio player: a source gives its decoder a byte
// stream and hands out the decoded 16-bit PCM.
#include <cstddef>
#include <cstdint>

#include "zozodi/base/CString.h"
#include "zozodi/device/CAudioTypes.h"

namespace zozodi {

// The bytes of an encoded file, as a decoder reads them. Results: bytes or
// the new position, -1 on failure.
class CAudioByteStream {
public:
    virtual ~CAudioByteStream() = default;
    virtual bool isOpen() = 0;
    virtual int64_t read(void* buffer, size_t bytes) = 0;
    // origin: 0 from the start, 1 from the current position, 2 from the end.
    virtual int64_t seek(int64_t offset, int origin) = 0;
    virtual int close() = 0;
    virtual int64_t tell() = 0;
};

class CAudioDecoder {
public:
    virtual ~CAudioDecoder() = default;
    virtual bool open(CAudioByteStream* stream) = 0;
    virtual bool close() = 0;
    // Decoded bytes (0 at the end of the stream), or -1.
    virtual int64_t read(void* buffer, size_t bytes) = 0;
    virtual int64_t write(const void*, size_t) { return -1; }
    // To a sample position; -1 on failure.
    virtual int seek(int64_t sample) = 0;
    virtual bool getFormat(CAudioFormat& format) = 0;
};

class CAudioSource {
public:
    virtual ~CAudioSource() = default;
    virtual bool open(const CString& path) = 0;
    virtual void close() = 0;
    // Takes ownership of the decoder and opens it on the source's bytes;
    // the decoder's result.
    virtual bool attachDecoder(CAudioDecoder* decoder) = 0;
    virtual bool getFormat(CAudioFormat& format) = 0;
    virtual int64_t read(void* buffer, size_t bytes) = 0;
    virtual int seek(int64_t sample) = 0;
};

// The source for a URL: "file:///" followed by a device path. "http://" and
// "res:///" are recognised but have no source; anything else neither. Null
// when there is no source or the file cannot be opened; a source whose file
// is not Ogg Vorbis is returned, and reading its format fails.
CAudioSource* create_audio_source(const CString& url);
// Closes and deletes; null is fine.
void release_audio_source(CAudioSource* source);

}  // namespace zozodi
