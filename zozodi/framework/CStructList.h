#pragma once
// Several records of one table (several rows of the profile), held as a run
// of the profile's record chain from `first` to the item with m_bLast set.
// Saving the profile's chain thus saves every item. The list owns its items.
#include <cstdint>

namespace zozodi {

class CProfile;
class CSettingsStruct;

class CStructList {
public:
    CStructList();
    explicit CStructList(CProfile& profile);
    // Deletes every item.
    virtual ~CStructList();
    CStructList(const CStructList&) = delete;
    CStructList& operator=(const CStructList&) = delete;

    // The 1-based result column the rows are loaded by; negative for the
    // database's order.
    virtual int orderColumn() const { return -1; }
    // A new record of the list's class, registered with the list's profile.
    virtual CSettingsStruct* createItem() = 0;

    // Fills an empty list from the profile's rows; does nothing otherwise.
    void load();
    // Adds a new record after the item at `index`; an index out of range
    // appends. The new record reaches the database with its first write.
    CSettingsStruct* insertStruct(int index);
    CSettingsStruct* addStruct() { return insertStruct(m_Count - 1); }
    // Null for an index outside 0..count-1.
    CSettingsStruct* getAt(int index) const;
    // Moves the item following `anchor` to directly after `target`.
    void moveAfter(CSettingsStruct* anchor, CSettingsStruct* target);
    // For lists whose records keep their position in their first (int)
    // field: stores each item's index where it differs.
    void renumber();

    CProfile& profile() const { return *m_pProfile; }
    CSettingsStruct* m_pFirst = nullptr;
    int32_t m_Count = 0;

private:
    CProfile* m_pProfile;
};

}  // namespace zozodi
