#include "zozodi/location/CNMEAProvider.h"

#include <algorithm>
#include <cmath>

#include "platform/log.h"
#include "zozodi/base/CThread.h"
#include "zozodi/framework/CClassInfo.h"
#include "zozodi/framework/CDrawer.h"
#include "zozodi/framework/CFSM.h"
#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/location/CGPSDataReader.h"
#include "zozodi/location/CLocationFix.h"
#include "zozodi/location/CSatelliteInfo.h"
#include "zozodi/location/ILocationListener.h"
#include "zozodi/location/LocationUnits.h"

namespace zozodi {

ZOZODI_REGISTER_ABSTRACT_CLASS(CNMEAProvider, CLocationProvider, "zozodi.locationprovider.NMEA")

namespace {

// The reader thread runs one step above normal priority.
constexpr int reader_priority_level = 1;

// Whole seconds of a receiver's time; a value that is not a second of a
// minute (NaN, negative, 61 and more) counts as 0.
int wholeSeconds(float seconds) {
    if (!(seconds >= 0.0f && seconds < 61.0f)) return 0;
    return static_cast<int>(seconds);
}

// 'N' and 'E' count positive, 'S' and 'W' negative, anything else (no
// hemisphere yet) gives no angle.
double coordinateRadians(const CNMEACoordinate& c) {
    switch (c.hemisphere) {
        case 'N':
        case 'E': return degreesMinutesToRadians(c.degrees, c.minutes);
        case 'S':
        case 'W': return -degreesMinutesToRadians(c.degrees, c.minutes);
        default: return 0.0;
    }
}

double accuracy(float dop) { return dop >= 0.0f ? static_cast<double>(dop) * 5.0 : static_cast<double>(dop); }

// The nodes of one report, back to the pool however the listener returns.
struct SatelliteList {
    CSatelliteInfo* head = nullptr;
    ~SatelliteList() { releaseSatelliteList(head); }
};

void fillNode(CSatelliteInfo& node, const CNMEASatellite& satellite) {
    node.prn = satellite.prn;
    node.elevation = static_cast<float>(satellite.elevation);
    node.azimuth = static_cast<float>(satellite.azimuth);
    node.snr = satellite.snr;
}

}  // namespace

CNMEAProvider::CNMEAProvider() : m_Parser(new CNMEAparser()) { everySentence = false; }

CNMEAProvider::~CNMEAProvider() {
    endThread();
    awaitEnding();
}

bool CNMEAProvider::isReading() const { return m_ReaderThread && m_ReaderThread->isRunning(); }

bool CNMEAProvider::start() {
    if (isReading()) return true;
    // A thread that ended by itself (end of the replay, a failed port) and
    // its source go before a new pair starts.
    stop(0);
    CRefPtr<INMEAReader> reader = createReader();
    if (!reader || !reader->isOpen()) {
        platform::log_printf("CNMEAProvider::start(): the source did not open");
        return false;
    }
    CRefPtr<CGPSDataReader> thread(new CGPSDataReader(m_PauseHook));
    thread->setParser(m_Parser);
    thread->setReader(reader);
    thread->addListener(this, false);
    thread->markRunning();
    // Kept before the thread starts: a listener may stop the provider from
    // the new thread at once.
    m_ReaderThread = thread;
    m_Reader = reader;
    // Self-deleting: stop waits for run() to finish, not for the thread
    // object, so a listener may even stop its own provider.
    if (!CThread::create(thread.get(), CString(CGPSDataReader::thread_name), true, reader_priority_level, 0)) {
        m_ReaderThread.reset();
        m_Reader.reset();
        thread->clearRunning();
        thread->setParser(nullptr);
        reader->close();
        return false;
    }
    return true;
}

void CNMEAProvider::stop(int /*keepActive*/) {
    const bool onReaderThread = m_ReaderThread && m_ReaderThread->isReaderThread();
    endThread();
    // From any other thread, no reader thread of ours runs once stop returns.
    awaitEnding();
    if (m_Reader) {
        // The reader thread itself asked (a listener stopping the provider):
        // it is inside a read, and closes the source when it lets go.
        if (!onReaderThread) m_Reader->close();
        m_Reader.reset();
    }
}

void CNMEAProvider::endThread() {
    CRefPtr<CGPSDataReader> thread = std::move(m_ReaderThread);
    if (!thread) return;
    thread->requestStop();
    if (thread->isReaderThread()) {
        m_Ending = std::move(thread);
    } else {
        thread->waitUntilFinished();
    }
}

void CNMEAProvider::awaitEnding() {
    if (!m_Ending || m_Ending->isReaderThread()) return;
    m_Ending->waitUntilFinished();
    m_Ending.reset();
}

CRefPtr<CFrameFSM> CNMEAProvider::getInfoFSM() {
    if (!m_InfoFSM) assignCast(m_InfoFSM, createFSM(findClass("zozodi.fsm.frame.NMEAInfoFSM")));
    return m_InfoFSM;
}

CRefPtr<CDrawer> CNMEAProvider::getInfoDrawer() {
    if (!m_InfoDrawer) {
        CObject* object = BuildByName("zozodi.drawer.nmeainfo");
        assignCast(m_InfoDrawer, object);
        if (object && !m_InfoDrawer) destroyInstance(object->getClass(), object);
    }
    return m_InfoDrawer;
}

void CNMEAProvider::recordToFix(const CNMEAData& data, CLocationFix& fix) {
    fix.receiveTime.setUtcNow();
    fix.fixTime.set(data.year, data.month, data.day, data.hour, data.minute, wholeSeconds(data.seconds));
    fix.latitude = coordinateRadians(data.latitude);
    fix.longitude = coordinateRadians(data.longitude);
    fix.horizontalAccuracy = accuracy(data.hdop);
    fix.verticalAccuracy = accuracy(data.vdop);
    fix.altitude = data.altitude;
    fix.speed = knotsToMetresPerSecond(data.speedKnots);
    fix.heading = degreesToRadians(data.course);
}

void CNMEAProvider::onNMEAData(const CNMEAData& data) {
    // Read once: the manager clears it before it stops us, so a delivery
    // racing with a stop goes to the manager or nowhere.
    ILocationListener* target = listener();

    CLocationFix fix;
    recordToFix(data, fix);
    if ((fix.latitude != 0.0 || fix.longitude != 0.0) && target) target->onLocation(fix);

    // The first satellite fills the first node; a report has at least one
    // node, a fresh one when nothing is in view.
    const int inView = std::clamp(data.satellitesInView, 0, max_reported_satellites);
    SatelliteList list;
    list.head = allocateSatelliteInfo();
    CSatelliteInfo* last = list.head;
    for (int i = 0; i < inView; ++i) {
        if (i > 0) {
            last->next = allocateSatelliteInfo();
            last = last->next;
        }
        fillNode(*last, data.satellites[i]);
    }
    if (target) target->onSatellites(data.prnCount, data.satellitesUsed, data.usedPrns, list.head);
}

}  // namespace zozodi
