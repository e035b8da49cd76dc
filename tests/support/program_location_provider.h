#pragma once
// A provider of the test's own as the only provider of the program's
// location manager (the one the commands ask), chosen and stopped; the test
// starts it, delivers fixes through it and stops it. Going away, it stops
// the provider and gives the manager back the class registry as its source.
#include "support/fake_location_provider.h"
#include "zozodi/base/CRefPtr.h"
#include "zozodi/location/CLocationFix.h"

namespace navtest {

class ProgramLocationProvider {
public:
    ProgramLocationProvider();
    ~ProgramLocationProvider();
    ProgramLocationProvider(const ProgramLocationProvider&) = delete;
    ProgramLocationProvider& operator=(const ProgramLocationProvider&) = delete;

    bool start();
    void stop();
    // False while the provider is stopped (the fix goes nowhere).
    bool deliver(const zozodi::CLocationFix& fix);

private:
    zozodi::CRefPtr<FakeLocationProvider> m_Provider;
};

}  // namespace navtest
