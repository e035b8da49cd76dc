#pragma once
// A text view over a text file with CR LF line ends, read in chunks of at
// most 3000 bytes: the first when opened, the next ones as the reader pages
// towards the end of what was read. The file is open only while a chunk is
// read; a chunk is cut back to its last line break, and what follows the
// break is read again with the next chunk.
#include <cstdint>

#include "zozodi/framework/CTextView.h"

namespace zozodi {

class CFileTextView : public CTextView {
public:
    static constexpr uint32_t kChunkBytes = 3000;

    // False, the view unchanged, when the file cannot be opened; false also
    // for an empty file or a first chunk without a line.
    bool open(const CRectF& rect, const CString& path, uint32_t linesPerPage);
    void loadMore() override;
    bool canScroll() const override { return m_FileSize > kChunkBytes || CTextView::canScroll(); }

    uint32_t readOffset() const { return m_ReadOffset; }
    uint32_t fileSize() const { return m_FileSize; }

private:
    // Lines of `count` bytes from the read offset; advances the offset.
    std::vector<CString> readChunk(class CFileWinCE& file, uint32_t count, bool reachesEnd);

    CString m_Path;
    uint32_t m_ReadOffset = 0;
    uint32_t m_FileSize = 0;
};

}  // namespace zozodi
