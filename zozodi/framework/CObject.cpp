/*
 * Defines the root class record "zozodi.object", forces it into being during static
 * initialisation, and disposes objects through their record's destroy function, falling back to
 * plain delete.
 */
#include "zozodi/framework/CObject.h"

namespace zozodi {

const CClassInfo& CObject::classInfo() {
    static const CClassInfo record("zozodi.object", nullptr, nullptr, nullptr);
    return record;
}
[[maybe_unused]] static const CClassInfo& s_objectRegistration = CObject::classInfo();

const CClassInfo* CObject::getClass() const { return &classInfo(); }

void* CObject::queryClass(const CClassInfo* record) { return record == &classInfo() ? this : nullptr; }

void CObject::destroy() {
    const CClassInfo* record = getClass();
    if (record && record->destroy) {
        record->destroy(this);
    } else {
        // Reached by records with no destroy function: the root's own record and those made by
        // ZOZODI_REGISTER_ABSTRACT_CLASS.
        delete this;
    }
}

}  // namespace zozodi
