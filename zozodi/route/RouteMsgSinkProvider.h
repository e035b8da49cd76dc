#pragma once
// The routing controller's factory of guidance's message sinks. The sinks
// are quiet for now: what guidance says reaches no screen or speaker yet.
#include "navcore/msg_sink_provider.h"

namespace zozodi {

class CRouterMain;

class RouteMsgSinkProvider : public navcore::Msg_sink_provider {
public:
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
