#pragma once
// The track upload: records every position fix while it runs, packs the
// fixes into a track packet (TrackPacket.h) and posts it every minute to the
// track service's data endpoint with the session cookie of an XML-RPC log-in
// (XmlRpc.h). Its worker ("TrackTransfer") logs in first, creating an
// account when there is none and "Track auto account" allows it, and ends
// when the log-in fails; the starter (CTrackUploadStarter) starts it when
// the traffic service has data and stops it when that service goes idle.
//
// Deployment: "Track servers" (two "[http://|https://]host[:port]": the
// production server, then the development server, chosen by "Online
// Server" 0 or 1; the paths "/xmlrpc" and "/data" are fixed), "Online
// credentials" (basic authentication of the development server), "Track
// auto account" (default true), "Track dump".
//
// Locks: the buffers have one (fixes never wait on the network), the
// account another; every exchange has a 600 s time-out and a 60 s connect
// time-out, and stop aborts the one in flight.
#include <array>
#include <ctime>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <json/value.h>

#include "zozodi/base/CString.h"
#include "zozodi/location/ILocationListener.h"
#include "zozodi/online/TrackPacket.h"

namespace zozodi {

class CHttpRequest;
class CMainConnectionManager;
class TrackSettings;

class CMainTrackTransfer : public std::enable_shared_from_this<CMainTrackTransfer>, public ILocationListener {
public:
    struct Config {
        std::array<CString, 2> servers;
        CString credentials{"moss:plinkdrum"};
        bool autoAccount = true;
        // "Track servers", "Online credentials", "Track auto account".
        static Config fromDeviceData(const Json::Value& data);
    };
    struct Hooks {
        std::string folder;  // the program folder (dump files); "" = platform::app_directory()
        uint32_t backoffUnitMs = 10000;
        uint32_t basePeriodMs = 60000;
        uint32_t stopWaitMs = 1000;
        std::function<CMainConnectionManager&()> connection;
        std::function<TrackSettings&()> settings;
        std::function<void(uint32_t ms)> onWait;  // each wait of the worker (tests)
        std::function<std::tm()> localTime;      // the dump file's name (tests)
    };

    static std::shared_ptr<CMainTrackTransfer> create(Config config, Hooks hooks);
    static CMainTrackTransfer& instance();
    static std::shared_ptr<CMainTrackTransfer> instancePtr();
    ~CMainTrackTransfer() override;

    // 0 production, 1 development; other values are logged and ignored.
    void setServerIndex(int index);
    int serverIndex() const { return m_nServer.load(); }
    void setDump(bool dump) { m_bDump = dump; }
    void setStamp(uint32_t stamp) { m_nStamp = stamp; }

    bool setUserInfo(const CString& login, const CString& password);
    bool authorize();
    bool autoRegister(CString& login, CString& password);
    bool postTrackData();

    void start();
    void stop();
    bool isRunning() const { return m_bRunning.load(); }
    bool hasWorker() const;
    bool isAuthorized() const { return m_bAuthorized.load(); }
    uint32_t bytesSent() const { return m_nBytesSent.load(); }
    uint32_t bytesReceived() const { return m_nBytesReceived.load(); }
    uint32_t currentWait() const { return m_nCurrentWait.load(); }

    void onLocation(const CLocationFix& fix) override;
    void onSatellites(int, int, const int32_t*, const CSatelliteInfo*) override {}
    // A fix as onLocation records it (tests).
    void addFix(const TrackFix& fix);

    void run();

private:
    CMainTrackTransfer(Config config, Hooks hooks);
    CMainConnectionManager& connection();
    TrackSettings& settings();
    CString serverUrl(const char* path) const;
    void configure(CHttpRequest& request, bool userAgent);
    bool logIn();
    bool waitWake(uint32_t ms);
    void dump(const std::vector<uint8_t>& packet);
    void track(CHttpRequest* request);

    Config m_Config;
    Hooks m_Hooks;
    std::atomic<int> m_nServer{0};
    std::atomic<bool> m_bDump{false};
    std::atomic<uint32_t> m_nStamp{0};
    std::atomic<bool> m_bRunning{false};
    std::atomic<bool> m_bAuthorized{false};
    std::atomic<bool> m_bStopRequested{false};
    std::atomic<uint32_t> m_nBytesSent{0};
    std::atomic<uint32_t> m_nBytesReceived{0};
    std::atomic<uint32_t> m_nCurrentWait{60000};
    int m_nStep = 0;
    bool m_bNoServerLogged = false;

    std::mutex m_AccountLock;  // login, password, session
    CString m_Login, m_Password, m_SessionName, m_SessionId;

    std::mutex m_BufferLock;  // buffers, active index, pending packet
    TrackBuffer m_Buffers[2];
    int m_nActive = 0;
    std::vector<uint8_t> m_Pending;

    std::mutex m_RequestLock;  // the exchange in flight, for stop
    CHttpRequest* m_pInFlight = nullptr;

    std::mutex m_WakeLock;
    std::condition_variable m_WakeCv;
    bool m_bWake = false;

    mutable std::mutex m_WorkerLock;
    std::condition_variable m_WorkerCv;
    bool m_bWorkerAlive = false;
};

}  // namespace zozodi
