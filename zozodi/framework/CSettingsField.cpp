/*
 * Gives settings fields their typed access and their SQL mapping. A field joins its owning
 * record's field list on construction and leaves it on destruction, so the owner must outlive it.
 * Each get and set takes the profile lock and loads the owner's record on first use. set then
 * flags the field, the record and the profile as changed for the next save. bind and read copy a
 * value into a statement parameter or out of a result column.
 */
#include "zozodi/framework/CSettingsField.h"

#include "zozodi/base/CSQLiteRecordset.h"
#include "zozodi/framework/CProfile.h"
#include "zozodi/framework/CSettingsStruct.h"

namespace zozodi {

CSettingsField::CSettingsField(CSettingsStruct* owner) : m_pOwner(owner) { m_pOwner->addField(this); }

CSettingsField::~CSettingsField() { m_pOwner->removeField(this); }

void CSettingsField::ensureLoaded() {
    // The loaded flag takes loadStruct's result, so a load that failed is tried again on the next
    // access.
    if (!m_pOwner->m_bLoaded) m_pOwner->m_bLoaded = m_pOwner->profile().loadStruct(m_pOwner);
}

void CSettingsField::markChanged() {
    m_bChanged = true;
    m_pOwner->m_bDirty = true;
    m_pOwner->profile().setRecordsChanged();
}

// Unknown kinds map to TEXT. INTEGER(8) contains INT, so SQLite gives the column integer affinity.
const char* CSettingsField::sqlType(int type) {
    switch (type) {
        case kInt: return "INTEGER(8)";
        case kDouble: return "REAL";
        case kBlob: return "BLOB";
        default: return "TEXT";
    }
}

int CSettingsField::storageClass(int type) {
    switch (type) {
        case kInt: return SQLITE_INTEGER;
        case kDouble: return SQLITE_FLOAT;
        case kBlob: return SQLITE_BLOB;
        default: return SQLITE_TEXT;
    }
}

int CIntField::get() {
    // The profile lock is re-entrant, so the load inside ensureLoaded can take it again.
    navcore::Mutex_guard guard(owner()->profile().lock());
    ensureLoaded();
    return m_Value;
}

void CIntField::set(int value) {
    navcore::Mutex_guard guard(owner()->profile().lock());
    // The value must be loaded before it is assigned. Otherwise a later first access would load
    // the stored value over the new one.
    ensureLoaded();
    m_Value = value;
    markChanged();
}

bool CIntField::bind(CSQLiteRecordset& statement, int parameter) const { return statement.bindInt(parameter, m_Value); }
void CIntField::read(const CSQLiteRecordset& statement, int column) { m_Value = statement.columnInt(column); }

double CDoubleField::get() {
    navcore::Mutex_guard guard(owner()->profile().lock());
    ensureLoaded();
    return m_Value;
}

void CDoubleField::set(double value) {
    navcore::Mutex_guard guard(owner()->profile().lock());
    ensureLoaded();
    m_Value = value;
    markChanged();
}

bool CDoubleField::bind(CSQLiteRecordset& statement, int parameter) const {
    return statement.bindDouble(parameter, m_Value);
}
void CDoubleField::read(const CSQLiteRecordset& statement, int column) { m_Value = statement.columnDouble(column); }

CString CStringField::get() {
    navcore::Mutex_guard guard(owner()->profile().lock());
    ensureLoaded();
    return m_Value;
}

void CStringField::set(const CString& value) {
    navcore::Mutex_guard guard(owner()->profile().lock());
    ensureLoaded();
    m_Value = value;
    markChanged();
}

bool CStringField::bind(CSQLiteRecordset& statement, int parameter) const {
    return statement.bindText(parameter, m_Value);
}
// columnText yields the empty text for NULL.
void CStringField::read(const CSQLiteRecordset& statement, int column) { m_Value = statement.columnText(column); }

}  // namespace zozodi
