#pragma once
// Route_nav: the guidance engine. It keeps the route model the guidance
// rules see (one Manoeuvre per key point), recalculates the key points
// ahead of the vehicle with the rules and commits the messages that are
// due, all on its own thread "route_nav", the one thread on which the Lisp
// run time runs. Other threads post one of five commands and may wait for
// the thread's acknowledgement.
//
// The routing controller makes the one object of the program and publishes
// it in the environment. Lock order: the marker lock before the route lock,
// the route lock before the route manager's lock and its queue's lock. The
// route lock is re-entrant: the Lisp-callable functions take it again
// inside recalculation and commit.
#include <atomic>
#include <cstdint>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "navcore/audio_sink.h"
#include "navcore/bitmap_sink.h"
#include "navcore/manoeuvre.h"
#include "navcore/mutex.h"
#include "navcore/named_mutex.h"
#include "navcore/route_nav_fix_parameters.h"
#include "navcore/router/key_point.h"
#include "navcore/router/route_guidance.h"
#include "navcore/router/route_hint.h"
#include "navcore/text_sink.h"
#include "platform/handle.h"

namespace navcore {

class Msg_sink_provider;
struct Route;

// A time budget: `limit` ms from `start` (tick ms); limit 0: none.
struct Recalc_deadline {
    uint32_t start = 0;
    uint32_t limit = 0;
};

class Route_nav : public Route_guidance {
public:
    using Clock = std::function<int64_t()>;  // milliseconds, monotonic

    // Thread states.
    static constexpr int32_t state_idle = 0;
    static constexpr int32_t state_booting = 1;
    static constexpr int32_t state_busy = 2;
    static constexpr int32_t state_stopped = 3;
    // Commands.
    static constexpr int32_t cmd_idle = 0;
    static constexpr int32_t cmd_step = 1;
    static constexpr int32_t cmd_reload_rules = 2;
    static constexpr int32_t cmd_exit = 3;
    static constexpr int32_t cmd_recalc_all = 4;
    static constexpr int32_t command_none = cmd_idle;
    static constexpr int32_t command_exit = cmd_exit;
    // How long stopping waits for the thread to acknowledge the exit.
    static constexpr uint32_t exit_wait_ms = 2500;
    // The idle cycle while the rules give none.
    static constexpr int32_t default_idle_cycle_ms = 500;

    explicit Route_nav(Clock clock = nullptr);
    // Stops the dispatch thread when that has not happened.
    ~Route_nav() override;
    Route_nav(const Route_nav&) = delete;
    Route_nav& operator=(const Route_nav&) = delete;

    // The thread. create_dispatch_thread makes it suspended; start makes
    // sure it exists and runs (command 0, state 0). Both do nothing once
    // stopped, and fail while the environment does not allow guidance's
    // thread.
    bool create_dispatch_thread();
    bool start_dispatch_thread() override;
    // Ends the thread: it is told to exit (command 3) and given
    // exit_wait_ms to acknowledge; the state is 3 afterwards and later calls
    // do nothing.
    void stop_dispatch_thread();

    // Posts `command` and waits up to `timeout_ms` (0 or platform's
    // infinite: no limit) for the thread's acknowledgement: true when the
    // wait timed out, false when acknowledged or dropped (stopped, or
    // guidance's thread not allowed). Exit while Lisp is not booted on the
    // thread is posted without waiting and gives true.
    bool send_command(int32_t command, uint32_t timeout_ms) override;
    // A route is about to change: the rules reload, then the thread idles.
    void reset() override;
    // A route is about to be replaced by another whose start_guidance
    // reloads the rules: the thread only stops stepping the old one, and
    // the route change waits for one reload instead of two.
    void reset_for_new_route() override;
    // The route model of `route` (empty: none); nothing when it is the
    // current route already.
    void update_route(const Shared_ptr<Route>& route) override;
    // The rules reload, then the thread steps at every wake-up.
    void start_guidance() override;
    // The map goes: the thread idles, the model is emptied and `db_slot`
    // becomes the database guidance reads.
    void drop_route(uint32_t db_slot);

    // One pass of the dispatch loop on the calling thread, which must be
    // the Lisp thread: the command in force and its work, then state 0 and
    // the acknowledgement. False once the command was exit.
    bool run_iteration();
    // Stores `command` and wakes the thread without waiting.
    void post_command(int32_t command) { post(command); }
    // Boots the Lisp run time on the calling thread, registers guidance's
    // functions and reloads the rules; without a run time that booted, the
    // loop goes on with no Lisp work.
    void boot_lisp();

    // Under the route lock: the rules' key point array anew, every pass
    // state reset, the parameters refreshed from the rules.
    void reload_rules();
    void recalc_step();
    void idle_recalc_step();
    void show_messages();
    void recalc_all();
    // Under the marker lock, then the route lock: the markers emptied,
    // PROCESS-MARKERS run when there are key points, and the list handed
    // to the map display of the environment's route manager.
    void update_markers();
    // Recalculates from key point k within the rules' budget of advance,
    // messages and time (timeout_ms 0: the rules' own); required 0: no
    // limit of key points with messages.
    void recalc_route(int32_t k, int32_t timeout_ms, int32_t required);
    // The passes of key point kp; false when the deadline expired.
    bool recalc_point(int32_t kp, const Recalc_deadline& deadline);
    // One pass of key point kp after the passes it depends on.
    int32_t recalc_one_point(int32_t kp, int32_t pass, int32_t passes);
    // The key point at or behind `position` (-1 beyond the last; before the
    // first fails an assertion) and the first one ahead of it (-1: none).
    int32_t current_manoeuvre_index(const Route_hint& position, double* distance = nullptr) const;
    int32_t next_manoeuvre_index(const Route_hint& position, double* distance = nullptr) const;
    bool needs_immediate_recalc(int32_t max_advance) const;
    void commit_messages();
    void publish_fix_variables();
    // Text hide, bitmap clear, bitmap hide, when all three sinks exist.
    void hide_all_sinks();
    // Defines guidance's functions for Lisp; once per object.
    void register_lisp_functions();

    // Takes the audio, bitmap and text sinks of `provider`, in that order,
    // releasing those held before; a null provider fails "px != 0". Called
    // before the guidance thread may run.
    void msg_sink_connect(const Shared_ptr<Msg_sink_provider>& provider);
    Shared_ptr<Audio_sink> audio_sink;
    Shared_ptr<Bitmap_sink> bitmap_sink;
    Shared_ptr<Text_sink> text_sink;

    // The master block of the guidance parameters, under parameters_lock;
    // route following copies it at every fix.
    Named_mutex parameters_lock{"Route_nav::parameters"};
    Route_nav_fix_parameters parameters;
    // Refreshes the block from the rules' variables: a number is taken
    // (truncated toward zero), anything else is logged and left.
    void update_parameters();

    // The route model; hold route_lock.
    Named_mutex route_lock{"Route_nav::route"};
    std::vector<Manoeuvre> manoeuvres;
    std::vector<Key_point> route_points;
    std::set<int32_t> active_key_points;
    String debug_banner;
    Named_mutex marker_lock{"Route_nav::markers"};
    // What the rules marked on the map (ADD-MARKER); hold marker_lock,
    // except inside the marker update and recalculation, which hold the
    // route lock that keeps the update out.
    std::vector<Guidance_marker> markers;

    // Street names along the route; 0 or empty when none. The path of
    // the first named road from the one into key point kp on, within
    // budget_m metres (tested before each road, then reduced).
    obj_id find_prev_named_edge(int32_t kp, int32_t budget_m) const;
    // The first named road from key point kp on whose name is not
    // `ignored_name`, within covered_m + budget_m metres; else the last
    // one within reach that bore the ignored name.
    obj_id find_next_named_edge(int32_t kp, int32_t covered_m, int32_t budget_m, const String& ignored_name) const;
    // Under the route lock: the next street name ahead of key point kp
    // that differs from the road's before it, and its path.
    std::pair<String, obj_id> find_next_street_name(int32_t kp, int32_t budget_m);

    // The positions of this iteration and of the previous one.
    Route_hint current_route_ref;
    Route_hint previous_route_ref;

    int32_t state() const { return state_.load(); }
    int32_t command() const { return command_.load(); }
    bool lisp_booted() const { return lisp_booted_.load() != 0; }
    bool has_dispatch_thread() const { return thread_.load() != nullptr; }
    bool dispatch_started() const { return started_.load() != 0; }
    // Exit commands the thread acknowledged.
    int exits_acknowledged() const { return exits_acknowledged_.load(); }
    int32_t last_commited_kp() const { return last_commited_kp_.load(); }
    int32_t last_commited_kp_messages() const { return last_commited_kp_messages_.load(); }
    uint32_t current_db_slot() const { return current_db_slot_.load(); }
    int32_t idle_route_recalc_cycle() const { return idle_cycle_ms_; }
    Shared_ptr<Route> current_route() const { return current_route_; }

private:
    static int run(void* self);
    void dispatch_thread_proc(Shared_ptr<Route_nav>& owner);
    void hold_own_reference(Shared_ptr<Route_nav>& owner);
    bool released_by_owners(Shared_ptr<Route_nav>& owner);
    // Returns the command's number, which the pass that runs it serves.
    uint64_t post(int32_t command);
    bool wait_until_served(uint64_t number, uint32_t timeout_ms);
    void set_state(int32_t state);
    void drop_thread();
    void read_idle_cycle();
    uint32_t now() const { return uint32_t(clock_()); }

    Clock clock_;
    CMutex thread_lock_;  // serialises creation, start and stop
    std::atomic<int32_t> state_{state_idle};
    std::atomic<platform::Handle> thread_{nullptr};
    std::atomic<int32_t> started_{0};
    std::atomic<int32_t> command_{cmd_idle};
    std::atomic<uint64_t> posted_{0};  // commands posted so far
    std::atomic<uint64_t> served_{0};  // the last of them a pass has run
    std::atomic<int32_t> lisp_booted_{0};
    platform::Handle wake_ = nullptr;
    platform::Handle acknowledge_ = nullptr;
    std::atomic<int> exits_acknowledged_{0};
    // Set by the thread on its way out, so that the events outlive it.
    std::atomic<bool> thread_done_{false};
    bool thread_ever_made_ = false;  // under thread_lock_
    platform::Handle detached_thread_ = nullptr;  // told to exit without waiting
    bool functions_pending_ = true;

    Shared_ptr<Route> current_route_;
    std::atomic<int32_t> last_commited_kp_{0};
    std::atomic<int32_t> last_commited_kp_messages_{0};
    std::atomic<uint32_t> current_db_slot_{0};
    // Set by a reload of the rules, cleared by anything that changes what
    // a reload sets (a step or recalculation of the rules, a new route
    // model, new sinks): while it is set and no command waits, the reload
    // of a reset would only redo the same, and a route change is spared
    // that round trip to the dispatch thread. Starting guidance always
    // reloads.
    std::atomic<bool> reload_fresh_{false};
    bool reload_changes_nothing();
    int64_t last_idle_recalc_ms_ = 0;
    int32_t idle_cycle_ms_ = default_idle_cycle_ms;
    // The key points whose passes are running, outermost first: a
    // dependency on one of them is a cycle.
    std::vector<int32_t> recalc_chain_;
};

}  // namespace navcore
