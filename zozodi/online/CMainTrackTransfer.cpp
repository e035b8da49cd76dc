/*
 * Uploads the user's location track to a track server over HTTP. A worker thread made by start
 * logs in once, either with the stored account or with a new account that XML-RPC creates, and
 * then loops: it waits for the period or a wake-up and posts one packet. Location fixes go into
 * whichever of two buffers is active; each post swaps the buffers and packs the other one into a
 * pending packet. That packet stays until a 2xx reply clears it. stop wakes the worker, aborts the
 * exchange in flight and waits a bounded time for the worker to end.
 */
#include "zozodi/online/CMainTrackTransfer.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "platform/log.h"
#include "platform/paths.h"
#include "zozodi/base/CThread.h"
#include "zozodi/device/AppShell.h"
#include "zozodi/framework/DeveloperProps.h"
#include "zozodi/location/CLocationFix.h"
#include "zozodi/online/CHttpRequest.h"
#include "zozodi/online/CMainConnectionManager.h"
#include "zozodi/online/TrackSettings.h"
#include "zozodi/online/XmlRpc.h"

namespace zozodi {

namespace {

// Back-off in units of the backoffUnitMs hook, indexed by the failure step of run: step 1 waits 3
// units and step 9 waits 180; the step never goes above 9.
constexpr uint8_t kTrackRetryBackoff[10] = {3, 3, 6, 6, 6, 12, 12, 30, 60, 180};

// The thread's shared_ptr keeps the service alive while run executes; reset drops that reference
// on the worker thread once run has returned.
class TrackWorker final : public CRunnable {
public:
    explicit TrackWorker(std::shared_ptr<CMainTrackTransfer> service) : m_Service(std::move(service)) {}
    int run() override {
        m_Service->run();
        m_Service.reset();
        return 0;
    }

private:
    std::shared_ptr<CMainTrackTransfer> m_Service;
};

CString serverBase(const CString& entry) {
    std::string text = entry.str();
    while (!text.empty() && text.back() == '/') text.pop_back();
    if (text.empty()) return CString();
    if (text.rfind("http://", 0) != 0 && text.rfind("https://", 0) != 0) text = "http://" + text;
    return CString::fromBytes(text);
}

// The post's header text is these lines joined by ';', so {"A: 1", "B: 2"} gives "A: 1;B: 2".
std::string joinHeaderLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty()) text += ';';
        text += line;
    }
    return text;
}

std::tm localTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's tm, so concurrent calls share no static buffer.
    localtime_r(&now, &local);
    return local;
}

}  // namespace

// A value that is not an object keeps every default. Only the first two "Track servers" entries
// are read, and entries that are not strings stay as they are. The other two keys are taken only
// when they have the right JSON type.
CMainTrackTransfer::Config CMainTrackTransfer::Config::fromDeviceData(const Json::Value& data) {
    Config config;
    if (!data.isObject()) return config;
    const Json::Value* servers = data.find("Track servers", "Track servers" + 13);
    if (servers && servers->isArray())
        for (Json::ArrayIndex i = 0; i < servers->size() && i < 2; ++i)
            if ((*servers)[i].isString()) config.servers[i] = CString::fromBytes((*servers)[i].asString());
    const Json::Value* credentials = data.find("Online credentials", "Online credentials" + 18);
    if (credentials && credentials->isString()) config.credentials = CString::fromBytes(credentials->asString());
    const Json::Value* automatic = data.find("Track auto account", "Track auto account" + 18);
    if (automatic && automatic->isBool()) config.autoAccount = automatic->asBool();
    return config;
}

// start calls shared_from_this, so the service must be owned by a shared_ptr; this is the way one
// is made.
std::shared_ptr<CMainTrackTransfer> CMainTrackTransfer::create(Config config, Hooks hooks) {
    return std::shared_ptr<CMainTrackTransfer>(new CMainTrackTransfer(std::move(config), std::move(hooks)));
}

std::shared_ptr<CMainTrackTransfer> CMainTrackTransfer::instancePtr() {
    // The heap-held pointer is never deleted, so the instance is not destroyed at exit. The
    // developer period is in seconds and is rounded to ms: 2.5 gives 2500, and anything under
    // 0.0005 rounds to 0 and becomes 1.
    static std::shared_ptr<CMainTrackTransfer>* service = new std::shared_ptr<CMainTrackTransfer>([] {
        Hooks hooks;
        hooks.basePeriodMs = static_cast<uint32_t>(developerOptions().m_TrackUploadPeriod * 1000.0 + 0.5);
        if (hooks.basePeriodMs == 0) hooks.basePeriodMs = 1;
        return create(Config::fromDeviceData(deviceProfile().deviceData()), hooks);
    }());
    return *service;
}

CMainTrackTransfer& CMainTrackTransfer::instance() { return *instancePtr(); }

CMainTrackTransfer::CMainTrackTransfer(Config config, Hooks hooks)
    : m_Config(std::move(config)), m_Hooks(std::move(hooks)) {
    // The worker's first wait before its first post is one full base period.
    m_nCurrentWait = m_Hooks.basePeriodMs;
}

CMainTrackTransfer::~CMainTrackTransfer() = default;

CMainConnectionManager& CMainTrackTransfer::connection() {
    return m_Hooks.connection ? m_Hooks.connection() : CMainConnectionManager::instance();
}

TrackSettings& CMainTrackTransfer::settings() {
    return m_Hooks.settings ? m_Hooks.settings() : TrackSettings::instance();
}

// serverUrl indexes m_Config.servers with this value, so only 0 and 1 are accepted.
void CMainTrackTransfer::setServerIndex(int index) {
    if (index != 0 && index != 1) {
        platform::log_printf("CMainTrackTransfer: \"Online Server\" %d is neither 0 nor 1; ignored", index);
        return;
    }
    m_nServer = index;
}

CString CMainTrackTransfer::serverUrl(const char* path) const {
    const CString base = serverBase(m_Config.servers[static_cast<size_t>(m_nServer.load())]);
    return base.empty() ? CString() : base + path;
}

// Server 1 is the only one that gets basic authentication, using the configured "user:password"
// credentials.
void CMainTrackTransfer::configure(CHttpRequest& request, bool userAgent) {
    request.setTimeout(600);
    request.setConnectTimeout(60);
    request.setBodyCap(kXmlRpcReplyCap);
    if (userAgent) request.addHeader(CString("User-Agent: Wayfindorix"));
    if (m_nServer == 1) request.setBasicAuth(m_Config.credentials, CURLAUTH_BASIC);
}

// The exchange in flight, so that stop can abort it; null when it ended.
void CMainTrackTransfer::track(CHttpRequest* request) {
    // Holding m_RequestLock here and in stop means a stop that comes just before registration
    // still aborts the request, because the stop flag is checked once the pointer is set.
    std::lock_guard lock(m_RequestLock);
    m_pInFlight = request;
    if (request && m_bStopRequested) request->abort();
}

// ---------------------------------------------------------------- account

bool CMainTrackTransfer::setUserInfo(const CString& login, const CString& password) {
    {
        // An empty argument keeps the stored value, so a new password can be set with an empty
        // login.
        std::lock_guard lock(m_AccountLock);
        if (!login.empty()) m_Login = login;
        if (!password.empty()) m_Password = password;
    }
    return authorize();
}

// The log-in is copied under m_AccountLock and then sent without it. Reply bytes count even when
// sending failed. A refusal clears the session name and id but leaves m_bAuthorized as it was.
bool CMainTrackTransfer::authorize() {
    CString login, password;
    {
        std::lock_guard lock(m_AccountLock);
        login = m_Login;
        password = m_Password;
    }
    if (login.empty() || password.empty()) {
        platform::log_printf("CMainTrackTransfer::authorize: login and password are not define");
        return false;
    }
    const CString url = serverUrl("/xmlrpc");
    if (url.empty()) {
        if (!m_bNoServerLogged) platform::log_printf("CMainTrackTransfer: no track server configured (\"Track servers\")");
        m_bNoServerLogged = true;
        return false;
    }
    if (!connection().connect()) return false;
    CHttpRequest request(url);
    configure(request, true);
    CXmlRpcCall call(request);
    buildMessage(call, *authMethod(login, password));
    track(&request);
    const bool sent = send(call);
    track(nullptr);
    const std::string body = request.bodyText();
    m_nBytesReceived += static_cast<uint32_t>(body.size());
    if (!sent) return false;
    CString name, id;
    const bool ok = readAuthReply(body, name, id);
    std::lock_guard lock(m_AccountLock);
    m_SessionName = ok ? name : CString();
    m_SessionId = ok ? id : CString();
    if (ok) m_bAuthorized = true;
    platform::log_printf("CMainTrackTransfer::authorize: %s", ok ? "logged in" : "log-in refused");
    return ok;
}

// No User-Agent is sent here. The result is true once the reply holds a non-empty name and secret,
// even if the setUserInfo log-in that follows fails; logIn checks m_bAuthorized for that.
bool CMainTrackTransfer::autoRegister(CString& login, CString& password) {
    const CString url = serverUrl("/xmlrpc");
    if (url.empty()) {
        if (!m_bNoServerLogged) platform::log_printf("CMainTrackTransfer: no track server configured (\"Track servers\")");
        m_bNoServerLogged = true;
        return false;
    }
    if (!connection().connect()) return false;
    CHttpRequest request(url);
    configure(request, false);
    CXmlRpcCall call(request);
    buildMessage(call, *accountMethod());
    track(&request);
    const bool sent = send(call);
    track(nullptr);
    const std::string body = request.bodyText();
    m_nBytesReceived += static_cast<uint32_t>(body.size());
    if (!sent) return false;
    CString name, secret;
    if (readAccountReply(body, name, secret) != 0 || name.empty() || secret.empty()) {
        platform::log_printf("CMainTrackTransfer::autoRegister: no account in the reply");
        return false;
    }
    login = name;
    password = secret;
    // The new account's login and password are never logged.
    platform::log_printf("CMainTrackTransfer::autoRegister: account created");
    setUserInfo(name, secret);
    return true;
}

// The worker's log-in: the stored account, or a new one when allowed.
bool CMainTrackTransfer::logIn() {
    // A new automatic account is saved to the settings before its log-in result is known. For a
    // stored account m_nStamp is taken from the upload id whether or not the log-in succeeds.
    if (m_bAuthorized) return true;
    TrackSettings& account = settings();
    if (account.needsCredentials()) {
        if (!m_Config.autoAccount) {
            platform::log_printf("CMainTrackTransfer: no track account, and \"Track auto account\" is off");
            return false;
        }
        CString login, password;
        if (!autoRegister(login, password)) return false;
        account.setLogin(login);
        account.setPassword(password);
        account.save();
        return m_bAuthorized;
    }
    const bool ok = setUserInfo(account.getLogin(), account.getPassword());
    m_nStamp = static_cast<uint32_t>(account.getUploadId());
    return ok;
}

// ---------------------------------------------------------------- fixes and packets

void CMainTrackTransfer::onLocation(const CLocationFix& fix) {
    // Fixes that arrive while the upload is not running are dropped.
    if (!m_bRunning) return;
    TrackFix t;
    t.latitude = fix.latitude;
    t.longitude = fix.longitude;
    t.heading = fix.heading;
    t.speed = fix.speed;
    t.unixTime = fix.fixTime.toUnixTime();
    addFix(t);
}

void CMainTrackTransfer::addFix(const TrackFix& fix) {
    std::lock_guard lock(m_BufferLock);
    // Fixes go to the buffer postTrackData did not most recently pack from; the swap there and
    // this append share m_BufferLock.
    m_Buffers[m_nActive].add(fix);
}

// One file per local minute, named year-month-day_hour-minute.dump. Because of O_EXCL a second
// packet in the same minute is not written.
void CMainTrackTransfer::dump(const std::vector<uint8_t>& packet) {
    const std::tm t = m_Hooks.localTime ? m_Hooks.localTime() : localTimeNow();
    char name[64];
    std::snprintf(name, sizeof name, "%04d-%02d-%02d_%02d-%02d.dump", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min);
    const std::string folder = m_Hooks.folder.empty() ? platform::app_directory() : m_Hooks.folder;
    const std::string path = folder + "/" + name;
    // Positions: private to the user. An existing file of this minute stays.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const ssize_t n = ::write(fd, packet.data(), packet.size());
    (void)n;
    ::close(fd);
}

// The buffers are swapped first, so that new fixes fill the other buffer while the previous one is
// packed. The previous one is packed only when no earlier packet is still pending. That packet is
// cleared only by a 2xx reply, so a failed post is sent again next time. An empty packet counts as
// success.
bool CMainTrackTransfer::postTrackData() {
    std::vector<uint8_t> packet;
    {
        std::lock_guard lock(m_BufferLock);
        m_nActive = 1 - m_nActive;
    }
    if (!m_bAuthorized) {
        // A session the server ended (401, 403): log in again with the account.
        bool again = false;
        {
            std::lock_guard lock(m_AccountLock);
            again = !m_Login.empty() && !m_Password.empty();
        }
        if (!again || !authorize()) {
            platform::log_printf("CMainTrackTransfer::postTrackData: authotization require");
            return false;
        }
    }
    if (!connection().connect()) return false;
    {
        std::lock_guard lock(m_BufferLock);
        if (m_Pending.empty()) {
            TrackBuffer& previous = m_Buffers[1 - m_nActive];
            if (!previous.empty()) m_Pending = previous.pack();
        }
        packet = m_Pending;
    }
    if (packet.empty()) return true;
    std::vector<std::string> lines{"Content-Type: application/octet-stream", "User-Agent: Wayfindorix",
                                   "Accept-Encoding: *"};
    {
        std::lock_guard lock(m_AccountLock);
        lines.push_back("Cookie: " + m_SessionName.str() + "=" + m_SessionId.str());
    }
    const std::string headerText = joinHeaderLines(lines);
    // The dump gets the packet before stamping. Stamping changes only the local copy, so a retry
    // stamps m_Pending afresh.
    if (m_bDump) dump(packet);
    stampTrackPacket(packet, m_nStamp);
    const CString url = serverUrl("/data");
    if (url.empty()) return false;
    CHttpRequest request;
    configure(request, false);
    CHttpPostRequest body;
    body.headerText = CString::fromBytes(headerText);
    body.data = packet.data();
    body.length = packet.size();
    track(&request);
    const bool ok = request.post(url, body);
    track(nullptr);
    if (!ok) return false;
    const int status = request.getStatusCode();
    m_nBytesReceived += static_cast<uint32_t>(request.responseHeaders().size() + request.responseBody().size());
    // A rejected session clears m_bAuthorized; the next post logs in again with the stored login
    // and password.
    if (status == 401 || status == 403) {
        m_bAuthorized = false;
        return false;
    }
    if (status < 200 || status > 299) return false;
    // Sent bytes are counted only for accepted posts: the header text, one separator byte and the
    // packet.
    m_nBytesSent += static_cast<uint32_t>(headerText.size() + 1 + packet.size());
    std::lock_guard lock(m_BufferLock);
    m_Pending.clear();
    return true;
}

// ---------------------------------------------------------------- worker

bool CMainTrackTransfer::hasWorker() const {
    std::lock_guard lock(m_WorkerLock);
    return m_bWorkerAlive;
}

// m_bWorkerAlive is set under the lock before the thread exists, so a second start returns at
// once. If thread creation fails the flags are rolled back and any stop that is waiting is woken.
void CMainTrackTransfer::start() {
    std::unique_lock lock(m_WorkerLock);
    if (m_bWorkerAlive) return;
    m_bWorkerAlive = true;
    m_bStopRequested = false;
    m_bRunning = true;
    lock.unlock();
    if (!CThread::create(new TrackWorker(shared_from_this()), CString("TrackTransfer"), true, -1, 0)) {
        std::lock_guard again(m_WorkerLock);
        m_bWorkerAlive = false;
        m_bRunning = false;
        m_WorkerCv.notify_all();
    }
}

// m_bRunning is cleared before the wake, so a woken worker leaves its loop instead of waiting
// again. The wait is bounded by stopWaitMs, so stop can return while hasWorker is still true.
void CMainTrackTransfer::stop() {
    m_bRunning = false;
    m_bStopRequested = true;
    {
        std::lock_guard lock(m_WakeLock);
        m_bWake = true;
        m_WakeCv.notify_all();
    }
    {
        // The close never waits on the track server.
        std::lock_guard lock(m_RequestLock);
        if (m_pInFlight) m_pInFlight->abort();
    }
    std::unique_lock lock(m_WorkerLock);
    m_WorkerCv.wait_for(lock, std::chrono::milliseconds(m_Hooks.stopWaitMs), [this] { return !m_bWorkerAlive; });
}

// Returns true when woken and false on timeout. The flag is cleared either way, so a wake that
// came during a post ends only the next wait, and at once.
bool CMainTrackTransfer::waitWake(uint32_t ms) {
    if (m_Hooks.onWait) m_Hooks.onWait(ms);
    std::unique_lock lock(m_WakeLock);
    const bool woken = m_WakeCv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_bWake; });
    m_bWake = false;
    return woken;
}

void CMainTrackTransfer::run() {
    // If stop came before the thread ran, no log-in is tried. A failed log-in leaves the loop
    // before any wait.
    if (!m_bStopRequested && !logIn()) {
        platform::log_printf("CMainTrackTransfer::run: log-in failed; the upload ends");
        m_bRunning = false;
    }
    while (m_bRunning) {
        if (waitWake(m_nCurrentWait)) continue;  // woken: test running again
        if (postTrackData()) {
            m_nCurrentWait = m_Hooks.basePeriodMs;
            m_nStep = 0;
        } else {
            // Each failure raises the step by one up to 9. With a 10000 ms unit the first failure
            // waits 30000 ms and the ninth and later ones wait 1800000 ms.
            m_nStep = m_nStep + 1 >= 10 ? 9 : m_nStep + 1;
            m_nCurrentWait = kTrackRetryBackoff[m_nStep] * m_Hooks.backoffUnitMs;
            platform::log_printf("CMainTrackTransfer::run: increase timeout = %d", int(m_nCurrentWait.load()));
        }
    }
    {
        // Fixes still in the buffers are discarded when the worker ends; m_Pending is left as it
        // is.
        std::lock_guard lock(m_BufferLock);
        m_Buffers[0].reset();
        m_Buffers[1].reset();
    }
    // m_bWorkerAlive is cleared last and waiters are notified under m_WorkerLock, which ends the
    // wait in stop.
    std::lock_guard lock(m_WorkerLock);
    m_bRunning = false;
    m_bWorkerAlive = false;
    m_WorkerCv.notify_all();
}

}  // namespace zozodi
