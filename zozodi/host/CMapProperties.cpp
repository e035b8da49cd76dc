/*
 * Reads the shown properties of one map file through the navcore store pager. open takes the
 * database open and close lock, opens the file, and reads the name, the map ID and six other props
 * keys in the chosen language, with ru_RU as the second choice. It then unregisters and closes the
 * slot only when this call opened the file. The constructor keeps the path and falls back to the
 * file name when reading fails.
 */
#include "zozodi/host/CMapProperties.h"

#include <exception>
#include <string>

#include <json/value.h>

#include "navcore/errors.h"
#include "navcore/named_mutex.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/map_host.h"
#include "navcore/store2/store_pager.h"
#include "platform/log.h"
#include "zozodi/base/CPath.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/host/MapLocalizedText.h"

namespace zozodi {
namespace {

// The second choice of every text.
const char* const kSecondLanguage = "ru_RU";

}  // namespace

CString current_language_code() {
    CStrResMgr& strings = CStrResMgr::instance();
    return strings.localeId(strings.current());
}

CMapProperties::CMapProperties(const CString& path, const Source& source) : m_Path(path) {
    // open returns early on a failed open without touching m_bOpened, so it is set here from the
    // result.
    m_bOpened = open(path, source);
    if (!m_bOpened) m_Name = CPath(path).getFileName();
}

bool CMapProperties::open(const CString& path, const Source& source) {
    const std::string file = path.str();
    platform::log_printf("CMapProperties::open( %s )", file.c_str());
    navcore::Shared_ptr<navcore::Global_dataset> dataset =
        source.dataset ? source.dataset : navcore::install_map_dataset();
    navcore::Store2_pager& pager = dataset->pager();
    // Held from the open to the close, so that no one else is handed a slot
    // that is closed here.
    navcore::Unique_lock openClose(navcore::navcore_global_mutexes().db_open_close);
    const bool wasOpen = pager.is_file_opened(file);
    uint32_t slot = 0;
    // Any exception from the open returns false before a key is read, leaving every member as it
    // was.
    try {
        slot = pager.open(file, false);
    } catch (const navcore::E_unable_to_open_file&) {
        platform::log_printf("CMapProperties::open( %s ): unable to open file", file.c_str());
        return false;
    } catch (const navcore::E_incompatible_store_db_version&) {
        platform::log_printf("CMapProperties::open( %s ): incompatible db version", file.c_str());
        return false;
    } catch (const std::exception& e) {
        platform::log_printf("CMapProperties::open( %s ): error %s", file.c_str(), e.what());
        return false;
    } catch (...) {
        platform::log_printf("CMapProperties::open( %s ): unknown error", file.c_str());
        return false;
    }

    const CString lang = source.language.empty() ? current_language_code() : source.language;
    navcore::Shared_ptr<Json::Value> metadata = pager.metadata(slot);
    // One key: false when it cannot be read (the member is left as it was).
    auto read = [&](const char* key, CString& member) {
        try {
            if (!metadata) throw std::runtime_error("px != 0");
            static const Json::Value null;
            // Metadata or props that are not objects resolve to a shared null value instead of
            // being indexed, so a file without props passes null to json_localized_text rather
            // than failing.
            const Json::Value& props = metadata->isObject() ? (*metadata)["props"] : null;
            const Json::Value& value = props.isObject() ? props[key] : null;
            CString text;
            member = json_localized_text(value, text, lang, kSecondLanguage);
            return true;
        } catch (const std::exception& e) {
            platform::log_printf("CMapProperties::open( %s ): %s: %s", file.c_str(), key, e.what());
            return false;
        }
    };
    bool result = true;
    // Only an unreadable name makes the result false; the other keys are only logged.
    if (!read("dataset:name", m_Name)) {
        platform::log_printf("CMapProperties::open(): unable to read props");
        result = false;
    }
    if (!read("ext-map-id", m_ExtMapId)) platform::log_printf("CMapProperties::open(): unable to read map ID");
    const std::pair<const char*, CString*> others[] = {
        {"dataset:supplier", &m_Supplier},       {"dataset:copyright", &m_Copyright},
        {"dataset:coverage", &m_Coverage},       {"dataset:description", &m_Description},
        {"dataset:source-date", &m_SourceDate},  {"dataset:release-date", &m_ReleaseDate},
    };
    for (const auto& [key, member] : others)
        if (!read(key, *member)) platform::log_printf("CMapProperties::open(): unable to read props");

    // Only what this reading opened is closed again.
    if (!wasOpen) {
        try {
            dataset->unregister_db(slot);
            pager.close(slot);
        } catch (const std::exception& e) {
            platform::log_printf("CMapProperties::open( %s ): unable to close file (%s)", file.c_str(), e.what());
            // A failed close returns false without setting m_bOpened.
            return false;
        }
    }
    m_bOpened = result;
    return result;
}

}  // namespace zozodi
