#include "zozodi/framework/CFileTextView.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "zozodi/base/CFileWinCE.h"

namespace zozodi {
namespace {

// The length of `text` without a UTF-8 sequence cut off at its end.
size_t wholeCharacters(std::string_view text) {
    size_t start = text.size();
    for (int back = 0; back < 4 && start > 0; ++back) {
        const auto byte = static_cast<unsigned char>(text[start - 1]);
        if ((byte & 0xC0) != 0x80) {
            // A lead byte (or ASCII): is its sequence complete?
            const size_t needed = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            return text.size() - (start - 1) >= needed ? text.size() : start - 1;
        }
        --start;
    }
    return text.size();
}

uint32_t clampedSize(CFileWinCE& file) {
    const int64_t size = file.size();
    return size <= 0 ? 0 : uint32_t(std::min<int64_t>(size, UINT32_MAX));
}

}  // namespace

std::vector<CString> CFileTextView::readChunk(CFileWinCE& file, uint32_t count, bool reachesEnd) {
    std::vector<CString> lines;
    std::string buffer(count, '\0');
    if (file.seek(m_ReadOffset, SEEK_SET) < 0) return lines;
    const int64_t got = file.read(buffer.data(), count);
    if (got < 1) return lines;
    buffer.resize(size_t(got));

    // Cut back to the last line break, unless this chunk ends the file:
    // the text after the last break would otherwise never be read.
    std::string_view text(buffer);
    const size_t lf = text.rfind('\n');
    const bool keepAll = reachesEnd && size_t(got) == count && (lf == std::string_view::npos || lf + 1 != text.size());
    if (lf != std::string_view::npos && !keepAll) {
        text = text.substr(0, lf);
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        m_ReadOffset += uint32_t(lf + 1);
    } else {
        // A line longer than a chunk goes on in the next one; never in the
        // middle of a character, which neither half could show.
        if (!keepAll && lf == std::string_view::npos) text = text.substr(0, wholeCharacters(text));
        m_ReadOffset += uint32_t(text.size());
    }

    // Lines end at CR LF only; a lone LF stays inside its line.
    if (text.empty()) return lines;
    for (size_t start = 0;;) {
        const size_t end = text.find("\r\n", start);
        lines.push_back(CString::fromBytes(text.substr(start, end == std::string_view::npos ? end : end - start)));
        if (end == std::string_view::npos) break;
        start = end + 2;
    }
    return lines;
}

bool CFileTextView::open(const CRectF& rect, const CString& path, uint32_t linesPerPage) {
    std::unique_ptr<CFileWinCE> file = CFileWinCE::create(path, file_read);
    if (!file || !file->isOpen()) return false;
    m_Path = path;
    m_FileSize = clampedSize(*file);
    // A view opened again reads its new file from the start.
    m_ReadOffset = 0;
    m_Complete = true;
    uint32_t n = m_FileSize;
    if (n > kChunkBytes) {
        m_Complete = false;
        n = kChunkBytes;
    }
    if (n == 0) return false;
    std::vector<CString> lines = readChunk(*file, n, m_Complete);
    if (lines.empty()) return false;
    setup(rect, lines, linesPerPage, true);
    return true;
}

void CFileTextView::loadMore() {
    if (m_Complete || m_Path.empty()) return;
    std::unique_ptr<CFileWinCE> file = CFileWinCE::create(m_Path, file_read);
    if (!file || !file->isOpen()) return;
    const uint32_t size = clampedSize(*file);
    uint32_t n = size > m_ReadOffset ? size - m_ReadOffset : 0;
    bool reachesEnd = true;
    if (n > kChunkBytes) {
        n = kChunkBytes;
        reachesEnd = false;
    } else {
        m_Complete = true;
    }
    if (n == 0) return;
    std::vector<CString> lines = readChunk(*file, n, reachesEnd);
    m_Lines.insert(m_Lines.end(), lines.begin(), lines.end());
}

}  // namespace zozodi
