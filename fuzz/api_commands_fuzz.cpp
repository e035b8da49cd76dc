// The remote-control commands' argument handling: each input picks a command
// and gives the text of its arguments, which the request handler parses and
// dispatches as for a POST to /api/json/<command> (or, on request, as the
// positional arguments of a request path). Whatever the arguments, the
// answer must be one well-formed reply: a JSON envelope that says success,
// or fail with an error code. Nothing may crash, hang or grow without bound.
//
// Input: one selector byte, then the argument text.
//   bits 0-3  the command (see `commands`)
//   bit 4     a position provider runs with a fix in the town
//   bit 5     the text goes as path segments ("/x/<text>"): positional args
//
// The geocoding commands run on a small town built at start-up by the map
// writer and opened through the engine host; the application commands run
// against a stand-in main thread and application host. Left out, because
// they wait by design: events.receive keeps its argument reading but never
// waits (a timeout that would wait becomes 0), show and close keep theirs
// but queue nothing for later (a positive delay becomes 1 ms), and
// waitUntilStarted waits 0 ms.
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <http_parser.h>
#include <json/reader.h>
#include <json/writer.h>

#include "mapbuild/complete_db.h"
#include "mapbuild/osm_mapping.h"
#include "mapbuild/town_plan.h"
#include "navcore/env.h"
#include "navcore/route_nav_fix.h"
#include "navcore/store2/map_host.h"
#include "platform/log.h"
#include "zozodi/api/CApiDispatcher.h"
#include "zozodi/api/CAppCommands.h"
#include "zozodi/api/CHttpApiRequestHandlerProc.h"
#include "zozodi/api/JsonText.h"
#include "zozodi/base/CThread.h"
#include "zozodi/framework/CEventQueue.h"
#include "zozodi/framework/MainThreadCall.h"
#include "zozodi/location/CLocationManager.h"
#include "zozodi/location/LocationManagerSettings.h"
#include "zozodi/search/GeocodingReply.h"

namespace {

const char* const commands[] = {
    "zozodi.api.geocoding.findAddress",      "zozodi.api.geocoding.findNearby",
    "zozodi.api.geocoding.findEnclosingRegions", "zozodi.api.geocoding.currentStreet",
    "zozodi.api.events.currentTimestamp",    "zozodi.api.events.receive",
    "zozodi.api.app.getScreenDimensions",    "zozodi.api.app.addCustomButton",
    "zozodi.api.app.removeCustomButton",     "zozodi.api.app.showAppScreen",
    "zozodi.api.app.enableUIElement",        "zozodi.api.app.show",
    "zozodi.api.app.close",                  "zozodi.api.app.waitUntilStarted",
};
constexpr size_t commandCount = sizeof commands / sizeof commands[0];

// A town of a few streets with houses, two districts, a river and a park:
// every kind of object the geocoding commands answer with.
const char* const townPlan = R"({
  "town": {"name": "Ручей", "place": "town", "origin": [37.5, 55.5],
           "size": [480, 360], "spacing": 120, "segment": 4},
  "country": "Демония", "region": "Озёрный край",
  "districts": ["Северный район", "Южный район"],
  "street-kinds": ["улица", "переулок"],
  "street-names": ["Берёзовая", "Липовая", "Кленовая", "Дубовая", "Сосновая", "Еловая"],
  "river": {"name": "река Быстрица", "north": 180, "width": 30},
  "parks": [{"name": "Городской парк", "box": [260, 240, 400, 330]}],
  "pois": [{"name": "Аптека", "at": [130, 70]}]
})";

constexpr double townLat = 55.5016, townLon = 37.5038;

// The application side: a custom-button bar that refuses an id it holds
// (kept small: the fuzzer adds buttons without end) and a screen.
class StandInHost : public zozodi::IAppCommandHost {
public:
    bool addCustomButton(const zozodi::CCustomButtonDesc& button) override {
        for (const zozodi::CString& id : m_Ids)
            if (id == button.id) return false;
        if (m_Ids.size() >= 32) m_Ids.clear();
        m_Ids.push_back(button.id);
        return true;
    }
    void removeCustomButton(const zozodi::CString& id) override {
        std::erase(m_Ids, id);
    }
    void getScreenMetrics(float& w, float& h, float& dx, float& dy) override {
        w = 84.67f;
        h = 63.5f;
        dx = dy = 96.0f;
    }

private:
    std::vector<zozodi::CString> m_Ids;
};

// A screen for showAppScreen and enableUIElement to forward to.
class FuzzScreenCommand : public zozodi::CMainThreadCommand {
    ZOZODI_CLASS(FuzzScreenCommand)
protected:
    bool executeOnMainThread(const Json::Value& args, Json::Value& result) override {
        result = args.isObject() ? args.get("value", Json::Value()) : Json::Value();
        return true;
    }
};
ZOZODI_REGISTER_CLASS(FuzzScreenCommand, zozodi::CApiCommand, "zozodi.api.app.showAppScreen.fuzz")

class FuzzElementCommand : public FuzzScreenCommand {
    ZOZODI_CLASS(FuzzElementCommand)
};
ZOZODI_REGISTER_CLASS(FuzzElementCommand, zozodi::CApiCommand, "zozodi.api.app.enableUIElement.fuzz")

struct MainLoop : zozodi::CRunnable {
    std::atomic<bool> quit{false};
    int run() override {
        zozodi::run_main_event_loop(quit, 1);
        return 0;
    }
};

struct World {
    zozodi::CRefPtr<MainLoop> loop{new MainLoop};
    zozodi::CThread* mainThread = nullptr;
    StandInHost host;
};

World* g_world = nullptr;

// Before the statics go: the main loop must not dispatch a destroyed queue.
// The engine's map and environment stay as they are: this thread's copy of
// the environment is already gone when exit handlers run.
void tearDown() {
    g_world->loop->quit = true;
    zozodi::CThread::Destroy(g_world->mainThread, false, 5000);
    zozodi::set_app_command_host(nullptr);
}

World* setUp() {
    // Lines are still formatted (client text reaches some), not written: a
    // log line per request would slow the run down to the terminal's pace.
    platform::Log_options quiet = platform::log_options();
    quiet.console = false;
    quiet.file_path.clear();
    platform::configure_log(quiet);
    auto* world = new World;
    char pattern[] = "/tmp/api_commands_fuzz.XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    const std::string dir = pattern;
    mapbuild::Map_summary summary;
    mapbuild::Database_spec spec = mapbuild::map_osm_extract(mapbuild::read_town_plan(townPlan), {}, summary);
    std::string file = dir + "/town.ndb";
    mapbuild::build_database(spec).image.write_file(file);
    navcore::open_map_database(file);
    navcore::install_map_dataset();
    // The file stays open in the engine; the name is not needed again.
    std::filesystem::remove_all(dir);

    // Route guidance has passed a street: the nearest named road at the
    // town's centre.
    Json::Value args, nearby;
    args["point"]["lat"] = townLat;
    args["point"]["lon"] = townLon;
    if (!zozodi::CApiDispatcher::instance().call(commands[1], args, nearby) || !nearby.isArray()) std::abort();
    // Its clock stands still: the street stays 10 s old, within the default
    // "maxAge" and beyond a small one.
    constexpr int64_t now = 1'000'000;
    navcore::Shared_ptr<navcore::Route_nav_fix> fix(new navcore::Route_nav_fix([] { return now; }));
    for (const Json::Value& found : nearby)
        if (found["type"] == "road") fix->record_at(found["id"].asUInt64(), now - 10'000);
    {
        navcore::Env_write_lock lock;
        lock.env().nav_fix = fix;
    }

    zozodi::set_app_command_host(&world->host);
    zozodi::CAppWaitUntilStartedCommand::maxWaitMs = 0;
    zozodi::mainEQ();  // made before the exit handler, so destroyed after it
    g_world = world;
    std::atexit(&tearDown);
    world->mainThread = zozodi::CThread::create(world->loop.get(), "MainThread", false, 0, 0);
    if (!world->mainThread) std::abort();
    while (!zozodi::main_thread_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return world;
}

// The position the commands read when no point is given: a provider of the
// fuzzer's own, the only one of the location manager, started or stopped.
class FuzzPositionProvider : public zozodi::CLocationProvider {
    ZOZODI_CLASS(FuzzPositionProvider)
public:
    bool isAvailable() override { return true; }
    bool isConfigured() override { return true; }
    bool loadDeviceSettings(const Json::Value&) override { return true; }
    int getKind() override { return kLiveReceiver; }
    bool start() override { return true; }
    void stop(int) override {}
};
ZOZODI_REGISTER_ABSTRACT_CLASS(FuzzPositionProvider, zozodi::CLocationProvider, "zozodi.locationprovider.fuzz")

FuzzPositionProvider& positionProvider() {
    static zozodi::CRefPtr<FuzzPositionProvider> provider = [] {
        zozodi::CRefPtr<FuzzPositionProvider> made(new FuzzPositionProvider);
        zozodi::CLocationManager& manager = zozodi::CLocationManager::instance();
        manager.setProviderSource(
            [made](std::vector<zozodi::CLocationProvider*>& providers) { providers.push_back(made.get()); });
        manager.settings().providerName.set(zozodi::CString(zozodi::LocationManagerSettings::disabled));
        manager.init(Json::Value(Json::objectValue));
        manager.selectProvider(manager.firstProvider());
        return made;
    }();
    return *provider;
}

void setPositionProvider(bool running) {
    zozodi::CLocationManager& manager = zozodi::CLocationManager::instance();
    FuzzPositionProvider& provider = positionProvider();
    if (!running) {
        manager.stop(false);
        return;
    }
    if (!manager.start()) std::abort();
    zozodi::CLocationFix fix;
    fix.latitude = zozodi::geocoding::toRadians(townLat);
    fix.longitude = zozodi::geocoding::toRadians(townLon);
    if (zozodi::ILocationListener* listener = provider.listener()) listener->onLocation(fix);
}

// A time-out the command waits for, or one it refuses: only a refused one
// (negative, 2^32 or more) is kept, every other becomes 0.
bool refusedNumber(const Json::Value& value) {
    if (!value.isNumeric()) return false;
    double number = value.asDouble();
    return number < 0 || !(number < 4294967296.0);
}

// The argument text with every wait taken out of it (see the top).
std::string withoutWaits(size_t command, std::string text) {
    std::string_view name = commands[command];
    bool receive = name == "zozodi.api.events.receive";
    bool delayed = name == "zozodi.api.app.show" || name == "zozodi.api.app.close";
    if (!receive && !delayed) return text;
    Json::Value args;
    if (text.empty()) {
        args = Json::Value(Json::objectValue);
    } else if (!zozodi::parseJsonText(text, args)) {
        return text;  // the handler refuses it before any command runs
    }
    if (receive) {
        if (!args.isObject()) args = Json::Value(Json::objectValue);
        if (!refusedNumber(args["timeout"])) args["timeout"] = 0;
    } else if (args.isObject() && args.isMember("delay") && args["delay"].isNumeric() &&
               args["delay"].asDouble() >= 1) {
        args["delay"] = 1;
    }
    return zozodi::compactJsonText(args);
}

[[noreturn]] void fault(const char* what, const std::string& reply) {
    std::fprintf(stderr, "api_commands_fuzz: %s\n%.4000s\n", what, reply.c_str());
    std::abort();
}

// One HTTP reply: the status line, the headers, a body of Content-Length
// bytes; a JSON one holds the envelope, its "\r\n\r\n" and perhaps a zero
// byte and trailing bytes.
void checkReply(const std::string& reply) {
    int code = 0;
    if (std::sscanf(reply.c_str(), "HTTP/1.1 %d ", &code) != 1) fault("no status line", reply);
    size_t headerEnd = reply.find("\r\n\r\n");
    if (headerEnd == std::string::npos) fault("no header end", reply);
    std::string header = reply.substr(0, headerEnd);
    std::string body = reply.substr(headerEnd + 4);
    size_t lengthAt = header.find("Content-Length: ");
    if (lengthAt == std::string::npos || std::stoull(header.substr(lengthAt + 16)) != body.size())
        fault("wrong Content-Length", reply);
    if (header.find("Content-Type: application/json") == std::string::npos) {
        if (code != 200) fault("raw reply that is not a success", reply);
        return;
    }
    size_t envelopeEnd = body.find("\n\r\n\r\n");
    if (envelopeEnd == std::string::npos) fault("no envelope end", reply);
    Json::Value envelope;
    if (!zozodi::parseJsonText(std::string_view(body).substr(0, envelopeEnd), envelope) || !envelope.isObject())
        fault("envelope is not a JSON object", reply);
    if (envelope["status"] == "success") {
        if (code != 200 || !envelope.isMember("result")) fault("success without a result", reply);
    } else if (envelope["status"] == "fail") {
        const Json::Value& error = envelope["error"];
        if (code < 400 || !error.isObject() || !error["code"].isString())
            fault("failure without an error code", reply);
        if (error.isMember("message") && !error["message"].isString()) fault("message that is not text", reply);
    } else {
        fault("envelope without a status", reply);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World* world = setUp();
    (void)world;
    if (size < 1 || size > 8192) return 0;
    const size_t command = (data[0] & 0x0F) % commandCount;
    setPositionProvider(data[0] & 0x10);
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    // Positional arguments have no names, so nothing in them can wait: but
    // events.receive without names waits the default time.
    const bool positional = (data[0] & 0x20) && std::string_view(commands[command]) != "zozodi.api.events.receive";
    std::string path = std::string("/api/json/") + commands[command];
    if (positional) {
        path += "/x/" + text;
        text.clear();
    } else {
        text = withoutWaits(command, std::move(text));
    }

    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return 0;
    std::string reply;
    std::thread reader([&] {
        char buffer[65536];
        for (;;) {
            ssize_t got = recv(fds[0], buffer, sizeof buffer, 0);
            if (got <= 0) break;
            reply.append(buffer, size_t(got));
            if (reply.size() > (64u << 20)) fault("reply beyond 64 MiB", reply.substr(0, 4000));
        }
    });
    {
        zozodi::CRefPtr<zozodi::CHttpApiRequestHandlerProc> handler(
            new zozodi::CHttpApiRequestHandlerProc(fds[1], {}, nullptr));
        handler->handleRequest(HTTP_POST, path, "", text);
        // The answer waits in the handler's reply until the connection sends it.
        handler->reply().sendAll(fds[1], 5000);
        handler->closeSocket();
    }
    reader.join();
    close(fds[0]);
    // A path the URL parser would not have given the handler may be refused
    // as such; everything else is one JSON reply.
    checkReply(reply);
    return 0;
}
