#pragma once
// The routing controller's factory of guidance's message sinks. The sinks
// keep nothing of their own: the manoeuvre record, the banner text and the
// fix-information text live in the controller, whose plain listeners hear
// each change (codes 1 to 8), and voice messages go on to the controller's
// voice handler.
//
// The audio, bitmap and text sinks run on guidance's thread "route_nav", the
// fix-information sink on the thread that drives route following.
#include "navcore/msg_sink_provider.h"

namespace zozodi {

class CRouterMain;

class RouteMsgSinkProvider : public navcore::Msg_sink_provider {
public:
    // The clips of the arrival message (with and without the side).
    static constexpr const char* kArrivalClips[] = {"destination_1", "destination_1_2"};

    explicit RouteMsgSinkProvider(CRouterMain& controller) : m_Controller(controller) {}

    navcore::Shared_ptr<navcore::Audio_sink> audio_sink() override;
    navcore::Shared_ptr<navcore::Bitmap_sink> bitmap_sink() override;
    navcore::Shared_ptr<navcore::Text_sink> text_sink() override;
    navcore::Shared_ptr<navcore::Street_name_sink> street_name_sink() override;

    CRouterMain& controller() const { return m_Controller; }

private:
    CRouterMain& m_Controller;
};

}  // namespace zozodi
