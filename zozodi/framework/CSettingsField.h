#pragma once
// The typed values of a settings record. Each field is one column of the
// record's table, in the order the fields were constructed.
//
// Reads and writes of a field value go through get()/set(), which hold the
// profile lock: the autosave thread binds the values while other threads
// write them, and a text is not copied atomically. Both load the record from
// its row first, so that a value set before the first read is not replaced
// by the load.
#include "zozodi/base/CString.h"

namespace zozodi {

class CSQLiteRecordset;
class CSettingsStruct;

class CSettingsField {
public:
    // The stored type; the numbers are those of the table definitions.
    enum Type { kInt = 0, kDouble = 1, kBlob = 2, kText = 3 };

    explicit CSettingsField(CSettingsStruct* owner);
    virtual ~CSettingsField();
    CSettingsField(const CSettingsField&) = delete;
    CSettingsField& operator=(const CSettingsField&) = delete;

    virtual int type() const = 0;
    // 1-based statement parameter.
    virtual bool bind(CSQLiteRecordset& statement, int parameter) const = 0;
    // 0-based column of the current row.
    virtual void read(const CSQLiteRecordset& statement, int column) = 0;

    // Loads the owner from its row unless it is loaded. The caller holds the
    // profile lock.
    void ensureLoaded();
    // Marks the field, its owner and the profile as needing a save. The
    // caller holds the profile lock.
    void markChanged();

    bool isChanged() const { return m_bChanged; }
    void setChanged(bool changed) { m_bChanged = changed; }
    CSettingsStruct* owner() const { return m_pOwner; }

    // Declared column type and the SQLite storage class a stored value of
    // the type must have.
    static const char* sqlType(int type);
    static int storageClass(int type);

private:
    bool m_bChanged = false;
    CSettingsStruct* m_pOwner;
};

class CIntField : public CSettingsField {
public:
    CIntField(CSettingsStruct* owner, int value) : CSettingsField(owner), m_Value(value) {}
    int get();
    void set(int value);
    // For the owner's code that already holds the profile lock and loaded
    // the record.
    int rawValue() const { return m_Value; }

    int type() const override { return kInt; }
    bool bind(CSQLiteRecordset& statement, int parameter) const override;
    void read(const CSQLiteRecordset& statement, int column) override;

private:
    int m_Value;
};

class CDoubleField : public CSettingsField {
public:
    CDoubleField(CSettingsStruct* owner, double value) : CSettingsField(owner), m_Value(value) {}
    double get();
    void set(double value);
    double rawValue() const { return m_Value; }

    int type() const override { return kDouble; }
    bool bind(CSQLiteRecordset& statement, int parameter) const override;
    void read(const CSQLiteRecordset& statement, int column) override;

private:
    double m_Value;
};

class CStringField : public CSettingsField {
public:
    CStringField(CSettingsStruct* owner, const CString& value) : CSettingsField(owner), m_Value(value) {}
    // A copy: the caller's text stays valid whatever other threads write.
    CString get();
    void set(const CString& value);

    int type() const override { return kText; }
    bool bind(CSQLiteRecordset& statement, int parameter) const override;
    // A NULL column reads as the empty text.
    void read(const CSQLiteRecordset& statement, int column) override;

private:
    CString m_Value;
};

}  // namespace zozodi
