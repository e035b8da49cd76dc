#pragma once
// INMEAListener: who hears a CNMEAparser. With `everySentence` clear the
// listener is told after each RMC sentence only; with it set also after
// each decoded GGA, GLL, GSA, GSV and VTG. The call runs on the thread that
// feeds the parser, inside CNMEAparser::feed; the record is the parser's
// own and is valid during the call only.
#include "zozodi/location/CNMEAData.h"

namespace zozodi {

class INMEAListener {
public:
    virtual ~INMEAListener() = default;
    virtual void onNMEAData(const CNMEAData& data) = 0;

    bool everySentence = false;
};

}  // namespace zozodi
