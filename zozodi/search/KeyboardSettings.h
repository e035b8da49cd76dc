#pragma once
// Which keyboard layouts the on-screen keyboard offers on its language
// buttons, in the user's order, and which one is in use: one settings
// record per offered layout (table "KeyboardSettings" of settings.db), read
// through one list per process. Rows whose layout no longer exists are
// removed at the list's creation; an empty list gets "123", "Ru" (in use)
// and "En".
//
// Also the sort-mode switch of the address lists (not stored).
//
// Used on "MainThread"; the records' fields are guarded by the profile lock
// as every settings record's.
#include <cstdint>

#include "zozodi/base/CString.h"
#include "zozodi/framework/CSettingsField.h"
#include "zozodi/framework/CSettingsStruct.h"
#include "zozodi/framework/CStructList.h"

namespace zozodi {

class KeyboardLayouts;

class KeyboardSettings : public CSettingsStruct {
public:
    KeyboardSettings();
    explicit KeyboardSettings(CProfile& profile);
    const char* getName() const override { return "KeyboardSettings"; }

    CIntField m_Order{this, 0};        // Field0: place in the user's order
    CStringField m_Name{this, CString()};  // Field1: the layout's name
    CIntField m_Active{this, 0};       // Field2: 1 for the layout in use
};

class KeyboardSettingsList : public CStructList {
public:
    // The program's list over the program's layouts.
    static KeyboardSettingsList& instance();

    // Removes the rows of every profile whose layout is not among
    // `layouts`, loads the active profile's rows in their order and adds
    // the defaults to an empty list.
    KeyboardSettingsList(CProfile& profile, KeyboardLayouts& layouts);

    int orderColumn() const override { return 3; }  // Field0
    CSettingsStruct* createItem() override;

    KeyboardSettings* at(int index) const { return static_cast<KeyboardSettings*>(getAt(index)); }

    // Marks the entry of that name in use and every other not; with `keep`
    // and no such entry, the current entry becomes (name, count).
    void setActiveByName(const CString& name, bool keep);
    // Marks entry `index` in use and every other not.
    void setActiveByIndex(int index);
    // Puts the layout of that name second (inserting an entry for it when
    // there is none) and marks it in use; the first entry keeps its place.
    void promoteLayout(const CString& name);
    // The name of the layout in use (its layout is selected the first
    // time); "Ru" when no entry is in use.
    CString activeName();
    // Its place in the list; -1 when no entry is in use.
    int activeIndex();

private:
    void removeStaleRows();
    void addDefaults();
    void makeCurrent(const CString& name, int index);

    KeyboardLayouts* m_pLayouts;
    CString m_CurrentName;
    int m_CurrentIndex = -1;
};

// The order a press of the address list's sort cell applies next: by
// distance (0), by name (1), or none offered (-1).
class CSortModeSwitch {
public:
    enum Mode : int32_t { none = -1, byDistance = 0, byName = 1 };

    explicit CSortModeSwitch(Mode mode = byDistance) : m_Mode(mode) {}

    Mode mode() const { return m_Mode; }
    void setMode(Mode mode) { m_Mode = mode; }
    // The text id of the order a press applies; empty while none is
    // offered.
    const CString& caption() const;
    // The order a press applies now; the switch then offers the other one
    // (none stays none).
    Mode press();

private:
    Mode m_Mode;
};

}  // namespace zozodi
