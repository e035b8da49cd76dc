#pragma once
// Ogg Vorbis through Tremor's vorbisfile interface, reading through the
// source's byte stream.
#include "zozodi/device/CAudioSource.h"

struct OggVorbis_File;

namespace zozodi {

class COggVorbisDecoder : public CAudioDecoder {
public:
    COggVorbisDecoder() = default;
    ~COggVorbisDecoder() override;
    COggVorbisDecoder(const COggVorbisDecoder&) = delete;
    COggVorbisDecoder& operator=(const COggVorbisDecoder&) = delete;

    // False for a null stream or data that is not Ogg Vorbis.
    bool open(CAudioByteStream* stream) override;
    bool close() override;
    // 16-bit signed little-endian interleaved samples.
    int64_t read(void* buffer, size_t bytes) override;
    int seek(int64_t sample) override;
    bool getFormat(CAudioFormat& format) override;

private:
    CAudioByteStream* m_pStream = nullptr;
    OggVorbis_File* m_pFile = nullptr;
};

}  // namespace zozodi
