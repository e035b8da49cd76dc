#pragma once
// The process-wide text engine: one TrueType face at a time, glyphs turned
// into our own paths, rasterised once per pixel size into 8-bit coverage
// bitmaps and kept (faces, sizes and glyphs are never evicted). Every graph
// context draws its text through it, so a font selection made through one
// context holds for all.
//
// Glyph bitmaps live in one arena addressed by offset; a glyph's bitmap
// pointer is valid until the next glyph is made. The engine has no lock:
// the text slots are used by one thread at a time (the one that paints the
// screens).
#include <cstdint>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "zozodi/base/CString.h"
#include "zozodi/graphics/FontNodePool.h"

namespace zozodi {

struct CGlyph {
    uint32_t code = 0;
    int32_t left = 0;       // bitmap's left column, from the pen
    int32_t bottom = 0;     // bitmap's bottom row above the baseline
    int32_t width = 0;      // bitmap size in pixels
    int32_t rows = 0;
    int32_t advanceX = 0;   // pen advance in whole pixels
    int32_t advanceY = 0;
    int32_t byteSize = 0;   // width * rows
    int64_t arenaOffset = -1;
    // One coverage byte per pixel, `width` per row, the first row being the
    // glyph's bottom row. Recomputed at every lookup.
    const uint8_t* bitmap = nullptr;
};

class CFontEngine {
public:
    // Created on first use, destroyed at exit.
    static CFontEngine& instance();

    // The font file every text slot draws with (the "Font file" developer
    // option). A path starting with '/' is a Linux path; any other is a
    // device path. The default is DejaVu Sans from fonts-dejavu-core.
    static void setFontFile(const CString& path);
    // setFontFile for a file that must open as a scalable font: one that
    // does not is logged in one line and the default is used instead
    // (false then). An empty path is the default.
    static bool useFontFile(const CString& path);
    static CString getFontFile();
    static constexpr const char* kDefaultFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

    // Makes the face of that file at the pixel size for `sizeMm` current.
    // False (and no current font) when the file cannot be opened or is not
    // scalable, or FreeType did not start.
    bool selectFont(const CString& path, float sizeMm, float dpiX, float dpiY);
    bool hasFont() const { return m_pSize != nullptr; }
    // The em height in pixels of the current selection (0 without one).
    int32_t sizeKey() const;

    // The cached glyph of the current face and size, made on first use;
    // null when no font is selected.
    const CGlyph* getGlyph(uint32_t code);

    // How many glyph bitmaps were made so far (each glyph once per size).
    uint64_t rasterisedCount() const { return m_Rasterised; }

    ~CFontEngine();
    CFontEngine(const CFontEngine&) = delete;
    CFontEngine& operator=(const CFontEngine&) = delete;

private:
    struct GlyphNode {
        CGlyph glyph;
        GlyphNode* left = nullptr;
        GlyphNode* right = nullptr;
    };
    struct SizeNode {
        int32_t key = 0;
        GlyphNode* glyphs = nullptr;
        SizeNode* left = nullptr;
        SizeNode* right = nullptr;
    };
    struct FaceNode {
        std::string path;
        FT_Face face = nullptr;
        SizeNode* sizes = nullptr;
        FaceNode* left = nullptr;
        FaceNode* right = nullptr;
    };

    CFontEngine();
    void makeGlyph(CGlyph& glyph);
    bool placeBitmap(CGlyph& glyph);
    void freeSizes(SizeNode* node);
    void freeGlyphs(GlyphNode* node);
    void freeFaces(FaceNode* node);

    bool m_bReady = false;
    FT_Library m_Library = nullptr;
    float m_DpiX = 72.0f;
    float m_DpiY = 72.0f;
    FaceNode* m_Faces = nullptr;
    FaceNode* m_pFace = nullptr;
    SizeNode* m_pSize = nullptr;
    uint8_t* m_pArena = nullptr;
    size_t m_ArenaCapacity = 0;
    size_t m_ArenaUsed = 0;
    uint64_t m_Rasterised = 0;

    TFontNodePool<FaceNode, 1> m_FacePool;
    TFontNodePool<SizeNode, 10> m_SizePool;
    TFontNodePool<GlyphNode, 100> m_GlyphPool;
};

}  // namespace zozodi
