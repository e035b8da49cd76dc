/*
 * Serves audio from files on the device: create_audio_source turns a file URL into a path, opens
 * it as a CFileAudioSource and attaches an Ogg Vorbis decoder. The decoder pulls its bytes through
 * the source's FileStream, which forwards each call to the source's open file, so getFormat, read
 * and seek all go to the decoder. The file must be open before a decoder is attached. Closing
 * drops the decoder before the file.
 */
#include "zozodi/device/CFileAudioSource.h"

#include <cstring>

#include "zozodi/device/COggVorbisDecoder.h"

namespace zozodi {

// Each stream call checks the owner's file first, so after close or a failed open, reads and seeks
// return -1 and no null file is touched.
bool CFileAudioSource::FileStream::isOpen() { return m_Owner.m_pFile && m_Owner.m_pFile->isOpen(); }

int64_t CFileAudioSource::FileStream::read(void* buffer, size_t bytes) {
    return isOpen() ? m_Owner.m_pFile->read(buffer, bytes) : -1;
}

int64_t CFileAudioSource::FileStream::seek(int64_t offset, int origin) {
    return isOpen() ? m_Owner.m_pFile->seek(offset, origin) : -1;
}

int CFileAudioSource::FileStream::close() {
    if (!m_Owner.m_pFile) return -1;
    m_Owner.m_pFile->close();
    return 0;
}

// A zero move from the current position (origin 1), so the position is whatever the file's seek
// returns.
int64_t CFileAudioSource::FileStream::tell() { return seek(0, 1); }

CFileAudioSource::CFileAudioSource() : m_Stream(*this) {}

CFileAudioSource::~CFileAudioSource() { close(); }

bool CFileAudioSource::open(const CString& path) {
    // Any earlier decoder and file go first, so a reopened source has no decoder until one is
    // attached again.
    close();
    m_pFile = CFileWinCE::create(path, file_read);
    return m_pFile && m_pFile->isOpen();
}

void CFileAudioSource::close() {
    if (m_pDecoder) {
        m_pDecoder->close();
        m_pDecoder.reset();
    }
    if (m_pFile) {
        m_pFile->close();
        m_pFile.reset();
    }
}

bool CFileAudioSource::attachDecoder(CAudioDecoder* decoder) {
    // The source owns the decoder. The old one is closed and replaced even when the new one is
    // null, and a null decoder gives false.
    if (m_pDecoder) m_pDecoder->close();
    m_pDecoder.reset(decoder);
    return m_pDecoder && m_pDecoder->open(&m_Stream);
}

bool CFileAudioSource::getFormat(CAudioFormat& format) { return m_pDecoder && m_pDecoder->getFormat(format); }

int64_t CFileAudioSource::read(void* buffer, size_t bytes) { return m_pDecoder ? m_pDecoder->read(buffer, bytes) : -1; }

int CFileAudioSource::seek(int64_t sample) { return m_pDecoder ? m_pDecoder->seek(sample) : -1; }

CAudioSource* create_audio_source(const CString& url) {
    static const char* const schemes[] = {"http://", "file:///", "res:///"};
    const char* text = url.c_str();
    for (const char* scheme : schemes) {
        const char* found = std::strstr(text, scheme);
        if (!found) continue;
        // Only files have a source; the other schemes are known but unserved.
        if (std::strcmp(scheme, "file:///") != 0) return nullptr;
        // The scheme text is cut out wherever it stands, as the URL is built
        // by our own code with the scheme in front.
        CString path = CString(std::string(text, found).c_str()) + CString(found + std::strlen(scheme));
        auto* source = new CFileAudioSource();
        if (!source->open(path)) {
            delete source;
            return nullptr;
        }
        source->attachDecoder(new COggVorbisDecoder());
        return source;
    }
    return nullptr;
}

void release_audio_source(CAudioSource* source) {
    // Null is ignored; otherwise the source is closed, decoder before file, and deleted.
    if (!source) return;
    source->close();
    delete source;
}

}  // namespace zozodi
