#include "zozodi/route/RouteMsgSinkProvider.h"

#include <string_view>
#include <vector>

#include "zozodi/device/Audio_sink.h"
#include "zozodi/route/CRouterMain.h"
#include "zozodi/route/IRouterMainListener.h"

namespace zozodi {
namespace {

CString text(const navcore::String& s) { return CString::fromBytes(std::string_view(s.data(), s.size())); }

// A clip arrives as the path of its file: the name is what lies between the
// last separator and the extension.
std::string_view clipName(std::string_view path) {
    const size_t slash = path.find_last_of("/\\");
    if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
    const size_t dot = path.rfind('.');
    if (dot != std::string_view::npos) path = path.substr(0, dot);
    return path;
}

bool isArrivalClip(std::string_view name) {
    for (const char* clip : RouteMsgSinkProvider::kArrivalClips)
        if (name == clip) return true;
    return false;
}

// Forwards to the controller's voice handler, asked at every call; without
// one every call does nothing and answers 0. It notes the clips of the
// message being built, so that the controller learns when the arrival is
// played.
class ForwardingAudioSink : public navcore::Audio_sink {
public:
    explicit ForwardingAudioSink(CRouterMain& controller) : m_Controller(controller) {}

    int32_t length(const navcore::String& name) override {
        zozodi::Audio_sink* voice = m_Controller.voiceHandler();
        return voice ? voice->length(text(name)) : 0;
    }
    void push(const navcore::String& name) override {
        zozodi::Audio_sink* voice = m_Controller.voiceHandler();
        if (!voice) return;
        m_Clips.push_back(isArrivalClip(clipName(std::string_view(name.data(), name.size()))));
        voice->push(text(name));
    }
    void push_pause(int32_t ms) override {
        zozodi::Audio_sink* voice = m_Controller.voiceHandler();
        if (!voice) return;
        m_Clips.push_back(false);
        voice->push_pause(ms);
    }
    void pop() override {
        zozodi::Audio_sink* voice = m_Controller.voiceHandler();
        if (!voice) return;
        if (!m_Clips.empty()) m_Clips.pop_back();
        voice->pop();
    }
    void clear() override {
        zozodi::Audio_sink* voice = m_Controller.voiceHandler();
        if (!voice) return;
        m_Clips.clear();
        voice->clear();
    }
    void play() override {
        zozodi::Audio_sink* voice = m_Controller.voiceHandler();
        if (!voice) return;
        bool arrival = false;
        for (bool clip : m_Clips) arrival = arrival || clip;
        voice->play();
        // Once the voice handler has the message: the route's removal does
        // not stop it.
        if (arrival) m_Controller.arrivalPlayed();
    }
    void stop() override {
        if (zozodi::Audio_sink* voice = m_Controller.voiceHandler()) voice->stop();
    }

private:
    CRouterMain& m_Controller;
    // Per item of the message being built: whether it is an arrival clip.
    std::vector<bool> m_Clips;
};

// The manoeuvre record: one ManoeuvreChanged per push, whatever its form.
class ManoeuvreSink : public navcore::Bitmap_sink {
public:
    explicit ManoeuvreSink(CRouterMain& controller) : m_Controller(controller) {}

    void clear() override { m_Controller.notifyListeners(IRouterMainListener::ManoeuvresCleared, 0); }
    // An image by number: the banner id and the direction of the push
    // before stay.
    void push_id(int32_t value, double distance, bool blink, uint8_t opacity) override {
        m_Controller.changeRouteRecord([&](RouteRecord& r) {
            r.value = value;
            r.distance = distance;
            r.flag1 = blink ? 1 : 0;
            r.flag2 = opacity;
        });
    }
    // The text that goes with the image just pushed: not shown here.
    void push_id_text(int32_t, const navcore::String&, bool, uint8_t) override {}
    void push_named(const navcore::String& bannerId, double distance, uint8_t opacity) override {
        const CString id = text(bannerId);
        m_Controller.changeRouteRecord([&](RouteRecord& r) {
            r.bannerId = id;
            r.distance = distance;
            r.direction = 0;
            r.flag1 = 0;
            r.flag2 = opacity;
        });
    }
    void push_to_route(const navcore::String& bannerId, double direction) override {
        const CString id = text(bannerId);
        m_Controller.changeRouteRecord([&](RouteRecord& r) {
            r.bannerId = id;
            r.distance = 0;
            r.direction = direction;
            r.flag1 = 0;
            r.flag2 = 0;
        });
    }
    void show() override { m_Controller.notifyListeners(IRouterMainListener::ManoeuvresShown, 0); }
    void hide() override { m_Controller.notifyListeners(IRouterMainListener::ManoeuvresHidden, 0); }

private:
    CRouterMain& m_Controller;
};

class BannerTextSink : public navcore::Text_sink {
public:
    explicit BannerTextSink(CRouterMain& controller) : m_Controller(controller) {}
    void set_edge(navcore::obj_id) override {}
    void show(const navcore::String& banner) override { m_Controller.setBannerText(text(banner)); }
    void hide() override { m_Controller.notifyListeners(IRouterMainListener::BannerHidden, 0); }

private:
    CRouterMain& m_Controller;
};

class FixInfoSink : public navcore::Street_name_sink {
public:
    explicit FixInfoSink(CRouterMain& controller) : m_Controller(controller) {}
    void set_edge(navcore::obj_id) override {}
    void show(const navcore::String& info) override { m_Controller.setRouteText(text(info)); }
    void hide() override { m_Controller.notifyListeners(IRouterMainListener::FixInfoHidden, 0); }

private:
    CRouterMain& m_Controller;
};

}  // namespace

navcore::Shared_ptr<navcore::Audio_sink> RouteMsgSinkProvider::audio_sink() {
    return navcore::Shared_ptr<navcore::Audio_sink>(new ForwardingAudioSink(m_Controller));
}

navcore::Shared_ptr<navcore::Bitmap_sink> RouteMsgSinkProvider::bitmap_sink() {
    return navcore::Shared_ptr<navcore::Bitmap_sink>(new ManoeuvreSink(m_Controller));
}

navcore::Shared_ptr<navcore::Text_sink> RouteMsgSinkProvider::text_sink() {
    return navcore::Shared_ptr<navcore::Text_sink>(new BannerTextSink(m_Controller));
}

navcore::Shared_ptr<navcore::Street_name_sink> RouteMsgSinkProvider::street_name_sink() {
    return navcore::Shared_ptr<navcore::Street_name_sink>(new FixInfoSink(m_Controller));
}

}  // namespace zozodi
