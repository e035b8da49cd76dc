#pragma once
// The GPRS connection: dials the cell provider through the dial-up service
// (platform/dialup.h) and a modem. `create` writes the modem and dialling
// settings the modem driver reads from the registry, rebuilds the phone-book
// entry named after the provider, and tries the modems in turn until one
// connects. Every dial-up operation is looked up when needed, so the program
// runs where there is no dial-up: the connection then simply fails.
//
// create, connect and disconnect run under the connection manager's lock;
// isConnected may be asked from any thread.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dialup.h"
#include "platform/registry.h"
#include "zozodi/base/CString.h"
#include "zozodi/online/IConnection.h"

namespace zozodi {

class CRasConnection final : public IConnection {
public:
    // Limits, in UTF-16 code units without the terminating zero, of the
    // texts handed to the dial-up service.
    static constexpr size_t kDialEntryNameUnits = 20;
    static constexpr size_t kEntryNameUnits = 259;
    static constexpr size_t kNumberUnits = 128;
    static constexpr size_t kUserNameUnits = 20;
    static constexpr size_t kPasswordUnits = 20;
    static constexpr size_t kDeviceNameUnits = 128;
    static constexpr uint32_t kEntryOptions = 0x780220;
    static constexpr size_t kLocationBytes = 512;
    // Of the modem init value "9".
    static constexpr size_t kInitUnits = 256;

    using PowerFunction = int (*)();
    struct Power {
        PowerFunction on;
        PowerFunction off;
    };

    // The process's dial-up service and registry, and "GPRSDrv.so" from the
    // program folder when it is there.
    CRasConnection();
    CRasConnection(platform::dialup::Backend& backend, platform::Registry& registry, Power power = {nullptr, nullptr});
    ~CRasConnection() override;

    bool create(const std::shared_ptr<IProvider>& provider) override;
    bool connect() override;
    bool disconnect() override;
    bool isConnected() override;

    bool LoadRas();
    bool create_default();
    // Appends the modems the entry may use (the registry's external modems,
    // then the dial-up service's devices); true when the list is not empty.
    bool enumExternModems(std::vector<CString>& modems);
    // Lists the phone-book entries for the log; always false.
    bool detect_connection();

    // The power functions the driver library had (tests).
    Power power() const { return m_Power; }

private:
    void loadPowerDriver();

    platform::dialup::Backend& m_Backend;
    platform::Registry& m_Registry;
    std::shared_ptr<IProvider> m_pProvider;
    platform::dialup::Dial_params m_DialParams;
    std::atomic<platform::dialup::Handle> m_hConnection{0};
    Power m_Power{nullptr, nullptr};
    void* m_pDriver = nullptr;
    // Loaded once: isConnected reads them from other threads.
    platform::dialup::Functions m_Ras;
    std::atomic<bool> m_bRasLoaded{false};
};

// UTF-16 of the text, cut to `units` code units.
std::u16string wideCut(const CString& text, size_t units);

}  // namespace zozodi
