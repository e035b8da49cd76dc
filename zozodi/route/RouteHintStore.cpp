#include "zozodi/route/RouteHintStore.h"

#include <sqlite3.h>

#include "navcore/mutex.h"
#include "platform/log.h"
#include "zozodi/framework/CProfile.h"

namespace zozodi {

using Guard = navcore::Mutex_guard;

RouteHintStore::RouteHintStore(CProfile& profile) : m_Profile(profile), m_Rows(new RouteHintList(profile)) {
    loadRows();
}

RouteHintStore::~RouteHintStore() = default;

bool RouteHintStore::save(const CDynArray<RoutePoint>& points) {
    Guard guard(m_Profile.lock());
    // The rows need the profile's own row to refer to.
    if (m_Profile.profileId() == 0 && !m_Profile.saveAll()) {
        platform::log_printf("RouteHintStore::save(): no profile to store the route in");
        return false;
    }
    // The new rows are written by this save alone, inside its transaction:
    // the profile lock keeps the autosave from seeing them before.
    std::unique_ptr<RouteHintList> rows(new RouteHintList(m_Profile));
    if (points.size() >= 2) {
        for (size_t i = 0; i < points.size(); ++i) {
            auto* row = static_cast<RouteHintInfo*>(rows->addStruct());
            row->m_Latitude.set(double(points[i].lat));
            row->m_Longitude.set(double(points[i].lon));
        }
    }
    if (!replaceRows(*rows)) {
        platform::log_printf("RouteHintStore::save(): the route could not be stored; the previous one stays");
        return false;
    }
    m_Rows = std::move(rows);
    return true;
}

bool RouteHintStore::replaceRows(RouteHintList& rows) {
    CSQLiteDB& db = m_Profile.db();
    if (db.begin() != SQLITE_OK) return false;
    // Fails harmlessly when there is no table yet.
    db.execute("DROP TABLE RouteHintInfo");
    bool stored = true;
    for (int i = 0; stored && i < rows.m_Count; ++i) stored = m_Profile.saveStruct(rows.getAt(i));
    if (stored && db.commit() == SQLITE_OK) return true;
    db.rollback();
    return false;
}

void RouteHintStore::loadRows() const {
    // A store made before the profile was opened reads the rows on its
    // first use; an empty list asks again, which finds nothing new.
    if (m_Rows->m_Count == 0) m_Rows->load();
}

void RouteHintStore::load(CDynArray<RoutePoint>& points) const {
    Guard guard(m_Profile.lock());
    loadRows();
    points.freeStorage();
    points.reserve(size_t(m_Rows->m_Count));
    for (int i = 0; i < m_Rows->m_Count; ++i) {
        auto* row = static_cast<RouteHintInfo*>(m_Rows->getAt(i));
        points.pushBack({float(row->m_Latitude.get()), float(row->m_Longitude.get())});
    }
}

int RouteHintStore::count() const {
    Guard guard(m_Profile.lock());
    loadRows();
    return m_Rows->m_Count;
}

}  // namespace zozodi
