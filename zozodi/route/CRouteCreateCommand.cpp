/*
 * Handles the route-create API command. It reads and checks the arguments, may put the current GPS
 * fix first in the point list, may switch the router's strategy, and then queues one route request
 * through routeOfPoints. A RequestOutcome made for this call rides along with that request. Unless
 * the call is async, the command waits on the request's done event and answers from what this one
 * request reported, adding the off-map refusal text when there is one.
 */
#include <atomic>
#include <mutex>
#include <string>

#include "navcore/env.h"
#include "navcore/router/route_manager.h"
#include "navcore/router/route_request.h"
#include "navcore/router/work_item.h"
#include "zozodi/location/CLocationFix.h"
#include "zozodi/location/CLocationManager.h"
#include "zozodi/route/CRouteCommands.h"
#include "zozodi/route/RouteOfPoints.h"
#include "zozodi/route/RoutePointsArgument.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CRouteCreateCommand, CApiCommand, "zozodi.api.route.create")

namespace {

// Radians to degrees, as route points from a fix have always been made.
constexpr float kRadiansToDegrees = 57.29578f;

// Returns args[key] only when args is an object; for any other JSON type it returns a shared null
// value, so the isString and isBool tests that follow simply see null.
const Json::Value& member(const Json::Value& args, const char* key) {
    static const Json::Value none;
    return args.isObject() ? args[key] : none;
}

// Records the error code and message in result and returns false, so each check can end execute
// with a single return.
bool fail(Json::Value& result, const char* code, const char* message) {
    CApiCommand::setError(result, code, message);
    return false;
}

// What one request reported: finished, or an error (also one followed by
// finished). Runs on the route manager's thread.
class RequestOutcome : public navcore::Work_listener {
public:
    // Only finished and error decide the outcome; start and progress reports are ignored.
    void started(int32_t) override {}
    void progress(int32_t, double) override {}
    // The release store pairs with the acquire loads in succeeded, which runs on the command's
    // thread after wait_done.
    void finished(int32_t) override { m_Finished.store(true, std::memory_order_release); }
    void error(int32_t, int32_t code, const std::string& message) override {
        // Only an off-map refusal keeps its message. It is copied under the lock because refusal()
        // reads it from the command's thread.
        if (code == navcore::Route_request_base::code_point_off_map) {
            std::lock_guard<std::mutex> guard(m_Lock);
            m_Refusal = message;
        }
        // Any error marks the request failed, even when finished comes after it.
        m_Failed.store(true, std::memory_order_release);
    }

    // True only when finished came and no error did: error followed by finished gives false, and
    // finished alone gives true.
    bool succeeded() const {
        return m_Finished.load(std::memory_order_acquire) && !m_Failed.load(std::memory_order_acquire);
    }
    // Why the request refused its points (a point off the routing map);
    // empty for any other failure.
    std::string refusal() const {
        std::lock_guard<std::mutex> guard(m_Lock);
        return m_Refusal;
    }

private:
    std::atomic<bool> m_Finished{false};
    std::atomic<bool> m_Failed{false};
    mutable std::mutex m_Lock;
    std::string m_Refusal;
};

}  // namespace

bool CRouteCreateCommand::execute(const Json::Value& args, Json::Value& result) {
    // Strategy and fromCurrentLocation are read leniently. A non-string strategy counts as none,
    // and a non-bool flag counts as false.
    const Json::Value& strategyArg = member(args, "strategy");
    const std::string strategy = strategyArg.isString() ? strategyArg.asString() : std::string();
    const Json::Value& fromArg = member(args, "fromCurrentLocation");
    const bool fromCurrentLocation = fromArg.isBool() && fromArg.asBool();

    // points must be present. A null value passes this test and the next one, but it counts as
    // zero points below.
    if (!args.isObject() || !args.isMember("points")) return fail(result, "invalidArguments", "key <points> not found");
    const Json::Value& points = args["points"];
    if (!points.isArray() && !points.isNull())
        return fail(result, "invalidArguments", "key <points> must be array of points");
    const Json::ArrayIndex given = points.isArray() ? points.size() : 0;
    // At least two points are needed, or one when the current location supplies the start. For
    // example, one point with fromCurrentLocation true gives 1 >= 1 and passes; with the flag
    // false, 1 < 2 fails.
    if (given < (fromCurrentLocation ? 1u : 2u))
        return fail(result, "invalidArguments", "array of points must contains at least 2 point");

    RoutePointArray list;
    if (fromCurrentLocation) {
        CLocationManager& locations = CLocationManager::instance();
        // The fix is only read while the location manager is running; otherwise the command fails
        // before any points are read.
        if (!locations.isRunning())
            return fail(result, "deviceNotReady", "GPS not connected, unable to determine current location");
        const CLocationFix fix = locations.currentFix();
        // The negated > test rejects a zero, a negative and a NaN accuracy alike.
        if (!(fix.horizontalAccuracy > 0))
            return fail(result, "deviceNotReady", "GPS data unreliable, unable to determine current location");
        // The fix holds radians, and each coordinate is multiplied into degrees (1.0 rad becomes
        // about 57.3) before it is pushed as the first point.
        list.pushBack({float(fix.latitude) * kRadiansToDegrees, float(fix.longitude) * kRadiansToDegrees});
    }
    // readRoutePoints appends the given points after any current-location point, and it fills
    // result with its own error when it fails.
    if (!readRoutePoints(points, list, result)) return false;

    // The strategy is switched before the route is queued, so the new request runs under it. An
    // unknown name or a missing manager fails the command and queues nothing.
    if (!strategy.empty()) {
        navcore::Shared_ptr<navcore::Route_manager> manager = navcore::Env_ref::get().route_manager;
        if (!manager || !manager->select_strategy(strategy))
            return fail(result, "invalidArguments", "invalid strategy name");
    }

    bool async = false;
    // When async is present it must be a bool; when it is absent the call is synchronous.
    if (args.isMember("async")) {
        const Json::Value& asyncArg = args["async"];
        if (!asyncArg.isBool()) return fail(result, "invalidArguments", "key <async> must be bool");
        async = asyncArg.asBool();
    }

    // Each call hears its own request only: concurrent creates, re-routes
    // and removals do not decide its answer.
    navcore::Shared_ptr<RequestOutcome> outcome(new RequestOutcome);
    navcore::Shared_ptr<navcore::Work_item> request;
    // routeOfPoints returns zero when nothing was queued; otherwise it hands the queued work item
    // back through the pointer, with outcome among its listeners.
    const int queued = routeOfPoints(list, navcore::Shared_ptr<navcore::Work_listener>(outcome), &request);
    // Nothing was accepted (routing disabled): waiting could only time out.
    if (!queued || !request) return fail(result, "routingError", "specified route could not be made");
    // An async call answers success at once, and the request's later outcome is not reported to
    // the caller.
    if (async) return true;
    // Set when the request has run, was refused or was dropped.
    request->wait_done(kWaitMs);
    // A request asked to abort counts as failed even if it reported finished. So does a wait that
    // timed out, because succeeded() is then still false.
    if (!outcome->succeeded() || request->abort_requested()) {
        const std::string refusal = outcome->refusal();
        // Only an off-map refusal adds its message to the error text; every other failure gets the
        // plain message.
        if (!refusal.empty()) {
            const std::string message = "specified route could not be made: " + refusal;
            return fail(result, "routingError", message.c_str());
        }
        return fail(result, "routingError", "specified route could not be made");
    }
    return true;
}

}  // namespace zozodi
