#pragma once
// The traffic-jam download service: one worker ("JamTransfer") asks the
// traffic service for the jams of the user's region and map, decodes and
// applies each reply (JamTableUpdate.h), waits for the update period or a
// wake-up and asks again. It tries up to six server entries in turn, backs
// off after repeated failures, counts data older than 30 minutes as a
// failure, and tells its listeners its state, result and progress. Without
// a region list one run of the worker fetches "regions.list" instead.
//
// Deployment (device data): "Traffic servers" (up to six
// "[http://|https://]host[:port]"; the path "/jams.php?version=6" is
// fixed), "Traffic regions server", "Online credentials" ("user:password",
// never logged). An empty entry is an attempt that fails with status 5.
//
// Status codes: 0 applied, 1 no updates, 2 stopped, 3 unsupported map, 4
// wrong format, 5 no connection, 6 download failed, 7 client error, 8
// server error, 9 undefined, 10 region list, 11 region not in map, 12 map
// not supported, 13 system error. States: 0 idle, 1 connecting, 2
// downloading, 3 data received.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <json/value.h>

#include "navcore/shared_ptr.h"
#include "zozodi/base/CDynArray.h"
#include "zozodi/base/CString.h"
#include "zozodi/online/IHttpProgressSink.h"
#include "zozodi/online/IJamTransferListener.h"
#include "zozodi/online/JamTableUpdate.h"

namespace navcore {
class Jam_table_ref;
}

namespace zozodi {

class CHttpRequest;
class CMainConnectionManager;

class CMainJamTransfer : public std::enable_shared_from_this<CMainJamTransfer>, public IHttpProgressSink {
public:
    enum State { kIdle = 0, kConnecting = 1, kDownloading = 2, kDataReceived = 3 };
    static constexpr int kHostCount = 6;
    static constexpr const char* kJamPath = "/jams.php?version=6";
    static constexpr const char* kRegionsPath = "/jam/list-of-regions?compressed=0";
    static constexpr const char* kDefaultCredentials = "moss:plinkdrum";
    static constexpr const char* kMessageContentType = "application/x-wayfindorix-json";
    static constexpr size_t kJamReplyCap = size_t(8) << 20;
    static constexpr size_t kRegionListCap = size_t(1) << 20;
    static constexpr int64_t kStaleSeconds = 1800;

    struct Config {
        std::vector<CString> servers;  // up to six entries; missing ones are empty
        CString regionsServer;
        CString credentials{kDefaultCredentials};
        // From the device data's "Traffic servers", "Traffic regions server"
        // and "Online credentials".
        static Config fromDeviceData(const Json::Value& data);
    };
    struct Hooks {
        std::string folder;                  // the program folder (native); "" = platform::app_directory()
        std::function<int64_t()> localNow;   // local wall-clock time as seconds since 1970
        uint32_t backoffUnitMs = 10000;      // one unit of the back-off table
        uint32_t stopWaitMs = 1000;          // how long stop waits for the worker
        std::function<CMainConnectionManager&()> connection;
        std::function<navcore::Shared_ptr<navcore::Jam_table_ref>()> holder;  // the engine's
        // Waits until the application is ready; `stopped` cuts the wait.
        std::function<bool(const std::function<bool()>& stopped)> waitAppReady;
        std::function<void(uint32_t ms)> onWait;  // each wait of the worker (tests)
    };

    static std::shared_ptr<CMainJamTransfer> create(Config config, Hooks hooks);
    static std::shared_ptr<CMainJamTransfer> create(Config config) { return create(std::move(config), Hooks()); }
    // The process's service, configured from the device data on first use.
    static CMainJamTransfer& instance();
    static std::shared_ptr<CMainJamTransfer> instancePtr();
    ~CMainJamTransfer() override;

    void add(IJamTransferListener* listener);
    // Once it returned, the listener is never called again.
    void remove(IJamTransferListener* listener);

    void start();
    void wake();
    void stop();
    bool isRunning() const { return m_bRunning.load(); }
    // True while a worker thread exists (it may be ending).
    bool hasWorker() const;

    void setRegion(int region);
    void setFreeJams(bool freeJams);
    void setUpdatePeriod(uint32_t ms);
    void setMapId(const CString& mapId);
    void setProtocolVersion(int version);

    CString getRequestUrl() const;
    CString getStatusText() const;
    struct StatusInfo {
        uint32_t color = 0;
        uint8_t points = 0;
        uint64_t time = 0;
    };
    StatusInfo getStatusInfo() const;
    bool isErrorStatus() const;
    // Status 10 only because there is no region list yet and no download of
    // it was tried: nothing failed that a screen should show as an error.
    bool isAwaitingRegionList() const { return m_bRegionListAwaited.load(); }
    bool isDataStale() const;
    int getHostCount() const { return m_bProtocol6 ? kHostCount : 1; }
    // Applies a jam file (native path) on the calling thread; true when the
    // status is then 0 or 1. Anything but a regular file of at most
    // kMaxJamFileBytes is refused.
    static constexpr size_t kMaxJamFileBytes = size_t(8) << 20;
    bool updateFromFile(const std::string& nativePath);

    int getStatus() const { return m_Jams.snapshot().status; }
    int getState() const { return m_nState.load(); }
    uint32_t getReceivedBytes() const { return m_nReceived.load(); }
    uint32_t getLastSize() const { return m_nLastSize.load(); }
    uint32_t getRetries() const { return m_nRetries.load(); }
    int getHostIndex() const { return m_nHostIndex.load(); }
    uint32_t getCurrentWait() const { return m_nCurrentWait.load(); }
    int64_t getLastUpdate() const { return m_Jams.snapshot().lastUpdate; }
    JamFileHeader getLastHeader() const { return m_Jams.snapshot().lastHeader; }
    struct Region {
        int id = 0;
        CString name;
    };
    std::vector<Region> getRegions() const;
    int getRegionCount() const;

    // The text id of a status code.
    static const char* statusTextId(int status);

    int onProgress(double dltotal, double dlnow, double ultotal, double ulnow) override;

    // The worker's body (public for the thread wrapper).
    void run();
    // One download attempt as the worker makes it, on the calling thread,
    // while no worker runs; the status it left (tests drive replies so).
    int attempt();

private:
    CMainJamTransfer(Config config, Hooks hooks);

    void notify(int code);
    void setState(int state, bool announce = true);
    void updateHost();
    void nextHost();
    void resetHost();
    int download(std::vector<uint8_t>& body);
    static void takeBody(CDynArray<uint8_t>& from, std::vector<uint8_t>& to);
    bool downloadAttempt();
    int downloadRegions(std::vector<uint8_t>& body);
    bool loadRegions(bool allowDownload);
    bool parseRegions(const std::string& bytes);
    bool waitWake(uint32_t ms);
    CMainConnectionManager& connection();
    navcore::Shared_ptr<navcore::Jam_table_ref> holder();
    std::string folder() const;
    void logEmptyEntryOnce(int index);

    Config m_Config;
    Hooks m_Hooks;

    std::atomic<bool> m_bRunning{false};
    std::atomic<bool> m_bRegionsDownload{false};
    std::atomic<bool> m_bRegionListAwaited{false};
    std::atomic<bool> m_bStopRequested{false};
    std::atomic<int> m_nState{kIdle};
    std::atomic<uint32_t> m_nReceived{0};
    std::atomic<uint32_t> m_nLastSize{0};
    std::atomic<uint32_t> m_nRetries{0};
    std::atomic<int> m_nHostIndex{0};
    std::atomic<bool> m_bProtocol6{true};
    std::atomic<uint32_t> m_nCurrentWait{60000};
    std::atomic<uint32_t> m_nBasePeriod{60000};
    int m_nStep = 0;  // worker only

    JamUpdateState m_Jams;

    mutable std::mutex m_TextLock;  // host, path, map id, texts, regions
    CString m_Host;                 // host[:port] of the current entry
    CString m_Scheme;               // "http://" or "https://"
    CString m_Path;
    CString m_MapId;
    CString m_FreeJams;
    CString m_RegionText;
    std::vector<Region> m_Regions;
    std::vector<bool> m_EmptyLogged;

    std::mutex m_RequestLock;
    std::unique_ptr<CHttpRequest> m_pRequest;
    CHttpRequest* m_pRegionsRequest = nullptr;

    std::recursive_mutex m_ListenerLock;
    std::vector<IJamTransferListener*> m_Listeners;  // newest first

    std::mutex m_WakeLock;
    std::condition_variable m_WakeCv;
    bool m_bWake = false;

    mutable std::mutex m_WorkerLock;
    std::condition_variable m_WorkerCv;
    bool m_bWorkerAlive = false;
    bool m_bRestart = false;
};

// A region list ({"<id> ...": "name"}) into regions: ids from the leading
// digits of the member names, members that are not strings left out. False
// when the bytes are not one JSON object within the nesting limit.
bool parseRegionList(const std::string& bytes, std::vector<CMainJamTransfer::Region>& regions);
// The status of a message reply's body: no_updates 1, region_not_exists 11,
// map_not_exists 12, system_error 13, anything else 9.
int messageReplyStatus(const std::string& body);

}  // namespace zozodi
