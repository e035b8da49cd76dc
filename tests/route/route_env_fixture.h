#pragma once
// A route manager of the test's own (its thread not started) in the engine
// environment, with router properties the test chooses, and a settings.db
// in a temporary program folder; what was there before is put back.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "navcore/env.h"
#include "navcore/router/route_manager.h"
#include "navcore/router/router_props.h"
#include "platform/paths.h"
#include "support/app_directory_guard.h"
#include "support/temp_dir.h"

namespace routetest {

// A strategy or option value: id, title text id, "ru" name ("" for none).
struct Named {
    std::string id, titleId, ru;
};

inline navcore::Router_setting setting(const Named& n) {
    navcore::Router_setting s;
    s.id = n.id;
    s.name = n.titleId;
    if (!n.ru.empty()) s.localized_names["ru"] = n.ru;
    s.localized_names["en"] = n.id + " (en)";
    return s;
}

inline navcore::Router_option option(const Named& n, const std::string& current, const std::vector<Named>& values) {
    navcore::Router_option o;
    o.id = n.id;
    o.name = n.titleId;
    if (!n.ru.empty()) o.localized_names["ru"] = n.ru;
    o.value = current;
    for (const Named& v : values) o.values[v.id] = setting(v);
    return o;
}

class RouteManagerEnvTest : public testing::Test {
protected:
    void SetUp() override {
        platform::set_app_directory(programDir.str());
        manager = navcore::Shared_ptr<navcore::Route_manager>(new navcore::Route_manager(propsDir.str(), false));
        navcore::Env_write_lock lock;
        savedManager_ = lock.env().route_manager;
        lock.env().route_manager = manager;
    }
    void TearDown() override {
        {
            navcore::Env_write_lock lock;
            lock.env().route_manager = savedManager_;
        }
        savedManager_ = {};
        manager->shutdown();
        manager = {};
    }

    void install(const std::vector<Named>& strategies, const std::string& current,
                 const std::vector<navcore::Router_option>& options = {}) {
        navcore::Router_props props;
        for (const Named& s : strategies) props.strategies[s.id] = setting(s);
        props.current_strategy = current;
        props.default_strategy = current;
        for (const navcore::Router_option& o : options) props.options[o.id] = o;
        manager->update_router_props(props, false);
    }

    navtest::TempDir programDir;
    navtest::TempDir propsDir;
    navcore::Shared_ptr<navcore::Route_manager> manager;

private:
    navtest::AppDirectoryGuard appDir;  // restores the program folder
    navcore::Shared_ptr<navcore::Route_manager> savedManager_;
};

}  // namespace routetest
