#pragma once
// What the start-up wizard takes from the location screens: the time-zone
// page's state record (its key finds another class by name) and the
// provider management frame that the location page embeds. They hold the
// location screens' own; tests swap them for stand-ins. While one is null
// the time-zone page is left out, or the location page shows only its bars.
#include "zozodi/base/CRefPtr.h"
#include "zozodi/framework/CClassInfo.h"
#include "zozodi/graphics/CRectF.h"

namespace zozodi {

class CFrame;

struct WizardPageLinks {
    const CClassInfo* timeZoneState = nullptr;
    // A frame with its machine, not yet started or shown, filling `rect`.
    CRefPtr<CFrame> (*providerFrame)(const CRectF& rect) = nullptr;
};

WizardPageLinks& wizard_page_links();

}  // namespace zozodi
