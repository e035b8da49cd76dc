#pragma once
// CNMEAFileReader: replays a recorded NMEA file at the pace of its
// positions. The parser tells it after each RMC sentence; it passes the
// record on and then waits its delay (1000 ms, or 1000 / speed factor), so
// a recording with one RMC a second plays in real time at factor 1.0. The
// file is read once: its end ends the replay.
#include <cstdint>
#include <memory>

#include "zozodi/base/CFileWinCE.h"
#include "zozodi/location/INMEAListener.h"
#include "zozodi/location/INMEAReader.h"

namespace zozodi {

class CNMEAFileReader : public INMEAReader, public INMEAListener {
public:
    static constexpr uint32_t default_delay_ms = 1000;
    static constexpr float min_speed_factor = 0.1f;
    static constexpr float max_speed_factor = 20.0f;

    // Opens the file for reading at once; a file that does not open gives
    // a reader that is not open.
    explicit CNMEAFileReader(const CPath& path);

    // Factors outside 0.1-20 are refused (false) and the delay stays.
    bool setSpeedFactor(float factor);
    uint32_t delayMs() const { return m_DelayMs; }

    bool isOpen() override;
    bool isLive() override { return false; }
    int readInto(CNMEAparser& parser) override;
    int write(const void*, int) override { return -1; }
    void close() override;
    void interrupt() override;

    void onNMEAData(const CNMEAData& data) override;

private:
    std::unique_ptr<CFileWinCE> m_File;
    INMEAListener* m_Listener = nullptr;  // the parser's listener during a read
    uint32_t m_DelayMs = default_delay_ms;
};

}  // namespace zozodi
