/*
 * Builds the location-provider frame: a frame with the given rectangle, the machine created from
 * CLocationProvidersFSM's class information, and one plain content child covering the same
 * rectangle.
 */
#include "zozodi/locationscreens/CLocationProviderFrame.h"

#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/locationscreens/CLocationProvidersFSM.h"

namespace zozodi {

ZOZODI_REGISTER_CLASS(CLocationProviderFrame, CFrame, "zozodi.frame.LocationProviderFrame")

CRefPtr<CFrame> createLocationProviderFrame(const CRectF& rect) {
    CRefPtr<CFrame> frame(new CLocationProviderFrame());
    frame->setRect(rect);
    CRefPtr<CFrameFSM> machine;
    // assignCast narrows the created machine to the CFrameFSM that setFSM takes.
    assignCast(machine, createFSM(&CLocationProvidersFSM::classInfo()));
    frame->setFSM(machine);
    // The child gets the same rectangle, so whichever page it shows fills the whole frame.
    CRefPtr<CFrame> content(new CFrame());
    content->setRect(rect);
    frame->addChild(content);
    return frame;
}

}  // namespace zozodi
