/*
 * Builds the GPS source screen's root frame. Its drawer is laid out for the screen and given the
 * shared background, and the root gets a new CLocationManagerFSM. The location-provider frame
 * fills the band from 9% to 88% of the screen height.
 */
#include "zozodi/locationscreens/LocationManagerRoot.h"

#include "zozodi/framework/CFrameFSM.h"
#include "zozodi/framework/ScreenRoots.h"
#include "zozodi/locationscreens/CLocationManagerDrawer.h"
#include "zozodi/locationscreens/CLocationManagerFSM.h"
#include "zozodi/locationscreens/CLocationProviderFrame.h"

namespace zozodi {

CRefPtr<CRootFrame> createLocationManagerRoot(const CRectF& screen, const CRefPtr<CDrawer>& background) {
    CRefPtr<CRootFrame> root(new CLocationManagerRoot());
    root->setRect(screen);
    CRefPtr<CLocationManagerDrawer> drawer(new CLocationManagerDrawer());
    drawer->layout(screen);
    drawer->setBackground(background);
    root->setDrawer(CRefPtr<CDrawer>(drawer));
    CRefPtr<CFrameFSM> machine;
    assignCast(machine, createFSM(&CLocationManagerFSM::classInfo()));
    root->setFSM(machine);
    // Example: a screen 480 high gives a band starting 43.2 below its top and 379.2 high.
    root->addChild(createLocationProviderFrame(
        {screen.x, screen.y + 0.09f * screen.height, screen.width, 0.79f * screen.height}));
    return root;
}

}  // namespace zozodi
