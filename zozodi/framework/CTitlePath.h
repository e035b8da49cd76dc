#pragma once
// A stack of screen titles (text ids or plain texts) that the caption bar
// shows joined with " / " and followed by one blank, in the language current
// when it was last pushed or popped.
#include <vector>

#include "zozodi/base/CString.h"

namespace zozodi {

class CTitlePath {
public:
    virtual ~CTitlePath() = default;

    void push(const CString& title);
    // Nothing on an empty path.
    void pop();
    // Every title off.
    void clear();
    CString getCaption();
    // False after a push or pop until the caption is built again.
    bool hasBuiltCaption() const { return m_Built; }
    size_t depth() const { return m_Titles.size(); }

private:
    std::vector<CString> m_Titles;
    CString m_Caption;  // built lazily
    bool m_Built = false;
};

// The shared caption path, created on first use.
void push_screen_title(const CString& title);
void pop_screen_title();
void clear_screen_titles();
CString screen_caption();
// Whether the shared caption was built since its last push or pop.
bool screen_caption_cached();
// How many titles the shared path holds.
size_t screen_title_depth();

}  // namespace zozodi
