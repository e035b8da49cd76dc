#include "zozodi/route/RouteMsgSinkProvider.h"

namespace zozodi {
namespace {

class QuietAudioSink : public navcore::Audio_sink {
public:
    int32_t length(const navcore::String&) override { return 0; }
    void push(const navcore::String&) override {}
    void push_pause(int32_t) override {}
    void pop() override {}
    void clear() override {}
    void play() override {}
    void stop() override {}
};

class QuietBitmapSink : public navcore::Bitmap_sink {
public:
    void clear() override {}
    void push_id(int32_t, double, bool, uint8_t) override {}
    void push_id_text(int32_t, const navcore::String&, bool, uint8_t) override {}
    void push_named(const navcore::String&, double, uint8_t) override {}
    void push_to_route(const navcore::String&, double) override {}
    void show() override {}
    void hide() override {}
};

class QuietTextSink : public navcore::Text_sink {
public:
    void set_edge(navcore::obj_id) override {}
    void show(const navcore::String&) override {}
    void hide() override {}
};

class QuietStreetNameSink : public navcore::Street_name_sink {
public:
    void set_edge(navcore::obj_id) override {}
    void show(const navcore::String&) override {}
    void hide() override {}
};

}  // namespace

navcore::Shared_ptr<navcore::Audio_sink> RouteMsgSinkProvider::audio_sink() {
    return navcore::Shared_ptr<navcore::Audio_sink>(new QuietAudioSink);
}

navcore::Shared_ptr<navcore::Bitmap_sink> RouteMsgSinkProvider::bitmap_sink() {
    return navcore::Shared_ptr<navcore::Bitmap_sink>(new QuietBitmapSink);
}

navcore::Shared_ptr<navcore::Text_sink> RouteMsgSinkProvider::text_sink() {
    return navcore::Shared_ptr<navcore::Text_sink>(new QuietTextSink);
}

navcore::Shared_ptr<navcore::Street_name_sink> RouteMsgSinkProvider::street_name_sink() {
    return navcore::Shared_ptr<navcore::Street_name_sink>(new QuietStreetNameSink);
}

}  // namespace zozodi
