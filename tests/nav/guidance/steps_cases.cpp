// The steps of the dispatch loop with a map open (an empty database in
// memory stands for one), against the stand-in message engine.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "guidance_fixture.h"
#include "mapbuild/db_image.h"
#include "mapbuild/memory_file.h"
#include "navcore/route_nav_fix.h"
#include "navcore/store2/store_pager.h"

namespace {

using namespace navcore;
using navtest::lisp;
using navtest::on_lisp_thread;
using navtest::stub_calls;

// Publishes an open map, and a Route_nav_fix whose published position the
// step reads; puts back what was there.
class Open_map {
public:
    Open_map() {
        auto bytes = std::make_shared<std::string>(mapbuild::make_metadata_db("{}").bytes());
        pager_ = Shared_ptr<Store2_pager>(
            new Store2_pager(Store2_pager::Options{mapbuild::memory_file_factory(bytes), nullptr}));
        slot = pager_->open("empty.ndb", false);
        Env_write_lock lock;
        saved_pager_ = lock.env().pager;
        saved_fix_ = lock.env().nav_fix;
        lock.env().pager = pager_;
        lock.env().nav_fix = fix;
    }
    ~Open_map() {
        Env_write_lock lock;
        lock.env().pager = saved_pager_;
        lock.env().nav_fix = saved_fix_;
    }
    Shared_ptr<Route_nav_fix> fix{new Route_nav_fix};
    uint32_t slot = 0;

private:
    Shared_ptr<Store2_pager> pager_, saved_pager_;
    Shared_ptr<Route_nav_fix> saved_fix_;
};

TEST(Guidance_steps, NewPositionsIdleCyclesAndTheDatabase) {
    on_lisp_thread([] {
        Open_map map;
        auto nav = navtest::booted_route_nav();
        nav->drop_route(map.slot);  // the database guidance reads
        navtest::set_manoeuvres(*nav, {0, 100, 200, 300});
        lisp("(setq *route-recalc-passes* 1 *stub-messages* '(1 2 3))");
        auto& clock = navtest::guidance_clock();

        // A new position: recalculation from the next key point and a
        // commit; the idle recalculation has waited long enough too.
        map.fix->set_current_hint(navtest::position_at(50));
        nav->post_command(Route_nav::cmd_step);
        clock += 1000;
        nav->run_iteration();
        EXPECT_EQ(stub_calls(), "DEPS:1:0 MATCH:1:0:0 HIDE:0 HINT:1 COMMIT:1:50 DEPS:2:0 MATCH:2:0:0 DEPS:3:0 MATCH:3:0:0");
        EXPECT_EQ(Env_ref::get().pager->current_db(), map.slot);

        // The same position 100 ms later: nothing at all.
        lisp("(setq *stub-calls* nil)");
        clock += 100;
        nav->run_iteration();
        EXPECT_EQ(stub_calls(), "");
        // The same position after half a cycle (750 / 2): the idle
        // recalculation runs, the display does not.
        for (Manoeuvre& m : nav->manoeuvres) m.reset_passes();
        clock += 376;
        nav->run_iteration();
        EXPECT_EQ(stub_calls(), "DEPS:1:0 MATCH:1:0:0 DEPS:2:0 MATCH:2:0:0 DEPS:3:0 MATCH:3:0:0");

        // Recalculate all: every key point, then the markers, then steps.
        lisp("(setq *stub-calls* nil)");
        for (Manoeuvre& m : nav->manoeuvres) m.reset_passes();
        nav->post_command(Route_nav::cmd_recalc_all);
        nav->run_iteration();
        EXPECT_EQ(stub_calls(),
                  "DEPS:0:0 MATCH:0:0:0 DEPS:1:0 MATCH:1:0:0 DEPS:2:0 MATCH:2:0:0 DEPS:3:0 MATCH:3:0:0 MARKERS");
        EXPECT_EQ(nav->command(), Route_nav::cmd_step);
    });
}

}  // namespace
