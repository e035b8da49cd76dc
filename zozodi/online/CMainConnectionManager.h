#pragma once
// The one connection manager of the process: every online service asks it
// to bring the internet connection up (and may ask it to take it down). It
// owns the connection object of the configured kind and the cell provider
// that says how to dial.
//
// Kinds: 0 none, 1 GPRS dial-up, 2 Bluetooth, 3 the system's own network;
// any other number is none. The lock is re-entrant and serialises create,
// connect and disconnect, dialling included, so a second caller waits until
// a running dial has finished.
//
// Connection objects are shared: getConnection hands out a counted
// reference, so a caller asking isConnected on another thread keeps its
// object alive across a change of kind.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "zozodi/base/CString.h"
#include "zozodi/online/IConnection.h"
#include "zozodi/online/IProvider.h"

namespace zozodi {

class CMainConnectionManager {
public:
    enum Kind { kNone = 0, kGprs = 1, kBluetooth = 2, kSystem = 3 };
    enum Error { kNoError = 0, kCannotConnect = 2, kNoProvider = 3 };

    // How the manager makes its parts; tests put in their own.
    struct Factories {
        std::function<std::shared_ptr<IConnection>(int kind)> connection;
        std::function<std::unique_ptr<IProvider>(const CString& key)> provider;
        // The provider key of the main settings.
        std::function<CString()> settingsProviderKey;
    };
    static Factories defaultFactories();
    // The connection object of a kind, with the process's dial-up service.
    static std::shared_ptr<IConnection> makeConnection(int kind);

    explicit CMainConnectionManager(int kind, Factories factories = defaultFactories());

    // The process's manager, made on the first call with that kind.
    static CMainConnectionManager& instance(int kind = kNone);
    // Switches the process's manager to a kind and makes its provider; with
    // kind 0 or the current kind it does nothing.
    static void Create(int kind, const CString& providerKey);

    // Create's work on this manager.
    void switchKind(int kind, const CString& providerKey);
    // Makes the provider when there is none; whether one exists afterwards.
    bool CreateConnection(const CString& providerKey);
    // Installs the provider and prepares the connection for it.
    bool create(std::shared_ptr<IProvider> provider);
    // True only when the connection is up; last error 2 or 3 otherwise.
    bool connect();
    // The connection object's answer. Makes no provider: a dial-up
    // connection that never dialled answers false and calls nothing.
    bool disconnect();
    std::shared_ptr<IConnection> getConnection() const;
    int getLastError() const { return m_nLastError.load(); }
    int getKind() const;
    bool hasProvider() const;
    // The clean-up at exit: disconnect and let go of the connection object.
    void shutdown();

    // Tests: replace the process's manager (null: a fresh one on next use).
    static void installInstance(std::unique_ptr<CMainConnectionManager> manager);
    // The orderly close: the process's manager's shutdown, when it exists.
    static void shutdownInstance();

private:
    Factories m_Factories;
    mutable std::recursive_mutex m_Lock;
    std::atomic<int> m_nLastError{kNoError};
    std::shared_ptr<IProvider> m_pProvider;
    std::shared_ptr<IConnection> m_pConnection;
    int m_nKind;
    bool m_bProviderMade = false;
};

}  // namespace zozodi
