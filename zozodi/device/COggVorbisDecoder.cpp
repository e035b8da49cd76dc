/*
 * Decodes Ogg Vorbis with Tremor's vorbisfile, feeding it through four callbacks that cast the
 * data pointer back to the source's CAudioByteStream. open builds the OggVorbis_File over the
 * stream, and read, seek and getFormat work on it until close clears it. Once there is no file,
 * each of these returns failure.
 */
#include "zozodi/device/COggVorbisDecoder.h"

#include <tremor/ivorbisfile.h>

#include <climits>
#include <new>

namespace zozodi {

namespace {

size_t read_cb(void* out, size_t size, size_t count, void* source) {
    auto* stream = static_cast<CAudioByteStream*>(source);
    if (!stream || !stream->isOpen() || size == 0) return 0;
    // vorbisfile asks for count items of size bytes, and the bytes read are given back as whole
    // items: size 1 with 4096 bytes read gives 4096. Errors and end of data give 0.
    int64_t n = stream->read(out, size * count);
    return n > 0 ? static_cast<size_t>(n) / size : 0;
}

int seek_cb(void* source, ogg_int64_t offset, int origin) {
    auto* stream = static_cast<CAudioByteStream*>(source);
    if (!stream || !stream->isOpen()) return -1;
    // The stream's new position is dropped because vorbisfile only wants 0 or -1.
    return stream->seek(offset, origin) < 0 ? -1 : 0;
}

int close_cb(void* source) {
    // The source owns the stream and closes it itself.
    (void)source;
    return 0;
}

long tell_cb(void* source) {
    auto* stream = static_cast<CAudioByteStream*>(source);
    if (!stream || !stream->isOpen()) return -1;
    return static_cast<long>(stream->tell());
}

}  // namespace

COggVorbisDecoder::~COggVorbisDecoder() { close(); }

bool COggVorbisDecoder::open(CAudioByteStream* stream) {
    if (!stream) return false;
    close();
    m_pFile = new (std::nothrow) OggVorbis_File();
    if (!m_pFile) return false;
    m_pStream = stream;
    ov_callbacks callbacks{read_cb, seek_cb, close_cb, tell_cb};
    // No initial bytes are passed, so vorbisfile reads the headers through the callbacks at once,
    // and the stream must already be open.
    if (ov_open_callbacks(stream, m_pFile, nullptr, 0, callbacks) != 0) {
        // A failed open leaves nothing for ov_clear to free.
        delete m_pFile;
        m_pFile = nullptr;
        m_pStream = nullptr;
        return false;
    }
    return true;
}

bool COggVorbisDecoder::close() {
    if (m_pFile) {
        ov_clear(m_pFile);
        delete m_pFile;
        m_pFile = nullptr;
    }
    m_pStream = nullptr;
    return true;
}

int64_t COggVorbisDecoder::read(void* buffer, size_t bytes) {
    if (!m_pFile) return -1;
    // ov_read takes an int length, so larger requests are cut to INT_MAX bytes.
    int length = static_cast<int>(bytes > INT_MAX ? INT_MAX : bytes);
    // A hole in the data (a lost page) is skipped: decoding goes on. A run
    // of them far beyond any real damage ends the stream instead.
    for (int holes = 0; holes < 1024; ++holes) {
        int link = 0;
        long n = ov_read(m_pFile, static_cast<char*>(buffer), length, &link);
        if (n == OV_HOLE) continue;
        // A return of 0 marks the end of the stream and is passed on as 0; any other error becomes
        // -1.
        return n < 0 ? -1 : n;
    }
    return -1;
}

int COggVorbisDecoder::seek(int64_t sample) {
    if (!m_pFile) return -1;
    // The target is a count of PCM samples per channel, as ov_pcm_seek takes it.
    return ov_pcm_seek(m_pFile, sample) == 0 ? 0 : -1;
}

bool COggVorbisDecoder::getFormat(CAudioFormat& format) {
    if (!m_pFile) return false;
    vorbis_info* info = ov_info(m_pFile, -1);
    if (!info) return false;
    format = CAudioFormat();
    format.codecVersion = info->version;
    format.channels = info->channels;
    format.sampleRate = static_cast<int>(info->rate);
    // Tremor's ov_read only produces 16-bit samples.
    format.bitsPerSample = 16;
    // The nominal bitrate is in bits per second, so 128000 gives 128.
    format.bitRateKbps = static_cast<int>(info->bitrate_nominal / 1000);
    ogg_int64_t total = ov_time_total(m_pFile, -1);  // milliseconds in Tremor
    format.durationMs = total > 0 ? static_cast<int>(total) : 0;
    return true;
}

}  // namespace zozodi
