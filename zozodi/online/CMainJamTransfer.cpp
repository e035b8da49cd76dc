/*
 * Downloads traffic jams for the map on a worker thread and applies each reply to the navigation
 * engine's jam table. start makes one JamWorker, which holds the service through shared_from_this.
 * Its run loop waits until the app is ready and makes sure a region list exists. It then repeats:
 * download, apply, tell the listeners, wait. Failures rotate through the configured hosts and back
 * off between tries. stop clears m_bRunning, wakes the wait, aborts both requests and waits a
 * bounded time for the worker to end. Listeners are called on the worker with codes 0 (data), 1
 * (state change) and 2 (region list). Separate locks guard the request texts, the request objects,
 * the worker flags and the wait.
 */
#include "zozodi/online/CMainJamTransfer.h"

#include <curl/curl.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "navcore/env.h"
#include "navcore/store2/jam_table.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/regular_file.h"
#include "platform/wait.h"
#include "zozodi/base/CThread.h"
#include "zozodi/base/JsonReader.h"
#include "zozodi/device/AppShell.h"
#include "zozodi/framework/AppReady.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/online/CHttpRequest.h"
#include "zozodi/online/CMainConnectionManager.h"
#include "zozodi/online/HttpLogText.h"

namespace zozodi {

namespace {

// Waits after failures, in units of the backoffUnitMs hook; run's m_nStep indexes the table and
// stops at the last entry.
constexpr uint8_t kJamRetryBackoff[10] = {3, 3, 6, 6, 6, 12, 12, 30, 60, 180};

// Runs the service's worker and keeps the service alive while it runs.
class JamWorker final : public CRunnable {
public:
    explicit JamWorker(std::shared_ptr<CMainJamTransfer> service) : m_Service(std::move(service)) {}
    // The reference is dropped as soon as run returns, not when the runnable itself goes.
    int run() override {
        m_Service->run();
        m_Service.reset();
        return 0;
    }

private:
    std::shared_ptr<CMainJamTransfer> m_Service;
};

// "[http://|https://]host[:port]" into its scheme and host[:port].
void splitServer(const CString& entry, CString& scheme, CString& host) {
    std::string text = entry.str();
    scheme = CString("http://");
    if (text.rfind("https://", 0) == 0) {
        scheme = CString("https://");
        text = text.substr(8);
    } else if (text.rfind("http://", 0) == 0) {
        text = text.substr(7);
    }
    while (!text.empty() && text.back() == '/') text.pop_back();
    host = CString::fromBytes(text);
}

int64_t localNowDefault() {
    // Local wall-clock seconds: UTC seconds plus the zone's offset. isDataStale compares this with
    // the last update.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return int64_t(now) + local.tm_gmtoff;
}

std::string escape(const CString& value) {
    // A null result from curl gives an empty string, so the parameter goes out with an empty
    // value.
    char* escaped = curl_easy_escape(nullptr, value.c_str(), static_cast<int>(value.view().size()));
    if (!escaped) return std::string();
    std::string out(escaped);
    curl_free(escaped);
    return out;
}

}  // namespace

CMainJamTransfer::Config CMainJamTransfer::Config::fromDeviceData(const Json::Value& data) {
    Config config;
    // A value that is not an object gives an empty config; the constructor still pads the server
    // list.
    if (!data.isObject()) return config;
    // find takes the member name as a begin and end pointer; the added number is the name's
    // length.
    const Json::Value* servers = data.find("Traffic servers", "Traffic servers" + 15);
    if (servers && servers->isArray())
        for (const Json::Value& s : *servers)
            if (config.servers.size() < kHostCount) config.servers.push_back(s.isString() ? CString::fromBytes(s.asString()) : CString());
    const Json::Value* regions = data.find("Traffic regions server", "Traffic regions server" + 22);
    if (regions && regions->isString()) config.regionsServer = CString::fromBytes(regions->asString());
    const Json::Value* credentials = data.find("Online credentials", "Online credentials" + 18);
    if (credentials && credentials->isString()) config.credentials = CString::fromBytes(credentials->asString());
    return config;
}

std::shared_ptr<CMainJamTransfer> CMainJamTransfer::create(Config config, Hooks hooks) {
    // Always owned by a shared_ptr, because start hands shared_from_this to the worker.
    return std::shared_ptr<CMainJamTransfer>(new CMainJamTransfer(std::move(config), std::move(hooks)));
}

std::shared_ptr<CMainJamTransfer> CMainJamTransfer::instancePtr() {
    // Never destroyed before exit's end: a late worker holds its own reference.
    static std::shared_ptr<CMainJamTransfer>* service =
        new std::shared_ptr<CMainJamTransfer>(create(Config::fromDeviceData(deviceProfile().deviceData())));
    return *service;
}

CMainJamTransfer& CMainJamTransfer::instance() { return *instancePtr(); }

CMainJamTransfer::CMainJamTransfer(Config config, Hooks hooks) : m_Config(std::move(config)), m_Hooks(std::move(hooks)) {
    // Every host index below kHostCount now has an entry; missing ones are empty and download logs
    // them once.
    m_Config.servers.resize(kHostCount);
    // One more slot than hosts: index kHostCount stands for the region-list server.
    m_EmptyLogged.assign(kHostCount + 1, false);
    if (!m_Hooks.localNow) m_Hooks.localNow = &localNowDefault;
    updateHost();
    // Reads only the file: with no file it marks the list as awaited and downloads nothing.
    loadRegions(false);
    std::lock_guard lock(m_RequestLock);
    // The jam request is made once and reused for every download; its body is capped at
    // kJamReplyCap.
    m_pRequest = std::make_unique<CHttpRequest>();
    m_pRequest->setHttp11();
    m_pRequest->setTimeout(600);
    m_pRequest->setConnectTimeout(60);
    m_pRequest->setBodyCap(kJamReplyCap);
}

CMainJamTransfer::~CMainJamTransfer() = default;

std::string CMainJamTransfer::folder() const {
    // An empty folder hook means the app directory.
    return m_Hooks.folder.empty() ? platform::app_directory() : m_Hooks.folder;
}

CMainConnectionManager& CMainJamTransfer::connection() {
    // Each call asks the hook, or the process's connection manager, so a test can swap the
    // manager.
    return m_Hooks.connection ? m_Hooks.connection() : CMainConnectionManager::instance();
}

navcore::Shared_ptr<navcore::Jam_table_ref> CMainJamTransfer::holder() {
    // The hook comes first, then the engine's current holder. Only when both are missing is a
    // holder made under the write lock, and the lock's check keeps a holder made meanwhile.
    if (m_Hooks.holder) return m_Hooks.holder();
    if (navcore::Shared_ptr<navcore::Jam_table_ref> current = navcore::Env_ref::get().jam_table_ref) return current;
    // No engine host yet (no map opened): the engine's holder is made here,
    // so that traffic applies without a map too.
    navcore::Env_write_lock lock;
    navcore::Env& env = lock.env();
    if (!env.jam_table_ref) env.jam_table_ref = navcore::Shared_ptr<navcore::Jam_table_ref>(new navcore::Jam_table_ref);
    return env.jam_table_ref;
}

// ---------------------------------------------------------------- listeners

void CMainJamTransfer::add(IJamTransferListener* listener) {
    // Inserted at the front, so the newest listener is told first.
    std::lock_guard lock(m_ListenerLock);
    m_Listeners.insert(m_Listeners.begin(), listener);
}

void CMainJamTransfer::remove(IJamTransferListener* listener) {
    // Removes the first match only; a listener not in the list is ignored.
    std::lock_guard lock(m_ListenerLock);
    for (auto it = m_Listeners.begin(); it != m_Listeners.end(); ++it)
        if (*it == listener) {
            m_Listeners.erase(it);
            return;
        }
}

void CMainJamTransfer::notify(int code) {
    // Runs on the worker with the listener lock held for the whole walk, so add and remove from
    // other threads wait until every listener has returned.
    std::lock_guard lock(m_ListenerLock);
    // A listener may remove itself (or another) during its call: each is
    // asked only while it is still in the list.
    const std::vector<IJamTransferListener*> walk = m_Listeners;
    for (IJamTransferListener* l : walk)
        if (std::find(m_Listeners.begin(), m_Listeners.end(), l) != m_Listeners.end()) l->onStatus(code);
}

// Returns 1 and tells no one while neither the jam loop nor a region-list download runs; otherwise
// 0.
int CMainJamTransfer::onProgress(double dltotal, double dlnow, double ultotal, double ulnow) {
    if (!m_bRunning && !m_bRegionsDownload) return 1;
    std::lock_guard lock(m_ListenerLock);
    const std::vector<IJamTransferListener*> walk = m_Listeners;
    for (IJamTransferListener* l : walk)
        if (std::find(m_Listeners.begin(), m_Listeners.end(), l) != m_Listeners.end())
            l->onProgress(dltotal, dlnow, ultotal, ulnow);
    return 0;
}

void CMainJamTransfer::setState(int state, bool announce) {
    // Listeners hear every announced change as code 1.
    m_nState = state;
    if (announce) notify(1);
}

// ---------------------------------------------------------------- settings

void CMainJamTransfer::updateHost() {
    // The index is read before the text lock; m_Scheme, m_Host and m_Path change together under
    // it.
    const int index = m_nHostIndex;
    std::lock_guard lock(m_TextLock);
    splitServer(m_Config.servers[static_cast<size_t>(index)], m_Scheme, m_Host);
    m_Path = CString(kJamPath);
}

void CMainJamTransfer::nextHost() {
    // Wraps to the first host: with three hosts, index 2 goes to 0.
    int next = m_nHostIndex + 1;
    if (next >= getHostCount()) next = 0;
    m_nHostIndex = next;
    updateHost();
}

void CMainJamTransfer::resetHost() {
    m_nHostIndex = 0;
    updateHost();
}

void CMainJamTransfer::setRegion(int region) {
    {
        std::lock_guard lock(m_TextLock);
        m_RegionText.format("&region=%d", region);
    }
    // With the last update and header cleared, the next request carries no last_update and asks
    // for the region's full data.
    m_Jams.clearLastUpdate();
    m_Jams.clearLastHeader();
    if (m_bRunning) setState(kDownloading);
}

void CMainJamTransfer::setFreeJams(bool freeJams) {
    {
        std::lock_guard lock(m_TextLock);
        m_FreeJams = CString(freeJams ? "&free_jams=1" : "&free_jams=0");
    }
    m_Jams.clearLastUpdate();
}

// 0 means the 60000 ms default.
void CMainJamTransfer::setUpdatePeriod(uint32_t ms) { m_nBasePeriod = ms == 0 ? 60000 : ms; }

void CMainJamTransfer::setMapId(const CString& mapId) {
    std::lock_guard lock(m_TextLock);
    m_MapId = mapId;
}

void CMainJamTransfer::setProtocolVersion(int version) {
    // The host count may depend on the protocol, so the index is pulled back to 0 when it is out
    // of range.
    m_bProtocol6 = version == 6;
    if (m_nHostIndex >= getHostCount()) m_nHostIndex = 0;
    updateHost();
}

CString CMainJamTransfer::getRequestUrl() const {
    // The URL is host, path, region, map id and free-jams texts, plus last_update when there is
    // one; download puts the scheme in front.
    const int64_t lastUpdate = m_Jams.snapshot().lastUpdate;
    std::lock_guard lock(m_TextLock);
    // Every value is escaped: a map id from the map file must not change
    // the request.
    std::string url = m_Host.str() + m_Path.str() + m_RegionText.str() + "&map_id=" + escape(m_MapId) + m_FreeJams.str();
    // The last update goes out as its low 32 bits, read as a signed number.
    if (lastUpdate > 0) url += "&last_update=" + std::to_string(static_cast<int32_t>(static_cast<uint32_t>(lastUpdate)));
    return CString::fromBytes(url);
}

const char* CMainJamTransfer::statusTextId(int status) {
    // Status 0, 1 and 9, and any unlisted value, fall to the undefined-error text; statuses 3 and
    // 12 share one text.
    switch (status) {
        case 2: return "T_ID_CANCELED_BY_USER";
        case 3: return "T_ID_JAM_UNSUPPORTER_MAP";
        case 4: return "T_ID_JAM_WRONG_FORMAT";
        case 5: return "T_ID_CONNECTION_ERROR";
        case 6: return "T_ID_DOWNLOAD_ERROR";
        case 7: return "T_ID_JAM_CLIENT_ERROR";
        case 8: return "T_ID_JAM_SERVER_ERROR";
        case 10: return "T_ID_REGIONS_ERROR";
        case 11: return "T_ID_REGION_NOT_IN_MAP";
        case 12: return "T_ID_JAM_UNSUPPORTER_MAP";
        case 13: return "T_ID_SYSTEM_ERROR";
        default: return "T_ID_JAM_UNDEFINED_ERROR";
    }
}

CString CMainJamTransfer::getStatusText() const {
    CStrResEntry* entry = nullptr;
    CStrResMgr& texts = CStrResMgr::instance();
    // An empty string comes back when the resource has no entry for the id.
    texts.getString(entry, statusTextId(getStatus()), CStrResEntry::kAsIs);
    return entry ? texts.entryText(entry) : CString();
}

CMainJamTransfer::StatusInfo CMainJamTransfer::getStatusInfo() const {
    const JamFileHeader h = m_Jams.snapshot().lastHeader;
    return {h.color, h.points, h.time};
}

bool CMainJamTransfer::isErrorStatus() const {
    // Statuses 0 to 2 (data, no update, cancelled) are not errors; 3 to 13 are.
    const int status = getStatus();
    return status >= 3 && status <= 13;
}

bool CMainJamTransfer::isDataStale() const {
    // No update yet (0) never counts as stale; otherwise data older than kStaleSeconds of local
    // time is.
    const int64_t last = m_Jams.snapshot().lastUpdate;
    if (last == 0) return false;
    return m_Hooks.localNow() - last > kStaleSeconds;
}

std::vector<CMainJamTransfer::Region> CMainJamTransfer::getRegions() const {
    std::lock_guard lock(m_TextLock);
    return m_Regions;
}

int CMainJamTransfer::getRegionCount() const {
    std::lock_guard lock(m_TextLock);
    return static_cast<int>(m_Regions.size());
}

// ---------------------------------------------------------------- start and stop

bool CMainJamTransfer::hasWorker() const {
    // True from start until run's last pass ends or thread creation fails.
    std::lock_guard lock(m_WorkerLock);
    return m_bWorkerAlive;
}

void CMainJamTransfer::start() {
    std::unique_lock lock(m_WorkerLock);
    m_bStopRequested = false;
    // Under m_WorkerLock this check pairs with run's restart check, so a start either reuses the
    // ending worker or finds it gone and makes a new one.
    if (m_bWorkerAlive) {
        // Never a second worker: the living one runs its loop again.
        if (m_bRunning)
            wake();
        else
            m_bRestart = true;
        return;
    }
    m_bWorkerAlive = true;
    lock.unlock();
    // On failure the alive flag is cleared and waiters in stop are woken, so stop does not wait
    // out its timeout.
    if (!CThread::create(new JamWorker(shared_from_this()), CString("JamTransfer"), true, -1, 0)) {
        std::lock_guard again(m_WorkerLock);
        m_bWorkerAlive = false;
        m_WorkerCv.notify_all();
    }
}

// The flag is set under the wait lock, so a wake just before waitWake starts waiting is not lost.
void CMainJamTransfer::wake() {
    std::lock_guard lock(m_WakeLock);
    m_bWake = true;
    m_WakeCv.notify_all();
}

void CMainJamTransfer::stop() {
    // Cleared first, so download, onProgress and the run loop see the stop before the aborts
    // below.
    m_bRunning = false;
    {
        std::lock_guard lock(m_WorkerLock);
        m_bStopRequested = true;
        m_bRestart = false;
    }
    wake();
    // A later start downloads full data instead of only updates.
    m_Jams.clearLastUpdate();
    connection().disconnect();
    {
        std::lock_guard lock(m_RequestLock);
        platform::log_printf("CMainJamTransfer::killall");
        // Both requests are aborted under the request lock, which also guards the pointers
        // download and downloadRegions publish.
        if (m_pRequest) m_pRequest->abort();
        if (m_pRegionsRequest) m_pRegionsRequest->abort();
    }
    std::unique_lock lock(m_WorkerLock);
    // Waits at most stopWaitMs; a worker still in a call may outlive this return, and it holds its
    // own reference.
    m_WorkerCv.wait_for(lock, std::chrono::milliseconds(m_Hooks.stopWaitMs), [this] { return !m_bWorkerAlive; });
    platform::log_printf("CMainJamTransfer::stop() end");
}

bool CMainJamTransfer::waitWake(uint32_t ms) {
    // The hook sees every requested wait, including zero.
    if (m_Hooks.onWait) m_Hooks.onWait(ms);
    std::unique_lock lock(m_WakeLock);
    m_WakeCv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_bWake || !m_bRunning; });
    // A wake is used up by one wait, so several wakes before it count once.
    m_bWake = false;
    return m_bRunning;
}

// ---------------------------------------------------------------- downloads

void CMainJamTransfer::logEmptyEntryOnce(int index) {
    // Index kHostCount is the region-list server, any other index a jam host; each is logged only
    // the first time it is empty.
    std::lock_guard lock(m_TextLock);
    if (m_EmptyLogged[static_cast<size_t>(index)]) return;
    m_EmptyLogged[static_cast<size_t>(index)] = true;
    if (index == kHostCount)
        platform::log_printf("CMainJamTransfer: no region-list server configured (\"Traffic regions server\")");
    else
        platform::log_printf("CMainJamTransfer: traffic server entry %d is empty (\"Traffic servers\")", index);
}

// Status results: 0 data, 1 no update, 2 stopped, 5 no connection or empty host, 6 transfer or
// download failure, 7 client error, 8 server error, 9 anything else. Some 200 replies instead
// yield a message reply's status.
int CMainJamTransfer::download(std::vector<uint8_t>& body) {
    if (!m_bRunning) return 2;
    setState(kConnecting);
    // connect may dial and holds the manager's lock while it does.
    if (!connection().connect()) return 5;
    CString scheme, host;
    {
        std::lock_guard lock(m_TextLock);
        scheme = m_Scheme;
        host = m_Host;
    }
    // Logged once per host; run's error path then rotates to the next host.
    if (host.empty()) {
        logEmptyEntryOnce(m_nHostIndex);
        return 5;
    }
    setState(kDownloading);
    CHttpRequest::Bytes received;
    CHttpRequest* request = nullptr;
    {
        std::lock_guard lock(m_RequestLock);
        // The request object is reset and given a fresh sink under the request lock, so stop's
        // abort never meets it half set up.
        request = m_pRequest.get();
        request->clearHeaders();
        request->clearAbort();
        request->addHeader(CString("User-Agent: WF5"));
        request->addHeader(CString("Accept: *"));
        request->setBasicAuth(m_Config.credentials, CURLAUTH_BASIC);
        request->setBodySink(&received);
        request->addHeader(CString("Host: ") + host);
    }
    // A stop between the set-up and here is seen now; a later one aborts the transfer.
    if (!m_bRunning) return 2;
    const CString url = scheme + getRequestUrl();
    const bool ok = request->get(url, this);
    {
        std::lock_guard lock(m_RequestLock);
        request->setBodySink(nullptr);
    }
    // The body is taken even after a failure, so its bytes still count in the totals.
    takeBody(received, body);
    if (!ok) {
        if (!m_bRunning) return 2;
        platform::log_printf("CMainJamTransfer::download: %s failed: %s", urlForLog(url.view()).c_str(),
                             request->getErrorText().c_str());
        // Disconnecting after a failed transfer makes the next attempt bring the connection up
        // again.
        connection().disconnect();
        return 6;
    }
    // Examples: 304 gives 1, 404 gives 6, 403 gives 7, 503 gives 8, and 301 gives 9.
    const int code = request->getStatusCode();
    if (code == 200) {
        if (body.empty()) return 6;
        // A 200 reply of the message type is read as a message reply and the body is dropped.
        if (request->getContentType() == kMessageContentType) {
            const std::string text(body.begin(), body.end());
            body.clear();
            return messageReplyStatus(text);
        }
        return 0;
    }
    if (code == 304) {
        body.clear();
        return 1;
    }
    if (code == 404) return 6;
    if (code >= 400 && code <= 499) return 7;
    if (code >= 500 && code <= 599) return 8;
    body.clear();
    return 9;
}

void CMainJamTransfer::takeBody(CDynArray<uint8_t>& from, std::vector<uint8_t>& to) {
    // Leaves the source empty.
    to.assign(from.begin(), from.end());
    from = CDynArray<uint8_t>();
}

// Counts the bytes and applies a status-0 body to the engine's jam table; the attempt succeeds
// when the final status is 0 or 1.
bool CMainJamTransfer::downloadAttempt() {
    std::vector<uint8_t> body;
    int status = download(body);
    // The total adds every attempt's bytes; the last size is this attempt's, 0 after a 304.
    m_nReceived += static_cast<uint32_t>(body.size());
    m_nLastSize = static_cast<uint32_t>(body.size());
    if (status == 0) {
        auto jams = holder();
        if (!jams) {
            status = 9;
            m_Jams.setStatus(status);
        } else {
            status = applyJamReply(m_Jams, *jams,
                                   std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
        }
    } else {
        m_Jams.setStatus(status);
    }
    return status == 0 || status == 1;
}

int CMainJamTransfer::downloadRegions(std::vector<uint8_t>& body) {
    // Uses its own request object with a cap of kRegionListCap. Status results: 0 on 200, 10 on
    // any other HTTP code, 6 on a failed transfer, 5 on no connection or no host.
    setState(kConnecting);
    if (!connection().connect()) return 5;
    CString scheme, host;
    splitServer(m_Config.regionsServer, scheme, host);
    if (host.empty()) {
        logEmptyEntryOnce(kHostCount);
        return 5;
    }
    setState(kDownloading);
    CHttpRequest::Bytes received;
    CHttpRequest request;
    request.addHeader(CString("User-Agent: WF5"));
    request.addHeader(CString("Accept: *"));
    request.setHttp11();
    request.setTimeout(600);
    request.setConnectTimeout(60);
    request.setBasicAuth(m_Config.credentials, CURLAUTH_BASIC);
    request.setBodySink(&received);
    request.setBodyCap(kRegionListCap);
    request.addHeader(CString("Host: ") + host);
    {
        std::lock_guard lock(m_RequestLock);
        // Published so that stop can abort this request; it is withdrawn before the object leaves
        // scope.
        m_pRegionsRequest = &request;
    }
    bool ok = false;
    // A stop already requested skips the request. The regions flag lets onProgress report while
    // the jam loop is not running.
    if (!m_bStopRequested) {
        m_bRegionsDownload = true;
        ok = request.get(scheme + host + kRegionsPath, this);
        m_bRegionsDownload = false;
    }
    {
        std::lock_guard lock(m_RequestLock);
        m_pRegionsRequest = nullptr;
    }
    takeBody(received, body);
    if (!ok) return 6;
    return request.getStatusCode() == 200 ? 0 : 10;
}

// The output is cleared only after the text parses as an object, so a failure leaves the caller's
// list untouched.
bool parseRegionList(const std::string& bytes, std::vector<CMainJamTransfer::Region>& regions) {
    Json::Value list;
    if (!readJsonText(bytes, list) || !list.isObject()) return false;
    regions.clear();
    for (const std::string& name : list.getMemberNames()) {
        const Json::Value& value = list[name];
        // Members that are not strings are left out, and not counted.
        if (!value.isString()) continue;
        CMainJamTransfer::Region r;
        // Keys are read with atoi, so a non-numeric key gives id 0.
        r.id = std::atoi(name.c_str());
        r.name = CString::fromBytes(value.asString());
        regions.push_back(r);
    }
    return true;
}

// Status results: 1 for no updates, 11 for an unknown region, 12 for an unknown map, 13 for a
// server-side error, and 9 for any other word or any malformed reply.
int messageReplyStatus(const std::string& text) {
    Json::Value reply;
    if (!readJsonText(text, reply) || !reply.isObject()) return 9;
    const Json::Value* kind = reply.find("content-type", "content-type" + 12);
    const Json::Value* message = reply.find("message", "message" + 7);
    if (!kind || !kind->isString() || kind->asString() != "message" || !message || !message->isString()) return 9;
    const std::string word = message->asString();
    if (word == "no_updates") return 1;
    if (word == "region_not_exists") return 11;
    if (word == "map_not_exists") return 12;
    if (word == "system_error") return 13;
    return 9;
}

// The held list is replaced only when the new one parses.
bool CMainJamTransfer::parseRegions(const std::string& bytes) {
    std::vector<Region> regions;
    if (!parseRegionList(bytes, regions)) return false;
    std::lock_guard lock(m_TextLock);
    m_Regions = std::move(regions);
    return true;
}

// Order: the saved file first, then a download when allowed; otherwise the list is only marked as
// awaited. The result is recorded as the service status, and the call succeeds for status 0 or 1.
bool CMainJamTransfer::loadRegions(bool allowDownload) {
    namespace fs = std::filesystem;
    const fs::path file = fs::path(folder()) / "regions.list";
    std::error_code ec;
    // 10 is the region-list error status, kept unless a load succeeds.
    int status = 10;
    if (fs::exists(file, ec)) {
        m_bRegionListAwaited = false;
        // A FIFO in its place must not hold up the service's thread.
        std::string text;
        if (platform::read_regular_file(file.string(), text) && parseRegions(text)) {
            status = 0;
        } else {
            // Moved aside so that the next start downloads the list again.
            fs::rename(file, fs::path(folder()) / "regions.list.bad", ec);
            platform::log_printf("CMainJamTransfer::loadRegions: regions.list does not parse; moved aside");
        }
    } else if (allowDownload) {
        m_bRegionListAwaited = false;
        std::vector<uint8_t> bytes;
        status = downloadRegions(bytes);
        // Only status 0 or 1 continues to parse and save the list.
        if (status < 2) {
            m_nReceived += static_cast<uint32_t>(bytes.size());
            const std::string text(bytes.begin(), bytes.end());
            // Parsed first: only a list is ever kept.
            if (!parseRegions(text)) {
                status = 10;
            } else {
                const fs::path temp = fs::path(folder()) / "regions.list.tmp";
                std::ofstream out(temp, std::ios::binary | std::ios::trunc);
                out.write(text.data(), static_cast<std::streamsize>(text.size()));
                out.close();
                // An existing file is never replaced.
                if (out && !fs::exists(file, ec)) {
                    // The written temporary takes the name only while no file exists. If one
                    // appeared meanwhile, the parsed list is still used from memory and the
                    // temporary is removed.
                    fs::rename(temp, file, ec);
                    status = ec ? 10 : 0;
                } else {
                    status = out ? 0 : 10;
                }
                fs::remove(temp, ec);
            }
        }
    } else {
        // No file and no download: the worker's next pass fetches the list.
        m_bRegionListAwaited = true;
    }
    m_Jams.setStatus(status);
    return status < 2;
}

// ---------------------------------------------------------------- the worker

void CMainJamTransfer::run() {
    // Each pass of this loop is one run of the service; it loops again only when start asked for a
    // restart during the pass.
    for (;;) {
        bool ready = true;
        if (m_Hooks.waitAppReady) {
            // The hook or the 100 ms slices return early when stop is requested, and the pass then
            // goes idle.
            ready = m_Hooks.waitAppReady([this] { return m_bStopRequested.load(); });
        } else {
            // In slices, so that stop cuts the wait.
            while (!m_bStopRequested && !wait_app_ready(100)) {
            }
            ready = !m_bStopRequested;
        }
        if (!ready || m_bStopRequested) {
            setState(kIdle);
        } else if (getRegionCount() == 0) {
            // A pass that has to fetch the region list downloads no jams; the list comes as code
            // 2, and jams start on a later start.
            if (loadRegions(true)) notify(2);
            setState(kIdle);
        } else {
            m_bRunning = true;
            // A stop that came after the check above still keeps the loop from starting.
            if (m_bStopRequested) m_bRunning = false;
            m_nRetries = 0;
            while (m_bRunning) {
                bool success = false;
                if (downloadAttempt()) {
                    // Downloaded but stale data still counts as a failure and goes down the retry
                    // path.
                    success = !isDataStale();
                    if (success) m_nRetries = 0;
                    // The state is set directly, so listeners hear code 0 for the data and not an
                    // extra code 1.
                    m_nState = kDataReceived;
                    notify(0);
                    // After data, the next wait is the base period and the backoff starts again.
                    m_nCurrentWait = m_nBasePeriod.load();
                    m_nStep = 0;
                }
                if (!success) {
                    // A stopped download ends the loop and goes to no other host.
                    if (getStatus() == 2) {
                        m_bRunning = false;
                    } else {
                        ++m_nRetries;
                        notify(1);
                        bool retryNow = false;
                        if (isErrorStatus() || isDataStale()) {
                            const uint32_t n = static_cast<uint32_t>(getHostCount());
                            const int status = getStatus();
                            // With 3 hosts and an error status, tries 1 to 5 move to the next host
                            // at once. At the 6th the count resets, the first host is taken again
                            // and the backoff wait follows. Stale data with status 0 or 1 moves on
                            // only for tries 1 and 2.
                            if (m_nRetries < n || (m_nRetries < 2 * n && status != 0 && status != 1)) {
                                platform::log_printf("CMainJamTransfer::run: retrying with next host");
                                nextHost();
                                retryNow = true;
                            } else {
                                m_nRetries = 0;
                                notify(1);
                                resetHost();
                            }
                        }
                        if (retryNow) continue;
                        // The first failure after a success uses table entry 1, and each further
                        // failure the next entry, stopping at entry 9.
                        m_nStep = m_nStep + 1 >= 10 ? 9 : m_nStep + 1;
                        m_nCurrentWait = kJamRetryBackoff[m_nStep] * m_Hooks.backoffUnitMs;
                        if (m_nCurrentWait > 0)
                            platform::log_printf("CMainJamTransfer::run: waiting %u ms", m_nCurrentWait.load());
                    }
                }
                if (m_bRunning) waitWake(m_nCurrentWait);
            }
            // When the loop ends, the engine's jam table is emptied.
            if (auto jams = holder()) jams->clear();
            setState(kIdle);
        }
        // Under the worker lock, a start that came during this pass either set m_bRestart, which
        // is seen here, or found the worker gone.
        std::lock_guard lock(m_WorkerLock);
        if (!m_bRestart) {
            m_bWorkerAlive = false;
            m_WorkerCv.notify_all();
            return;
        }
        m_bRestart = false;
    }
}

// One synchronous attempt on the caller's thread, with running set around it so download does not
// return 2 at once.
int CMainJamTransfer::attempt() {
    m_bRunning = true;
    downloadAttempt();
    m_bRunning = false;
    return getStatus();
}

bool CMainJamTransfer::updateFromFile(const std::string& nativePath) {
    // Read without waiting: a FIFO or a device put in the file's place after
    // the caller looked is refused, not waited on.
    std::string bytes;
    int error = 0;
    // A missing file is no error here: empty bytes go to applyJamReply, and its status decides.
    if (!platform::read_regular_file(nativePath, bytes, kMaxJamFileBytes, &error) && error != ENOENT) {
        platform::log_printf("CMainJamTransfer::updateFromFile(%s): %s", nativePath.c_str(),
                             platform::file_error_text(error).c_str());
        return false;
    }
    auto jams = holder();
    if (!jams) return false;
    // Only status 0 or 1 counts; then the state becomes data received and listeners hear code 0.
    const int status = applyJamReply(m_Jams, *jams, bytes);
    if (status != 0 && status != 1) return false;
    setState(kDataReceived);
    notify(0);
    return true;
}

}  // namespace zozodi
