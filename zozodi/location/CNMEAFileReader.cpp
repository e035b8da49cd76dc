#include "zozodi/location/CNMEAFileReader.h"

#include "platform/log.h"
#include "zozodi/location/CNMEAparser.h"

namespace zozodi {

CNMEAFileReader::CNMEAFileReader(const CPath& path) : m_File(CFileWinCE::create(path, file_read)) {
    if (!m_File->isOpen()) platform::log_printf("CNMEAFileReader: cannot open %s", path.c_str());
}

bool CNMEAFileReader::setSpeedFactor(float factor) {
    // Written so that NaN is refused too.
    if (!(factor >= min_speed_factor && factor <= max_speed_factor)) return false;
    m_DelayMs = static_cast<uint32_t>(1000.0f / factor);
    return true;
}

bool CNMEAFileReader::isOpen() { return m_File && m_File->isOpen(); }

int CNMEAFileReader::readInto(CNMEAparser& parser) {
    if (!isOpen()) return -1;
    m_Listener = parser.setListener(this);
    const int64_t n = m_File->read(parser.writePtr(), static_cast<size_t>(parser.freeSpace()));
    if (n > 0) {
        parser.feed(static_cast<int>(n));
        parser.setListener(m_Listener);
        return static_cast<int>(n);
    }
    // The end of the file (or a failed read) ends the replay; it does not
    // start over.
    m_File.reset();
    parser.setListener(m_Listener);
    return -1;
}

void CNMEAFileReader::close() { m_File.reset(); }

void CNMEAFileReader::interrupt() {
    if (m_Pause) m_Pause->interrupt();
}

void CNMEAFileReader::onNMEAData(const CNMEAData& data) {
    if (m_Listener) m_Listener->onNMEAData(data);
    // Without a pause (a reader used on its own) the replay runs flat out.
    if (m_Pause) m_Pause->wait(m_DelayMs);
}

}  // namespace zozodi
