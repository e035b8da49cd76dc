#pragma once
// The hierarchy manager: the engine object behind every search of the
// administrative hierarchy. It keeps no search state: every query builds a
// fresh result object that the caller holds and reads at its own pace. The
// one shared state is the interrupt flag, which another thread may set to
// stop the running name scans.
//
// Name queries use the manager's dataset when it was made over one, else
// the calling thread's (Env::dataset); without either they answer empty
// results.
#include <atomic>
#include <cstdint>
#include <set>
#include <string_view>

#include "navcore/engine_string.h"
#include "navcore/geo_math.h"
#include "navcore/shared_ptr.h"
#include "navcore/store2/hier_query_result.h"
#include "navcore/store2/keyword_query.h"
#include "navcore/store2/obj_id.h"

namespace navcore {

class Global_dataset;
class NN_obj_cursor;

class Hier_manager {
public:
    virtual ~Hier_manager() = default;

    // Names of every open database matching the text; the name cursor gets
    // `budget_ms` to build (its hints depend on finishing in time).
    virtual Shared_ptr<Hier_query_result> name_query(std::string_view text, std::uint32_t budget_ms) = 0;
    virtual Shared_ptr<Hier_query_result> null_query() { return {}; }
    // The items (house numbers) of one object matching the text from its
    // first digit on.
    virtual Shared_ptr<Hier_query_result> parent_name_query(obj_id parent, std::string_view text) = 0;
    virtual bool is_separator(std::uint32_t cp) = 0;
    virtual std::set<std::uint32_t> separator_set() = 0;

    // Objects near a position (radians), nearest first; `distance` limits
    // the search in metres. By name: objects of every layer that carry a
    // hierarchy link. By layers: objects of the layers whose paths carry
    // one of the requested tags (any path when none is requested).
    virtual Shared_ptr<NN_obj_cursor> near_name_query(Geo_point position, const String& text, double distance) = 0;
    virtual Shared_ptr<NN_obj_cursor> near_layer_query(Geo_point position, const std::set<obj_id>& layers,
                                                       const std::set<obj_id>& requested, double distance) = 0;
    virtual void interrupt() = 0;
};

class Hier_manager_impl final : public Hier_manager {
public:
    explicit Hier_manager_impl(Global_dataset* dataset = nullptr) : dataset_(dataset) {}

    // Clears the interrupt flag; name cursors made since read it.
    Shared_ptr<Hier_query_result> name_query(std::string_view text, std::uint32_t budget_ms) override;
    Shared_ptr<Hier_query_result> parent_name_query(obj_id parent, std::string_view text) override;
    bool is_separator(std::uint32_t cp) override { return is_name_separator(cp); }
    std::set<std::uint32_t> separator_set() override;

    Shared_ptr<NN_obj_cursor> near_name_query(Geo_point position, const String& text, double distance) override;
    Shared_ptr<NN_obj_cursor> near_layer_query(Geo_point position, const std::set<obj_id>& layers,
                                               const std::set<obj_id>& requested, double distance) override;
    void interrupt() override { interrupt_flag_.exchange(1); }

    const std::atomic<int32_t>& interrupt_flag() const { return interrupt_flag_; }
    // The clock of the name cursors (tests inject one).
    void set_clock(Keyword_index::Clock clock) { clock_ = std::move(clock); }

private:
    Global_dataset* name_dataset() const;

    Global_dataset* dataset_;
    std::atomic<int32_t> interrupt_flag_{0};
    Keyword_index::Clock clock_;
};

// A new manager (interrupt flag 0).
Shared_ptr<Hier_manager> make_hier_manager();

}  // namespace navcore
