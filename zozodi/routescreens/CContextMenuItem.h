#pragma once
// One row of a context menu: a tab open on its left side with two rounded
// corners on the right, and one text fitted into it (shrunk, or broken into
// lines when it is too long). The backgrounds come from two pre-rendered
// layers (normal and highlighted) and one outline path shared by every row
// of the same size; the text is laid out once and kept until the language
// changes.
//
// A row is drawn on the main thread. The language and colour listeners
// may be told from any thread: they only mark the row, and the next draw
// lays the text out again or takes the backgrounds of the new colours.
#include <atomic>
#include <cstdint>
#include <vector>

#include "zozodi/base/CString.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/framework/ColorSettings.h"
#include "zozodi/graphics/CGraphContext.h"

namespace zozodi {

class CContextMenuItem : public CStrResListener, public ColorSettingsListener {
public:
    CContextMenuItem();
    // Leaves both listener chains and lets go of the shared backgrounds.
    ~CContextMenuItem() override;
    CContextMenuItem(const CContextMenuItem&) = delete;
    CContextMenuItem& operator=(const CContextMenuItem&) = delete;

    void setRect(const CRectF& rect) { m_Rect = rect; }
    const CRectF& rect() const { return m_Rect; }
    // Takes the handle as the row's text; the text is laid out anew.
    void setText(TextId text);
    TextId text() const { return m_Text; }
    void setHighlighted(bool on) { m_bHighlighted = on; }
    bool isHighlighted() const { return m_bHighlighted; }

    void draw(CGraphContext& gc);

    // The layout of the last draw.
    float fontSize() const { return m_FontSize; }
    float firstBaseline() const { return m_FirstBaseline; }
    const std::vector<CString>& lines() const { return m_Lines; }

    void languageChanged() override;
    void colorsChanged() override;

    // How many times backgrounds were rendered in this process, for tests
    // that check that rows share them.
    static int backgroundRenders();

private:
    void takeBackgrounds(CGraphContext& gc);
    void releaseBackgrounds();
    void layoutText(CGraphContext& gc);

    CRectF m_Rect;
    CRefPtr<CGraphLayer> m_Layers[2];  // normal, highlighted
    CRefPtr<CGraphPath> m_Outline;
    // The colour generation m_Layers were rendered for.
    uint32_t m_LayerGeneration = 0;
    bool m_bHighlighted = false;
    float m_FontSize = 0;
    float m_FirstBaseline = 0;
    TextId m_Text = nullptr;
    std::vector<CString> m_Lines;
    std::atomic<bool> m_bRelayout{false};
};

// The text layout rule of a row, apart from the drawing: the lines of
// `text` after it was measured `measured` wide against the room `room`.
// Character positions count code points.
std::vector<CString> break_context_menu_text(const CString& text, float measured, float room);

}  // namespace zozodi
