#pragma once
// "zozodi.fsm.loader_ce": the start-up wizard as the shell runs it, with its
// first and last page filled in: the interface language on the first run
// (when the main settings have never been stored), and the internet
// connection while no connection kind is stored.
#include "zozodi/settings/CLoaderFSM.h"

namespace zozodi {

class CLoaderCEFSM : public CLoaderFSM {
    ZOZODI_CLASS(CLoaderCEFSM)
public:
    // The first run: the main settings were never stored. Otherwise the
    // stored interface language is made current.
    static bool languageStepNeeded();
    // No connection kind is stored yet ("None" is one). The connection
    // page's own test of whether the wizard offers it.
    static bool connectionStepNeeded();

    CRefPtr<CFrameState> getFirstPage(CRefPtr<CFSMState> next) override;
    CRefPtr<CFrameState> getLastPage(CRefPtr<CFSMState> next) override;
    // The stored interface language, or on a first run the defaults.
    void startWithoutWizard() override;
};

}  // namespace zozodi
