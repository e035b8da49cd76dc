/*
 * Keeps a stack of titles and a caption built from them only when asked for. The caption is cached
 * until the next push, pop or clear. The free functions all act on one shared path, made on first
 * use by a function-local static.
 */
#include "zozodi/framework/CTitlePath.h"

#include "zozodi/framework/CStrResMgr.h"

namespace zozodi {
namespace {

constexpr const char* kSeparator = " / ";

CTitlePath& shared() {
    static CTitlePath path;
    return path;
}

}  // namespace

void CTitlePath::push(const CString& title) {
    m_Titles.push_back(title);
    m_Caption.clear();
    m_Built = false;
}

void CTitlePath::pop() {
    if (!m_Titles.empty()) m_Titles.pop_back();
    m_Caption.clear();
    m_Built = false;
}

void CTitlePath::clear() {
    m_Titles.clear();
    m_Caption.clear();
    m_Built = false;
}

// The flag is set before building, and the caption is cleared by every change. Each title goes
// through a text-id lookup and is released at once. For the titles A and B, the caption is "A / B
// ".
CString CTitlePath::getCaption() {
    if (m_Built) return m_Caption;
    m_Built = true;
    for (size_t i = 0; i < m_Titles.size(); ++i) {
        TextId handle;
        make_text_id(handle, m_Titles[i].c_str(), 0);
        if (i > 0) m_Caption += kSeparator;
        m_Caption += text_id_string(handle);
        release_text_id(handle);
    }
    // Every title is followed by the separator, of which the last keeps its
    // first blank.
    if (!m_Titles.empty()) m_Caption += " ";
    return m_Caption;
}

void push_screen_title(const CString& title) { shared().push(title); }
void pop_screen_title() { shared().pop(); }
void clear_screen_titles() { shared().clear(); }
size_t screen_title_depth() { return shared().depth(); }
CString screen_caption() { return shared().getCaption(); }
bool screen_caption_cached() { return shared().hasBuiltCaption(); }

}  // namespace zozodi
