#pragma once
// "zozodi.file_open.drawer": the file-open dialog's list. A page of six
// file names as rounded tiles in a centred column, a bar of four button
// slots at the bottom (Back, To map, an empty slot, Level up) and, at the
// right edge, a line that grows from red to green as more of the list has
// been shown. The layout is worked out at the first paint, from the
// screen the dialog covers.
#include <cstdint>
#include <vector>

#include "zozodi/base/CPath.h"
#include "zozodi/framework/BrightnessRule.h"
#include "zozodi/framework/CDrawer.h"

namespace zozodi {

class COpenFileDrawer : public CDrawer {
    ZOZODI_CLASS(COpenFileDrawer)
public:
    static constexpr int kItemsPerPage = 6;
    static constexpr float kMinFontSize = 5.0f;
    // The button slots.
    enum Slot : int32_t { slotBack = 0, slotToMap = 1, slotEmpty = 2, slotLevelUp = 3 };

    COpenFileDrawer();
    void draw(const CRectF& rect, CGraphContext& gc) override;

    // A copy of the dialog's list: back at the top, nothing pressed.
    void setFileList(const std::vector<CString>& files);
    void setCurrentFile(const CPath& file) { m_CurrentFile = file; }
    // Moves the list by `delta` mm (negative: towards its end); never above
    // the top, and a step past the end is refused as a whole.
    void scrollBy(float delta);

    bool inButtonBar(CPointF point) const;
    // The enabled slot under the point, or -1.
    int32_t hitButton(CPointF point) const;
    // Repaints the old pressed cell when asked and the new one.
    void setPressedButton(int32_t index, bool redrawOld);
    int32_t pressedButton() const { return m_PressedButton; }
    bool inListColumn(CPointF point) const { return CRectF::contains(m_Column, point.x, point.y); }
    // The tile under the point, or -1.
    int32_t itemIndexAt(CPointF point) const;
    // The full path of the tile under the point; false when there is none.
    bool itemAt(CPointF point, CPath& path) const;
    // Makes the tile under the point the pressed one; false when there is none.
    bool pressItemAt(CPointF point);
    void clearPressedItem() { m_PressedItem = -1; }
    int32_t pressedItem() const { return m_PressedItem; }

    bool laidOut() const { return m_ItemHeight > 0; }
    float scrollOffset() const { return m_ScrollOffset; }
    float scrollLimit() const { return m_ScrollLimit; }
    float pitch() const { return m_Pitch; }
    float itemHeight() const { return m_ItemHeight; }
    float spacing() const { return m_Spacing; }
    const CRectF& buttonBar() const { return m_ButtonBar; }
    const CRectF& listColumn() const { return m_Column; }
    const CRectF& listFrame() const { return m_ListFrame; }
    int32_t firstVisible() const { return m_FirstVisible; }
    size_t fileCount() const { return m_Files.size(); }
    CRectF tileRect(int32_t index) const;
    CRectF buttonCell(int32_t slot) const;
    // The indicator's share of the line (0..255) after the last paint.
    uint8_t indicatorShare() const { return m_IndicatorShare; }
    // The colour of the indicator at a share d (0..1].
    static ColorF indicatorColor(float d);

private:
    struct ButtonSlot {
        const char* textId;
        bool enabled;
    };
    void layOut(const CRectF& rect);
    void drawButtonBar(CGraphContext& gc, const CRectF& clip);
    void drawList(CGraphContext& gc);
    void drawIndicator(CGraphContext& gc, int32_t last);

    std::vector<CString> m_Files;
    float m_ScrollOffset = 0;
    float m_ScrollLimit = 0;
    CPath m_CurrentFile;
    CRectF m_ListFrame;
    CRectF m_ButtonBar;
    CRectF m_Column;
    int32_t m_PressedItem = -1;
    int32_t m_FirstVisible = -1;
    float m_ItemHeight = 0;
    float m_Spacing = 0;
    float m_Pitch = 0;
    float m_FontSize = 0;
    float m_Indicator[4] = {};  // x top, y top, x bottom, y bottom
    int32_t m_PressedButton = -1;
    std::vector<ButtonSlot> m_Slots;
    float m_ButtonWidth = 0;
    float m_ButtonHeight = 0;
    uint8_t m_IndicatorShare = 0;
};

}  // namespace zozodi
