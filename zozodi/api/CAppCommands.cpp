#include "zozodi/api/CAppCommands.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "zozodi/api/CApiDispatcher.h"
#include "zozodi/framework/AppReady.h"
#include "zozodi/framework/CloseSaveReport.h"
#include "zozodi/framework/AppEvents.h"
#include "zozodi/framework/CEventQueue.h"
#include "zozodi/framework/MainThreadCall.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CAppWaitUntilStartedCommand, CApiCommand, "zozodi.api.app.waitUntilStarted")
ZOZODI_REGISTER_CLASS(CAppShowCommand, CApiCommand, "zozodi.api.app.show")
ZOZODI_REGISTER_CLASS(CAppCloseCommand, CApiCommand, "zozodi.api.app.close")
ZOZODI_REGISTER_CLASS(CAppAddCustomButtonCommand, CApiCommand, "zozodi.api.app.addCustomButton")
ZOZODI_REGISTER_CLASS(CAppRemoveCustomButtonCommand, CApiCommand, "zozodi.api.app.removeCustomButton")
ZOZODI_REGISTER_CLASS(CAppShowAppScreenCommand, CApiCommand, "zozodi.api.app.showAppScreen")
ZOZODI_REGISTER_CLASS(CAppEnableUIElementCommand, CApiCommand, "zozodi.api.app.enableUIElement")
ZOZODI_REGISTER_CLASS(CAppGetScreenDimensionsCommand, CApiCommand, "zozodi.api.app.getScreenDimensions")

namespace {

std::atomic<IAppCommandHost*> g_host{nullptr};

// Client text enters an error message only this far (cut at a character).
constexpr size_t maxEchoedBytes = 256;

// A named argument; null when absent, and for any arguments that are not an
// object (positional arguments have no names).
const Json::Value* member(const Json::Value& value, const char* key) {
    return value.isObject() ? value.find(key, key + std::strlen(key)) : nullptr;
}

bool fail(Json::Value& result, const char* code, const char* message) {
    CApiCommand::setError(result, code, message);
    return false;
}

// A JSON number as an integer, truncated toward zero; numbers beyond the
// 64-bit range saturate instead of failing the conversion.
int64_t truncated(const Json::Value& number) {
    const double value = number.asDouble();
    if (!(value > -9.0e18)) return static_cast<int64_t>(-9.0e18);
    if (!(value < 9.0e18)) return static_cast<int64_t>(9.0e18);
    return static_cast<int64_t>(value);
}

// A double narrowed to float; beyond float's range it saturates.
float narrowed(double value) { return static_cast<float>(std::clamp(value, -double(FLT_MAX), double(FLT_MAX))); }

// A float truncated to milliseconds; negative values give 0, huge ones saturate.
uint32_t truncatedMs(float value) {
    if (!(value > 0.0f)) return 0;
    if (value >= 4294967295.0f) return UINT32_MAX;
    return static_cast<uint32_t>(value);
}

// Reads "delay": false (message in result) when present and not a number;
// delayMs stays 0 for an absent, zero or negative delay.
bool readDelay(const Json::Value& args, const char* message, uint32_t& delayMs, Json::Value& result) {
    const Json::Value* delay = member(args, "delay");
    if (!delay) return true;
    if (!delay->isNumeric()) return fail(result, "invalidArguments", message);
    const int64_t ms = truncated(*delay);
    delayMs = ms <= 0 ? 0 : static_cast<uint32_t>(std::min<int64_t>(ms, UINT32_MAX));
    return true;
}

void postOnMainQueue(CEvent* event, uint32_t delayMs) {
    CRefPtr<CEvent> counted(event);
    if (delayMs > 0) {
        mainEQ().postDelayed(counted, delayMs);
    } else {
        mainEQ().post(counted);
    }
}

// A required string argument: "key <name> is required" when absent,
// "<name> must be string" when of another type.
bool readRequiredString(const Json::Value& args, const char* key, std::string& out, Json::Value& result) {
    const Json::Value* value = member(args, key);
    if (!value) return fail(result, "invalidArguments", (std::string("key <") + key + "> is required").c_str());
    if (!value->isString()) return fail(result, "invalidArguments", (std::string("<") + key + "> must be string").c_str());
    out = value->asString();
    return true;
}

// The text cut to at most `limit` bytes, at a character boundary.
std::string bounded(const std::string& text, size_t limit) {
    if (text.size() <= limit) return text;
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

// A colour object {"r", "g", "b", "a"}, 0 to 255 each: every number given
// replaces its component (as a whole number, scaled to 0..1 and clamped);
// giving red, green or blue makes the colour opaque unless alpha is given.
void parseJsonColor(const Json::Value* value, CCustomButtonColor& color) {
    if (!value) return;
    auto component = [](const Json::Value& number) {
        return std::clamp(static_cast<float>(truncated(number)) * (1.0f / 255.0f), 0.0f, 1.0f);
    };
    float* channels[] = {&color.r, &color.g, &color.b};
    const char* keys[] = {"r", "g", "b"};
    for (int i = 0; i < 3; ++i) {
        const Json::Value* c = member(*value, keys[i]);
        if (c && c->isNumeric()) {
            *channels[i] = component(*c);
            color.a = 1.0f;
        }
    }
    const Json::Value* alpha = member(*value, "a");
    if (alpha && alpha->isNumeric()) color.a = component(*alpha);
}

void readLook(const Json::Value* look, CCustomButtonDesc& button, int index) {
    if (!look) return;
    parseJsonColor(member(*look, "backgroundColor"), button.background[index]);
    parseJsonColor(member(*look, "textColor"), button.textColor[index]);
    parseJsonColor(member(*look, "frameColor"), button.frameColor[index]);
    const Json::Value* width = member(*look, "frameWidth");
    if (width && width->isNumeric() && width->asDouble() > 0) button.frameWidth[index] = narrowed(width->asDouble());
    const Json::Value* height = member(*look, "textHeight");
    if (height && height->isNumeric() && height->asDouble() > 0)
        button.textHeight[index] = narrowed(height->asDouble());
}

void readStyle(const Json::Value& style, CCustomButtonDesc& button) {
    const Json::Value* box = member(style, "bbox");
    const Json::Value* corners[4] = {};
    const char* keys[] = {"x1", "y1", "x2", "y2"};
    bool boxGiven = box != nullptr;
    for (int i = 0; i < 4 && boxGiven; ++i) {
        corners[i] = member(*box, keys[i]);
        boxGiven = corners[i] && corners[i]->isNumeric();
    }
    if (boxGiven) {
        const float x1 = narrowed(corners[0]->asDouble()), y1 = narrowed(corners[1]->asDouble());
        const float x2 = narrowed(corners[2]->asDouble()), y2 = narrowed(corners[3]->asDouble());
        button.x = x1;
        button.y = y1;
        button.width = x2 - x1;
        button.height = y2 - y1;
    }
    float period = 0, dutyCycle = 0;
    if (const Json::Value* p = member(style, "flashPeriod"); p && p->isNumeric()) period = narrowed(p->asDouble());
    if (const Json::Value* d = member(style, "flashDutyCycle"); d && d->isNumeric())
        dutyCycle = narrowed(d->asDouble());
    if (period > 0 && dutyCycle > 0) {
        const float on = dutyCycle * period * 1000.0f;
        button.flashOnMs = truncatedMs(on);
        button.flashOffMs = truncatedMs(period * 1000.0f - static_cast<float>(button.flashOnMs));
        if (button.flashOnMs == 0 || button.flashOffMs == 0) button.flashOnMs = button.flashOffMs = 0;
    }
    const Json::Value* normal = member(style, "default");
    readLook(normal ? normal : member(style, "Default"), button, CCustomButtonDesc::normal);
    readLook(member(style, "highlighted"), button, CCustomButtonDesc::highlighted);
}

// How far from the screen a button may reach, in screen sizes. The bar
// draws a button wherever its box says; geometry millions of screens away
// keeps the curve flattener busy for ever and the main thread with it.
constexpr float maxScreensAway = 4.0f;

std::string numberText(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

// Why the button cannot be drawn on a screen of `widthMm` x `heightMm`, or
// nothing: its box must lie within maxScreensAway screens of the screen,
// its frame width and text height within the screen's larger side. A
// screen without a size (no application object yet) checks nothing.
std::string offScreen(const CCustomButtonDesc& button, float widthMm, float heightMm) {
    if (!(widthMm > 0.0f && heightMm > 0.0f)) return {};
    const float x1 = -maxScreensAway * widthMm, x2 = (maxScreensAway + 1.0f) * widthMm;
    const float y1 = -maxScreensAway * heightMm, y2 = (maxScreensAway + 1.0f) * heightMm;
    const float xs[2] = {button.x, button.x + button.width}, ys[2] = {button.y, button.y + button.height};
    bool inside = true;
    for (int i = 0; i < 2; ++i)
        inside = inside && xs[i] >= x1 && xs[i] <= x2 && ys[i] >= y1 && ys[i] <= y2;
    if (!inside)
        return "<bbox> must lie within " + numberText(maxScreensAway) + " screens of the screen: x from " +
               numberText(x1) + " to " + numberText(x2) + ", y from " + numberText(y1) + " to " + numberText(y2);
    const float side = std::max(widthMm, heightMm);
    for (int look = 0; look < 2; ++look) {
        if (button.frameWidth[look] > side) return "<frameWidth> must be at most " + numberText(side);
        if (button.textHeight[look] > side) return "<textHeight> must be at most " + numberText(side);
    }
    return {};
}

// Runs "<prefix><id>" with the caller's arguments and result; the id comes
// from the argument `key`.
bool forwardToSubCommand(const Json::Value& args, Json::Value& result, const char* key, const char* prefix) {
    std::string id;
    if (!readRequiredString(args, key, id, result)) return false;
    return CApiDispatcher::instance().call(CString::fromBytes(prefix + id), args, result);
}

}  // namespace

void set_app_command_host(IAppCommandHost* host) { g_host = host; }

IAppCommandHost* app_command_host() { return g_host.load(); }

bool CAppWaitUntilStartedCommand::execute(const Json::Value&, Json::Value& result) {
    if (!wait_app_ready(maxWaitMs.load())) return fail(result, "internalError", "application did not start in time");
    return true;
}

bool CAppShowCommand::execute(const Json::Value& args, Json::Value& result) {
    const Json::Value* show = member(args, "show");
    if (!show) return fail(result, "invalidArguments", "key <show> not found");
    if (!show->isBool()) return fail(result, "invalidArguments", "<show> must be bool");
    uint32_t delayMs = 0;
    if (!readDelay(args, "key <delay> must be int", delayMs, result)) return false;
    auto* event = new CShowAppEvent;
    event->m_bShow = show->asBool() ? 1 : 0;
    postOnMainQueue(event, delayMs);
    return true;
}

bool CAppCloseCommand::execute(const Json::Value& args, Json::Value& result) {
    uint32_t delayMs = 0;
    if (!readDelay(args, "delay must be int", delayMs, result)) return false;
    const bool waitForSave = delayMs == 0 && close_save_reports_expected();
    const uint64_t made = close_save_reports_made();
    postOnMainQueue(new CCloseAppEvent, delayMs);
    if (!waitForSave) return true;
    std::optional<CloseSaveOutcome> outcome = wait_close_save(made, maxSaveWaitMs);
    if (outcome && !outcome->saved)
        return fail(result, "ioError", ("closing; the settings could not be saved: " + outcome->reason).c_str());
    return true;
}

bool CAppAddCustomButtonCommand::readButton(const Json::Value& args, CCustomButtonDesc& button,
                                            Json::Value& result) {
    std::string text, id;
    if (!readRequiredString(args, "text", text, result)) return false;
    if (!readRequiredString(args, "buttonId", id, result)) return false;
    // A client learns what was wrong with every refusal.
    if (text.empty()) return fail(result, "invalidArguments", "<text> must not be empty");
    if (id.empty()) return fail(result, "invalidArguments", "<buttonId> must not be empty");
    button = CCustomButtonDesc();
    button.text = CString::fromBytes(text);
    button.id = CString::fromBytes(id);
    // Text that is not UTF-8 would reach the bar as an empty string.
    if (button.text.empty()) return fail(result, "invalidArguments", "<text> must be UTF-8 text");
    if (button.id.empty()) return fail(result, "invalidArguments", "<buttonId> must be UTF-8 text");
    const Json::Value* insertBefore = member(args, "insertBefore");
    if (insertBefore && insertBefore->isString()) button.insertBefore = CString::fromBytes(insertBefore->asString());
    if (const Json::Value* style = member(args, "style")) readStyle(*style, button);
    return true;
}

bool CAppAddCustomButtonCommand::execute(const Json::Value& args, Json::Value& result) {
    CCustomButtonDesc button;
    if (!readButton(args, button, result)) return false;
    bool added = false;
    std::string refusal;
    if (!CMainThreadCommand::runOnMainThread(result, [&] {
            IAppCommandHost* host = app_command_host();
            if (!host) return;
            float widthMm = 0, heightMm = 0, dpiX = 96.0f, dpiY = 96.0f;
            host->getScreenMetrics(widthMm, heightMm, dpiX, dpiY);
            refusal = offScreen(button, widthMm, heightMm);
            if (refusal.empty()) added = host->addCustomButton(button);
        }))
        return false;
    if (!refusal.empty()) return fail(result, "invalidArguments", refusal.c_str());
    if (added) return true;
    std::string message = "Unable to add button <" + bounded(button.id.str(), maxEchoedBytes) +
                          ">, check if application UI is enabled or if the button with the same id already exists";
    return fail(result, "internalError", message.c_str());
}

bool CAppRemoveCustomButtonCommand::execute(const Json::Value& args, Json::Value& result) {
    std::string id;
    if (!readRequiredString(args, "buttonId", id, result)) return false;
    const CString buttonId = CString::fromBytes(id);
    return CMainThreadCommand::runOnMainThread(result, [&] {
        if (IAppCommandHost* host = app_command_host()) host->removeCustomButton(buttonId);
    });
}

bool CAppShowAppScreenCommand::execute(const Json::Value& args, Json::Value& result) {
    return forwardToSubCommand(args, result, "screenId", "zozodi.api.app.showAppScreen.");
}

bool CAppEnableUIElementCommand::execute(const Json::Value& args, Json::Value& result) {
    return forwardToSubCommand(args, result, "elementId", "zozodi.api.app.enableUIElement.");
}

bool CAppGetScreenDimensionsCommand::execute(const Json::Value&, Json::Value& result) {
    float width = 0, height = 0, dpiX = 96.0f, dpiY = 96.0f;
    // Without a main thread there is no application object to ask.
    if (main_thread_running()) {
        Json::Value error;
        if (!CMainThreadCommand::runOnMainThread(error, [&] {
                if (IAppCommandHost* host = app_command_host()) host->getScreenMetrics(width, height, dpiX, dpiY);
            })) {
            result = error;
            return false;
        }
    }
    constexpr float perMillimetre = 0.03937008f;
    Json::Value answer(Json::objectValue);
    answer["width"] = width;
    answer["height"] = height;
    answer["pixelWidth"] = static_cast<int>(dpiX * width * perMillimetre + 0.5f);
    answer["pixelHeight"] = static_cast<int>(dpiY * height * perMillimetre + 0.5f);
    answer["dpi"] = dpiX;
    result = answer;
    return true;
}

}  // namespace zozodi
