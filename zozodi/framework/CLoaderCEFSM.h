#pragma once
// "zozodi.fsm.loader_ce": the start-up wizard as the shell runs it, with two
// optional steps filled in: the interface language on the first run (when
// the main settings have never been stored), and the internet connection
// while no connection kind is stored. The steps' screens belong to the settings
// screens; a step whose classes are not there yet is left out.
#include "zozodi/framework/CLoaderFSM.h"

namespace zozodi {

class CLoaderCEFSM : public CLoaderFSM {
    ZOZODI_CLASS(CLoaderCEFSM)
public:
    // The class keys of the steps' states and drawers.
    struct StepClasses {
        const char* languagesState = "zozodi.frame.state.loader.languages";
        const char* languagesDrawer = "zozodi.drawer.loader.languages";
        const char* connectionState = "zozodi.state.frame.wzd.inetconn";
        const char* connectionDrawer = "zozodi.drawer.wzd.inetconn";
    };
    // Tests name classes of their own; the keys must live as long as the program.
    static StepClasses& stepClasses();

    // The first run: the main settings were never stored. Otherwise the
    // stored interface language is made current.
    static bool languageStepNeeded();
    // No connection kind is stored yet ("None" is one). The connection
    // page's own test of whether the wizard offers it.
    static bool connectionStepNeeded();

    CRefPtr<CFrameState> languagesStep(CRefPtr<CFSMState> next) override;
    CRefPtr<CFrameState> connectionStep(CRefPtr<CFSMState> next) override;
    // The stored interface language, or on a first run the defaults.
    void startWithoutWizard() override;
};

}  // namespace zozodi
