#pragma once
// A jam reply or file into the engine's jam table: decode (LZMA-alone, then
// gzip), check the CRC-32, read the records into a new table (a copy of the
// current one for an incremental version-6 file) and publish it through the
// holder, which re-routes the current route when jams are involved.
//
// The traffic service owns the state record; the service's worker and the
// "zozodi.api.traffic.updateFromFile" command both come through here. One
// lock covers everything from the copy of the current table to the
// publication and the writes of the last header, last update and status, so
// two appliers never lose each other's records.
#include <cstdint>
#include <mutex>
#include <string_view>

#include "zozodi/online/JamFile.h"

namespace navcore {
class Jam_table_ref;
}

namespace zozodi {

// Status codes of the traffic service that jam files produce.
enum JamApplyStatus { kJamApplied = 0, kJamWrongFormat = 4, kJamUndefinedError = 9 };

class JamUpdateState {
public:
    struct Snapshot {
        JamFileHeader lastHeader;
        int64_t lastUpdate = 0;
        int status = 0;
    };
    Snapshot snapshot() const;
    void setStatus(int status);
    // The next request no longer asks for changes since the last file.
    void clearLastUpdate();
    void clearLastHeader();

private:
    friend int apply_jams(JamUpdateState&, navcore::Jam_table_ref&, const uint8_t*, size_t);
    mutable std::mutex m_Lock;
    Snapshot m_State;
};

// The decoded jam file: 0 applied, 4 checksum mismatch or a header that
// does not fit (nothing read beyond the data; the header copy then stays),
// 9 empty data or no memory for the table (nothing published).
int apply_jams(JamUpdateState& state, navcore::Jam_table_ref& holder, const uint8_t* data, size_t size);

// A reply as it came: 9 when neither decoder accepts it, else apply_jams.
int applyJamReply(JamUpdateState& state, navcore::Jam_table_ref& holder, std::string_view reply);

}  // namespace zozodi
