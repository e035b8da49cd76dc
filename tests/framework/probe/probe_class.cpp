// A registered class in a file that nothing references.
#include "zozodi/framework/CObject.h"

namespace {

class CLinkProbe : public virtual zozodi::CObject {
    ZOZODI_CLASS(CLinkProbe)
};

}  // namespace

ZOZODI_REGISTER_CLASS(CLinkProbe, zozodi::CObject, "zozodi.test.linkprobe")
