#pragma once
// A text-id handle that a screen keeps for the whole run, shared by every
// instance of the screen: a global object (navcore/global_object.h) made
// before main and bound to its text id on first use, so that making it does
// not create the string-resource manager before main. The shown text follows
// the current language like any handle's.
#include <atomic>
#include <string>

#include "zozodi/framework/CStrResMgr.h"

namespace zozodi {

class CStaticTextId {
public:
    // `textId` must outlive the object (a literal).
    explicit CStaticTextId(const char* textId) : m_Id(textId) {}
    CStaticTextId(const CStaticTextId&) = delete;
    CStaticTextId& operator=(const CStaticTextId&) = delete;

    const char* id() const { return m_Id; }
    // Binds on the first call, from any thread (the manager hands every
    // caller the same entry for one key, so a race binds it twice alike).
    TextId handle() const;
    CString text() const { return text_id_string(handle()); }

private:
    const char* m_Id;
    mutable std::atomic<TextId> m_Handle{nullptr};
};

// What the global-object journal says of it: its text id.
inline std::string global_object_value(const CStaticTextId& text) { return text.id(); }

}  // namespace zozodi
