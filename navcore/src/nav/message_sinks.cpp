/*
 * Hands the sinks from a provider to guidance's route and fix components. connect_message_sinks
 * does nothing unless routing is enabled and both components are published in the environment. A
 * null provider fails the assertion in either component.
 */
#include "navcore/msg_sink_provider.h"

#include "navcore/assert.h"
#include "navcore/env.h"
#include "navcore/route_nav.h"
#include "navcore/route_nav_fix.h"

namespace navcore {

void Route_nav::msg_sink_connect(const Shared_ptr<Msg_sink_provider>& provider) {
    if (!provider) navcore_assertion_failed("px != 0", __FILE__, __LINE__);
    audio_sink = provider->audio_sink();
    bitmap_sink = provider->bitmap_sink();
    text_sink = provider->text_sink();
    // What the next reload hides now goes to these.
    reload_fresh_.store(false);
}

// The fix component takes only the street-name sink; the route component takes audio, bitmap and
// text.
void Route_nav_fix::msg_sink_connect(const Shared_ptr<Msg_sink_provider>& provider) {
    if (!provider) navcore_assertion_failed("px != 0", __FILE__, __LINE__);
    street_name_sink_ = provider->street_name_sink();
}

void connect_message_sinks(const Shared_ptr<Msg_sink_provider>& provider) {
    Env& env = Env_ref::get();
    if (!env.routing_enabled || !env.route_nav || !env.nav_fix) return;
    env.route_nav->msg_sink_connect(provider);
    env.nav_fix->msg_sink_connect(provider);
}

}  // namespace navcore
