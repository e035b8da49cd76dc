/*
 * Loads FreeType faces on demand and caches coverage bitmaps per face, per pixel size and per
 * character code. selectFont() walks or extends the face tree, keyed by path, and then that face's
 * size tree, keyed by em pixels, leaving m_pFace and m_pSize current. getGlyph() searches the
 * current size's glyph tree and calls makeGlyph() on a miss; makeGlyph() decomposes the outline
 * into a path and rasterises it with AGG into space taken from one growing byte arena. getGlyph()
 * returns null until a selectFont() call succeeds. The font-file setting is static and separate
 * from the caches, behind its own mutex.
 */
#include "zozodi/graphics/CFontEngine.h"

#include <agg_conv_curve.h>
#include <agg_conv_transform.h>
#include <agg_pixfmt_gray.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>
#include <agg_trans_viewport.h>
#include <agg_vcgen_contour.h>
#include FT_OUTLINE_H

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "navcore/heap.h"
#include "navcore/tagged_conv_adaptor_vcgen.h"
#include "navcore/untagged_source.h"
#include "platform/log.h"
#include "platform/regular_file.h"
#include "zozodi/base/FileSystem.h"
#include "zozodi/graphics/CGraphPath.h"

namespace zozodi {

namespace {

// Outlines are loaded at this many pixels per em and scaled to the size
// wanted when rasterised, so one load serves every size.
constexpr int kNominalPixels = 100;
// The arena grows in whole steps of this many bytes, as many steps as the next bitmap needs.
constexpr size_t kArenaStep = 131072;
// Beyond any screen: keeps the pixel arithmetic far from overflow.
constexpr int32_t kMaxSizeKey = 4096;

// Guards only the font-file setting below; the face, size and glyph caches and the arena are not
// covered by it.
std::mutex g_FontFileMutex;
// A function-local static, so the path is built on first use and starts as the default file.
CString& fontFileSetting() {
    static CString path(CFontEngine::kDefaultFontFile);
    return path;
}

// FreeType opens a font by name with a plain open(): a FIFO there would
// hold the start. Anything but a regular file is refused first, with its
// reason in `reason`.
bool fontFileIsRegular(const std::string& native, std::string& reason) {
    int error = 0;
    // Only whether the file opens is wanted: the descriptor is closed at once and FreeType later
    // opens the file by name itself.
    const int fd = platform::open_regular_file(native, O_RDONLY, 0, &error);
    if (fd < 0) {
        reason = platform::file_error_text(error);
        return false;
    }
    ::close(fd);
    return true;
}

// A leading '/' marks a Linux path used as it stands; anything else, the empty path included, goes
// through native_path.
std::string nativeFontPath(const CString& path) {
    if (path.c_str()[0] == '/') return path.str();
    return native_path(path);
}

// A glyph outline as a path in nominal pixels (y up) and its bounding box,
// control points included.
struct OutlineSink {
    CGraphPath path;
    // The box starts inverted so the first point grown sets it; if no point is ever added, empty()
    // stays true.
    double x1 = 1e38, y1 = 1e38, x2 = -1e38, y2 = -1e38;
    bool open = false;

    void grow(double x, double y) {
        x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
    }
    // FreeType hands outline coordinates in 26.6 fixed point, so multiplying by 1/64 gives nominal
    // pixels; x = 320 becomes 5.0.
    static float fx(const FT_Vector* v) { return float(v->x) * 0.015625f; }
    static float fy(const FT_Vector* v) { return float(v->y) * 0.015625f; }

    // A move starts a new contour, so the previous one is closed first; open records that a
    // contour is still pending for the final close.
    static int moveTo(const FT_Vector* to, void* user) {
        auto* s = static_cast<OutlineSink*>(user);
        if (s->open) s->path.closePath();
        s->path.moveTo(fx(to), fy(to));
        s->grow(fx(to), fy(to));
        s->open = true;
        return 0;
    }
    static int lineTo(const FT_Vector* to, void* user) {
        auto* s = static_cast<OutlineSink*>(user);
        s->path.lineTo(fx(to), fy(to));
        s->grow(fx(to), fy(to));
        return 0;
    }
    // Control points join the box too, so the box can be wider than the ink but never narrower.
    static int conicTo(const FT_Vector* c, const FT_Vector* to, void* user) {
        auto* s = static_cast<OutlineSink*>(user);
        s->path.quadTo(fx(c), fy(c), fx(to), fy(to));
        s->grow(fx(c), fy(c));
        s->grow(fx(to), fy(to));
        return 0;
    }
    static int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
        auto* s = static_cast<OutlineSink*>(user);
        s->path.curveTo(fx(c1), fy(c1), fx(c2), fy(c2), fx(to), fy(to));
        s->grow(fx(c1), fy(c1));
        s->grow(fx(c2), fy(c2));
        s->grow(fx(to), fy(to));
        return 0;
    }
    bool empty() const { return x2 < x1 || y2 < y1; }
};

}  // namespace

CFontEngine& CFontEngine::instance() {
    static CFontEngine engine;
    return engine;
}

void CFontEngine::setFontFile(const CString& path) {
    std::lock_guard<std::mutex> lock(g_FontFileMutex);
    // An empty path stores the default, so getFontFile() never answers empty.
    fontFileSetting() = path.empty() ? CString(kDefaultFontFile) : path;
}

// An empty path means the default and is accepted without any check.
bool CFontEngine::useFontFile(const CString& path) {
    if (path.empty()) {
        setFontFile(path);
        return true;
    }
    const std::string native = nativeFontPath(path);
    std::string reason;
    if (!fontFileIsRegular(native, reason)) {
        platform::log_printf("Font file %s cannot be used (%s); texts are drawn with %s", native.c_str(),
                             reason.c_str(), kDefaultFontFile);
        setFontFile(CString());
        return false;
    }
    // A throwaway library and face test the file and are both released before returning, so the
    // engine's own library is not touched here.
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FT_Error error = FT_Init_FreeType(&library);
    if (error == 0) error = FT_New_Face(library, native.c_str(), 0, &face);
    // face is read only when FT_New_Face succeeded, so a failed open never dereferences it.
    const bool scalable = error == 0 && (face->face_flags & FT_FACE_FLAG_SCALABLE);
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
    if (scalable) {
        setFontFile(path);
        return true;
    }
    platform::log_printf("Font file %s %s; texts are drawn with %s", native.c_str(),
                         error != 0 ? "cannot be opened as a font" : "is not a scalable font", kDefaultFontFile);
    setFontFile(CString());
    return false;
}

CString CFontEngine::getFontFile() {
    std::lock_guard<std::mutex> lock(g_FontFileMutex);
    return fontFileSetting();
}

// Without FreeType m_bReady stays false and every selectFont() call then fails at once.
CFontEngine::CFontEngine() {
    m_bReady = FT_Init_FreeType(&m_Library) == 0;
    if (!m_bReady) platform::log_printf("CFontEngine::CFontEngine(): FreeType could not be initialised");
}

CFontEngine::~CFontEngine() {
    // Faces are closed before FT_Done_FreeType, since the library owns them; the arena is freed
    // last.
    freeFaces(m_Faces);
    if (m_bReady) FT_Done_FreeType(m_Library);
    navcore_delete_impl(m_pArena);
}

// Post-order walk: both subtrees are released before the node whose links lead to them; freeSizes
// and freeFaces follow the same order.
void CFontEngine::freeGlyphs(GlyphNode* node) {
    if (!node) return;
    freeGlyphs(node->left);
    freeGlyphs(node->right);
    m_GlyphPool.release(node);
}

void CFontEngine::freeSizes(SizeNode* node) {
    if (!node) return;
    freeSizes(node->left);
    freeSizes(node->right);
    freeGlyphs(node->glyphs);
    m_SizePool.release(node);
}

void CFontEngine::freeFaces(FaceNode* node) {
    if (!node) return;
    freeFaces(node->left);
    freeFaces(node->right);
    freeSizes(node->sizes);
    if (node->face) FT_Done_Face(node->face);
    m_FacePool.release(node);
}

int32_t CFontEngine::sizeKey() const { return m_pSize ? m_pSize->key : 0; }

bool CFontEngine::selectFont(const CString& path, float sizeMm, float dpiX, float dpiY) {
    if (!m_bReady) return false;
    m_DpiX = dpiX;
    // The dpi values are stored, but a face's aspect setting is fixed by the call that first loads
    // it and is not redone for later calls.
    m_DpiY = dpiY;
    // Until this selection succeeds there is no usable font.
    m_pFace = nullptr;
    m_pSize = nullptr;

    const std::string key = path.str();
    // Binary search tree keyed by the path string; link ends on the matching node or on the empty
    // slot where a new face belongs.
    FaceNode** link = &m_Faces;
    while (*link && (*link)->path != key) link = key < (*link)->path ? &(*link)->left : &(*link)->right;
    if (!*link) {
        FT_Face face = nullptr;
        const std::string native = nativeFontPath(path);
        std::string reason;
        if (!fontFileIsRegular(native, reason)) {
            platform::log_printf("CFontEngine::selectFont( %s ): cannot open the font: %s", native.c_str(),
                                 reason.c_str());
            return false;
        }
        if (FT_New_Face(m_Library, native.c_str(), 0, &face) != 0) {
            platform::log_printf("CFontEngine::selectFont( %s ): cannot open the font", native.c_str());
            return false;
        }
        if (!(face->face_flags & FT_FACE_FLAG_SCALABLE)) {
            platform::log_printf("CFontEngine::selectFont( %s ): the font is not scalable", native.c_str());
            FT_Done_Face(face);
            return false;
        }
        // The face is loaded 100 pixels high and dpiY/dpiX times 100 wide, so one factor later
        // scales both axes; dpiX 100 and dpiY 120 give a width of 120. The clamp keeps the width
        // at least 1 when dpiY is 0.
        const float ratio = dpiX > 0 ? dpiY / dpiX : 1.0f;
        FT_Set_Pixel_Sizes(face, FT_UInt(std::clamp(ratio * kNominalPixels, 1.0f, 10000.0f)), kNominalPixels);
        FaceNode* node = m_FacePool.allocate();
        node->path = key;
        node->face = face;
        *link = node;
    }
    FaceNode* face = *link;

    // Em height in pixels from millimetres, rounded to nearest by the + 0.5: 4 mm at 254 dpi gives
    // 40.5, key 40. NaN or infinite sizes become 0, and the key is capped at kMaxSizeKey.
    const double pixels = double(sizeMm) * dpiX / 25.4 + 0.5;
    const int32_t sizeKey = std::isfinite(pixels) ? int32_t(std::clamp(pixels, 0.0, double(kMaxSizeKey))) : 0;
    // The face's own size tree, searched the same way; a new size starts with an empty glyph tree.
    SizeNode** sizeLink = &face->sizes;
    while (*sizeLink && (*sizeLink)->key != sizeKey)
        sizeLink = sizeKey < (*sizeLink)->key ? &(*sizeLink)->left : &(*sizeLink)->right;
    if (!*sizeLink) {
        SizeNode* node = m_SizePool.allocate();
        node->key = sizeKey;
        *sizeLink = node;
    }
    // Only now are both set, so any failed return above leaves no current font.
    m_pFace = face;
    m_pSize = *sizeLink;
    return true;
}

bool CFontEngine::placeBitmap(CGlyph& glyph) {
    // A placed glyph keeps its offset across arena growth, so only unplaced ones take space.
    if (glyph.arenaOffset >= 0) return true;
    const size_t bytes = size_t(glyph.byteSize);
    // Grows when the free tail is too small or no arena exists yet, so even a zero-byte glyph
    // forces a first arena. With capacity 131072, 131000 used and 100 bytes wanted, one step gives
    // 262144. Used bytes are copied and the old block freed, so earlier bitmap pointers go stale
    // while offsets stay good.
    if (m_ArenaCapacity - m_ArenaUsed < bytes || !m_pArena) {
        size_t capacity = m_ArenaCapacity + kArenaStep;
        while (capacity - m_ArenaUsed < bytes) capacity += kArenaStep;
        auto* arena = static_cast<uint8_t*>(navcore_new_impl(capacity));
        if (m_ArenaUsed) std::memcpy(arena, m_pArena, m_ArenaUsed);
        navcore_delete_impl(m_pArena);
        m_pArena = arena;
        m_ArenaCapacity = capacity;
    }
    // The new bitmap starts at zero coverage; the rasteriser only adds ink to it.
    std::memset(m_pArena + m_ArenaUsed, 0, bytes);
    glyph.arenaOffset = int64_t(m_ArenaUsed);
    m_ArenaUsed += bytes;
    return true;
}

// Searches the current size's glyph tree by code; a miss inserts the node before making it, so a
// glyph that fails to load is still cached with zero size and never retried.
const CGlyph* CFontEngine::getGlyph(uint32_t code) {
    if (!m_pSize) return nullptr;
    GlyphNode** link = &m_pSize->glyphs;
    while (*link && (*link)->glyph.code != code)
        link = code < (*link)->glyph.code ? &(*link)->left : &(*link)->right;
    if (!*link) {
        GlyphNode* node = m_GlyphPool.allocate();
        node->glyph.code = code;
        *link = node;
        makeGlyph(node->glyph);
    }
    CGlyph& glyph = (*link)->glyph;
    // Runs on every lookup so a zero-byte glyph still gets an offset, and the pointer is
    // recomputed because the arena may have moved since the last lookup.
    placeBitmap(glyph);
    glyph.bitmap = m_pArena + glyph.arenaOffset;
    return &glyph;
}

void CFontEngine::makeGlyph(CGlyph& glyph) {
    FT_Face face = m_pFace->face;
    // Index 0, the missing-glyph glyph, when the face has no such character.
    const FT_UInt index = FT_Get_Char_Index(face, glyph.code);
    // On a load failure or a non-outline glyph the CGlyph keeps its zero metrics and no offset.
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0 || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return;

    OutlineSink sink;
    FT_Outline_Funcs funcs{};
    funcs.move_to = &OutlineSink::moveTo;
    funcs.line_to = &OutlineSink::lineTo;
    funcs.conic_to = &OutlineSink::conicTo;
    funcs.cubic_to = &OutlineSink::cubicTo;
    // The outline arrives in nominal pixels through OutlineSink's callbacks; the last contour is
    // closed here because only a following moveTo closes the earlier ones.
    if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &sink) != 0) return;
    if (sink.open) sink.path.closePath();

    // d scales nominal pixels to the selected size: key 40 gives 0.4, and an advance of 3200 in
    // 26.6 (50 nominal pixels) becomes 20 whole pixels.
    const double d = m_pSize->key * (1.0 / kNominalPixels);
    glyph.advanceX = int32_t(face->glyph->advance.x / 64.0 * d + 0.5);
    glyph.advanceY = int32_t(face->glyph->advance.y / 64.0 * d + 0.5);
    if (sink.empty() || d <= 0) return;  // a space: advance only
    // The box is widened outward to whole pixels: x1 = 5.3 and x2 = 60 at d = 0.4 give left 2 and
    // right 24, so a width of 22.
    glyph.left = int32_t(std::floor(sink.x1 * d));
    glyph.bottom = int32_t(std::floor(sink.y1 * d));
    glyph.width = int32_t(std::ceil(sink.x2 * d)) - glyph.left;
    glyph.rows = int32_t(std::ceil(sink.y2 * d)) - glyph.bottom;
    glyph.byteSize = glyph.width * glyph.rows;
    // The bitmap is placed before rasterising because AGG draws straight into its arena bytes.
    placeBitmap(glyph);
    ++m_Rasterised;
    // A box collapsed to a line or point keeps its cleared bytes and is not rasterised.
    if (glyph.byteSize == 0 || sink.x2 <= sink.x1 || sink.y2 <= sink.y1) return;

    using Source = navcore::Untagged_source<navcore::Tagged_path_storage>;
    using Curve = agg::conv_curve<Source>;
    using Contour = navcore::Tagged_conv_adaptor_vcgen<Curve, agg::vcgen_contour>;
    using Plain = navcore::Untagged_source<Contour>;
    // The stored path's curves are flattened, a contour generator strokes around the outline, and
    // the result is mapped from nominal to device pixels.
    Source source(sink.path.storage());
    Curve curve(source);
    curve.approximation_scale(1.0);
    Contour contour(curve);
    contour.generator().width(1.0);  // grows the outline by half a nominal pixel
    Plain plain(contour);
    agg::trans_viewport viewport;
    viewport.preserve_aspect_ratio(0.5, 0.5, agg::aspect_ratio_stretch);
    // The world box is the outline's nominal box and the device box is that box scaled by d,
    // shifted by the fraction lost in flooring (0.12 px in the example above), so the ink lands at
    // its unrounded position.
    viewport.world_viewport(sink.x1, sink.y1, sink.x2, sink.y2);
    const double dx = sink.x1 * d - glyph.left, dy = sink.y1 * d - glyph.bottom;
    viewport.device_viewport(dx, dy, dx + (sink.x2 - sink.x1) * d, dy + (sink.y2 - sink.y1) * d);
    agg::conv_transform<Plain, agg::trans_viewport> mapped(plain, viewport);

    // The row stride equals the width and row 0 is the glyph's bottom row, matching the y-up
    // outline.
    agg::rendering_buffer buffer(m_pArena + glyph.arenaOffset, unsigned(glyph.width), unsigned(glyph.rows),
                                 glyph.width);
    agg::pixfmt_gray8 pixfmt(buffer);
    agg::renderer_base<agg::pixfmt_gray8> base(pixfmt);
    agg::renderer_scanline_aa_solid<agg::renderer_base<agg::pixfmt_gray8>> renderer(base);
    renderer.color(agg::gray8(255, 255));
    agg::rasterizer_scanline_aa<> ras;
    // Non-zero filling keeps overlapping contours and the grown outline from cancelling each other
    // out.
    ras.filling_rule(agg::fill_non_zero);
    agg::scanline_u8 scanline;
    ras.add_path(mapped);
    agg::render_scanlines(ras, scanline, renderer);
}

}  // namespace zozodi
