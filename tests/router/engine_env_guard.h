#pragma once
// Installs a map's dataset, a jam table and the objects a router test needs
// in the engine environment, and puts back what was there afterwards.
#include "graph_fixture.h"
#include "navcore/env.h"
#include "navcore/router/router.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/jam_table.h"

namespace navtest {

class Engine_env_test : public Routing_state_test {
protected:
    void SetUp() override {
        Routing_state_test::SetUp();
        saved_ = navcore::Env_ref::get();
    }
    void TearDown() override {
        {
            navcore::Env_write_lock lock;
            navcore::Env& env = lock.env();
            env.dataset = saved_.dataset;
            env.jam_table_ref = saved_.jam_table_ref;
            env.router = saved_.router;
            env.routing_enabled = saved_.routing_enabled;
        }
        saved_ = navcore::Env();
        Routing_state_test::TearDown();
    }

    // The dataset and a jam-table holder (returned) in the environment.
    navcore::Shared_ptr<navcore::Jam_table_ref> install(const navcore::Shared_ptr<navcore::Global_dataset>& dataset) {
        navcore::Shared_ptr<navcore::Jam_table_ref> jams(new navcore::Jam_table_ref);
        navcore::Env_write_lock lock;
        lock.env().dataset = dataset;
        lock.env().jam_table_ref = jams;
        return jams;
    }
    void set_routing_enabled(bool enabled) {
        navcore::Env_write_lock lock;
        lock.env().routing_enabled = enabled;
    }

private:
    navcore::Env saved_;
};

}  // namespace navtest
