// The name searches of the hierarchy front door.
#include "platform/log.h"
#include "zozodi/search/CHierarchyMan.h"

namespace zozodi {

// Logs each text. invalid_obj_id as parent searches names across maps within search_budget_ms; any
// other parent searches under that object.
navcore::Shared_ptr<navcore::Hier_query_result> CHierarchyMan::Search(const CString& text, navcore::obj_id parent) {
    platform::log_printf("CHierarchyMan::Search(%s)", text.c_str());
    navcore::Hier_manager& manager = Manager();
    std::string_view t(text.c_str());
    if (parent != navcore::invalid_obj_id) return manager.parent_name_query(parent, t);
    return manager.name_query(t, search_budget_ms);
}

// The separator rule is the manager's own.
bool CHierarchyMan::IsSeparator(std::uint32_t c) { return Manager().is_separator(c); }

}  // namespace zozodi
