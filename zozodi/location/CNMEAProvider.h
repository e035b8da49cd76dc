#pragma once
// CNMEAProvider ("zozodi.locationprovider.NMEA"): the common part of the
// providers that read NMEA 0183, from a serial receiver or a recorded file.
// It owns the parser, the data source of the moment and the thread
// "GPSdataReader" that pumps the source into the parser; it hears the
// parser after each RMC sentence and turns the record into a fix and a
// satellite report for its listener, the location manager.
//
// start and stop run on the application's threads. stop wakes the reader
// thread, waits for it to end and only then closes the source, so a stop
// followed at once by a start never has two threads feeding the parser.
// It holds no lock while it waits: a delivery in progress takes the
// manager's listener lock and must be able to finish.
#include "zozodi/base/CRefPtr.h"
#include "zozodi/location/CLocationProvider.h"
#include "zozodi/location/CNMEAData.h"
#include "zozodi/location/CNMEAparser.h"
#include "zozodi/location/CReaderPause.h"
#include "zozodi/location/INMEAListener.h"
#include "zozodi/location/INMEAReader.h"

namespace zozodi {

class CGPSDataReader;
class CThread;
struct CLocationFix;

class CNMEAProvider : public CLocationProvider, public INMEAListener {
    ZOZODI_CLASS(CNMEAProvider)
public:
    // At most this many satellites go into a report.
    static constexpr int max_reported_satellites = CNMEAData::max_satellites;

    CNMEAProvider();
    ~CNMEAProvider() override;

    bool start() override;
    void stop(int keepActive) override;

    CRefPtr<CFrameFSM> getInfoFSM() override;
    CRefPtr<CDrawer> getInfoDrawer() override;

    // A new source, opened (or not open when it cannot be).
    virtual CRefPtr<INMEAReader> createReader() = 0;

    // From the reader thread, after each RMC sentence.
    void onNMEAData(const CNMEAData& data) override;

    // Tests: the waits of later reader threads go to this hook instead.
    void setPauseHook(CReaderPause::Hook hook) { m_PauseHook = std::move(hook); }
    // Whether a reader thread runs now.
    bool isReading() const;
    const CRefPtr<INMEAReader>& reader() const { return m_Reader; }

    // The fix of a record, as delivered (receive time and tick are now).
    static void recordToFix(const CNMEAData& data, CLocationFix& fix);

private:
    // Ends the reader thread (waiting for it unless this is that thread)
    // and lets it go.
    void endThread();
    // Waits for a thread that stopped itself to finish.
    void awaitEnding();

    CRefPtr<CGPSDataReader> m_ReaderThread;
    // A thread that stopped itself (from a listener), still finishing its
    // read: the next start waits for it, so that one thread feeds the parser.
    CRefPtr<CGPSDataReader> m_Ending;
    CThread* m_Thread = nullptr;
    CRefPtr<CNMEAparser> m_Parser;
    CRefPtr<INMEAReader> m_Reader;
    CRefPtr<CFrameFSM> m_InfoFSM;
    CRefPtr<CDrawer> m_InfoDrawer;
    CReaderPause::Hook m_PauseHook;
};

}  // namespace zozodi
