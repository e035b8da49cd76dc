#pragma once
// The on-screen keyboard's layouts, read once at start-up from the SQLite
// file "default.layout" (table "Layouts", created with three layouts when
// missing), and what every typing screen shares of the keyboard: the
// current layout and page, the characters that may be typed next with the
// mask of enabled keys they give, and the one listener, the screen that is
// typing.
//
// Keys are numbered over the rows of a layout in order, one per character,
// the space that ends a row included; key i is bit i of the mask. A
// multi-tap layout (code 3) has keys of several characters, cut after "|"
// or the space that ends them; its keys are never disabled.
//
// Loaded on the start-up thread before any screen types; afterwards used on
// "MainThread" only. No lock.
#include <cstdint>
#include <vector>

#include "zozodi/base/CDynArray.h"
#include "zozodi/base/CString.h"

namespace zozodi {

struct KeyboardLayout {
    enum Code : int32_t { national = 0, symbols = 1, latin = 2, multiTap = 3 };

    CString name;
    // The alphabet cut after every space, each row keeping its space.
    std::vector<CString> rows;
    int32_t code = national;
    CString fullName;
    int32_t iconId = 0;

    // The keys of one row: one character each, or for a multi-tap layout
    // the pieces cut after "|" (each keeps its "|" or space).
    std::vector<CString> rowKeys(size_t row) const;
    // Characters over all rows.
    int32_t keyCount() const;
};

// The screen that types: what the keyboard delivers.
class IKeyboardListener {
public:
    virtual void onKeyboardChar(uint32_t ch) = 0;
    // `final` for a single press of delete; false for each repetition while
    // it is held.
    virtual void onKeyboardDelete(bool final) = 0;
    virtual void onKeyboardLayoutChanged(int32_t index) = 0;
    // A held delete key that repeated was released.
    virtual void onKeyboardDeleteEnd() = 0;
    // The mask of enabled keys changed (told only when it did).
    virtual void onKeyboardKeysChanged(uint64_t /*previous*/, uint64_t /*now*/) {}

protected:
    ~IKeyboardListener() = default;
};

class KeyboardLayouts {
public:
    static constexpr int32_t kRowsPerPage = 3;
    static constexpr uint64_t kAllKeys = ~uint64_t(0);

    static KeyboardLayouts& instance();

    KeyboardLayouts() = default;
    KeyboardLayouts(const KeyboardLayouts&) = delete;
    KeyboardLayouts& operator=(const KeyboardLayouts&) = delete;

    // Reads the layouts of the database at `path` (relative to the program
    // folder), creating its table with the three default layouts when it
    // has none, and makes layout `index` current (the last one for an index
    // beyond them). A file that cannot be opened or read leaves the three
    // built-in layouts in memory and the file as it was; false then.
    bool load(const CString& path, int32_t index);

    int32_t count() const { return int32_t(m_Layouts.size()); }
    // Null outside 0..count-1.
    const KeyboardLayout* layout(int32_t index) const;
    const KeyboardLayout* current() const { return layout(m_Current); }
    // -1 without layouts.
    int32_t currentIndex() const { return m_Current; }
    // Makes layout `index` current (the last one for an index beyond them)
    // on its first page and tells the listener; null without layouts.
    const KeyboardLayout* select(int32_t index);
    // The first layout of that name, else the last one.
    void selectByName(const CString& name);
    // The last layout of digits and symbols; -1 for none.
    int32_t symbolsLayoutIndex() const { return m_SymbolsIndex; }

    // Pages of three rows of the current layout.
    int32_t pageCount() const;
    int32_t currentPage() const { return m_Page; }
    // The next page, round; stays with fewer than two pages.
    int32_t nextPage();

    void setListener(IKeyboardListener* listener) { m_pListener = listener; }
    IKeyboardListener* listener() const { return m_pListener; }

    // The characters the screen allows next; the mask follows at the next
    // updateActiveKeyMask. Empty: every key.
    void setAllowedChars(const CDynArray<int>& chars);
    void setAllowedChars(const std::vector<uint32_t>& chars);
    // Every key enabled.
    void clearAllowedChars();
    const std::vector<uint32_t>& allowedChars() const { return m_Allowed; }
    uint64_t activeKeyMask(bool recompute);
    // Recomputes the mask from the allowed characters and the current
    // layout; tells the listener when it changed.
    void updateActiveKeyMask();
    // Whether key `key` of the current layout may be typed: its bit, and for
    // a key past the mask's 64 bits whether every key may be.
    bool isKeyEnabled(int32_t key) const;

    bool isMultiTap(int32_t index) const;
    // 0 outside the layouts.
    int32_t keyCount(int32_t index) const;

    void notifyChar(uint32_t ch);
    void notifyDelete(bool final);
    void notifyDeleteEnd();

    // The three layouts the program ships, in reading order: "123", "Ru",
    // "En".
    static std::vector<KeyboardLayout> builtInLayouts();
    // Their names, in that order.
    static const char* const* defaultNames();
    static constexpr int kDefaultCount = 3;

private:
    bool readDatabase(const CString& path, std::vector<KeyboardLayout>& out);
    void adopt(std::vector<KeyboardLayout> layouts);
    int32_t clampIndex(int32_t index) const;
    void changed();

    std::vector<KeyboardLayout> m_Layouts;
    int32_t m_Current = 0;
    int32_t m_SymbolsIndex = -1;
    IKeyboardListener* m_pListener = nullptr;
    std::vector<uint32_t> m_Allowed;
    uint64_t m_Mask = kAllKeys;
    int32_t m_Page = 0;
};

}  // namespace zozodi
