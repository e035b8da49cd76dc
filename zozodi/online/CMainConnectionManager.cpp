/*
 * Keeps the process's one connection manager behind a global pointer and builds its connection
 * object and cell provider through replaceable factories. switchKind swaps the connection object
 * for a new kind and drops the provider; CreateConnection makes a provider for it. connect makes
 * one provider from the main settings on its first call, then dials. A recursive member lock
 * serialises every member that touches the connection or provider. The global lock guards only the
 * instance pointer.
 */
#include "zozodi/online/CMainConnectionManager.h"

#include "platform/log.h"
#include "zozodi/framework/MainSettings.h"
#include "zozodi/online/CRasConnection.h"
#include "zozodi/online/Connections.h"

namespace zozodi {

namespace {

// Guards the instance pointer only; each manager's state has its own member lock.
std::mutex g_InstanceLock;
// Never destroyed: workers may still ask it while static objects go.
std::unique_ptr<CMainConnectionManager>* g_pInstance = new std::unique_ptr<CMainConnectionManager>();

}  // namespace

// Kind numbers outside the three known kinds get the no-connection object.
std::shared_ptr<IConnection> CMainConnectionManager::makeConnection(int kind) {
    switch (kind) {
        case kGprs: return std::make_shared<CRasConnection>();
        case kBluetooth: return std::make_shared<CBluetoothConnection>();
        case kSystem: return std::make_shared<CSystemConnection>();
        default: return std::make_shared<CNoConnection>();
    }
}

CMainConnectionManager::Factories CMainConnectionManager::defaultFactories() {
    Factories f;
    f.connection = &makeConnection;
    // The provider factory's unique_ptr is turned into the shared_ptr that create stores.
    f.provider = [](const CString& key) { return IProvider::Create(key); };
    f.settingsProviderKey = [] { return MainSettings::instance().getInetConnectionName(); };
    return f;
}

// The connection object is made at once; no provider exists until CreateConnection, Create or the
// first connect.
CMainConnectionManager::CMainConnectionManager(int kind, Factories factories)
    : m_Factories(std::move(factories)), m_nKind(kind) {
    m_pConnection = m_Factories.connection(kind);
}

// The kind counts only on the first call; later calls return the existing manager whatever kind
// they pass.
CMainConnectionManager& CMainConnectionManager::instance(int kind) {
    std::lock_guard lock(g_InstanceLock);
    if (!*g_pInstance) *g_pInstance = std::make_unique<CMainConnectionManager>(kind);
    return **g_pInstance;
}

void CMainConnectionManager::installInstance(std::unique_ptr<CMainConnectionManager> manager) {
    std::lock_guard lock(g_InstanceLock);
    *g_pInstance = std::move(manager);
}

// The pointer is read under the global lock and shutdown runs after it is released, so
// disconnecting never holds the instance lock.
void CMainConnectionManager::shutdownInstance() {
    CMainConnectionManager* manager = nullptr;
    {
        std::lock_guard lock(g_InstanceLock);
        manager = g_pInstance->get();
    }
    if (manager) manager->shutdown();
}

void CMainConnectionManager::Create(int kind, const CString& providerKey) {
    instance(kind).switchKind(kind, providerKey);
}

// Kind 0 and the current kind return before anything changes, so a repeated Create keeps the live
// connection and its provider.
void CMainConnectionManager::switchKind(int kind, const CString& providerKey) {
    {
        std::lock_guard lock(m_Lock);
        if (kind == kNone || kind == m_nKind) return;
        platform::log_printf("CMainConnectionManager::Create( %d ): was %d", kind, m_nKind);
        m_nKind = kind;
        // Dropping the provider lets CreateConnection below make one for the new connection
        // object.
        m_pProvider.reset();
        // Holders of the old object keep it until they let go.
        m_pConnection = m_Factories.connection(kind);
    }
    CreateConnection(providerKey);
}

bool CMainConnectionManager::CreateConnection(const CString& providerKey) {
    std::lock_guard lock(m_Lock);
    // create takes the same recursive lock again inside this one.
    if (!m_pProvider) create(m_Factories.provider(providerKey));
    return m_pProvider != nullptr;
}

bool CMainConnectionManager::create(std::shared_ptr<IProvider> provider) {
    std::lock_guard lock(m_Lock);
    m_pProvider = std::move(provider);
    // The provider may be null when the factory returned none; the connection object gets it
    // either way.
    return m_pConnection ? m_pConnection->create(m_pProvider) : false;
}

bool CMainConnectionManager::connect() {
    std::lock_guard lock(m_Lock);
    if (!m_pConnection) return false;
    // Done once: the flag is set whatever the factory returned, so connect does not ask again
    // after a null provider. CreateConnection can still make one.
    if (!m_bProviderMade) {
        create(m_Factories.provider(m_Factories.settingsProviderKey()));
        m_bProviderMade = true;
    }
    // Already up answers true before the provider check, so a connection brought up without a
    // provider still counts.
    if (m_pConnection->isConnected()) return true;
    if (!m_pProvider) {
        m_nLastError = kNoProvider;
        return false;
    }
    if (!m_pConnection->connect()) {
        m_nLastError = kCannotConnect;
        return false;
    }
    m_nLastError = kNoError;
    return true;
}

bool CMainConnectionManager::disconnect() {
    std::lock_guard lock(m_Lock);
    // No provider is made here: making one would configure and dial a
    // dial-up connection only to hang it up again.
    return m_pConnection ? m_pConnection->disconnect() : false;
}

std::shared_ptr<IConnection> CMainConnectionManager::getConnection() const {
    std::lock_guard lock(m_Lock);
    return m_pConnection;
}

int CMainConnectionManager::getKind() const {
    std::lock_guard lock(m_Lock);
    return m_nKind;
}

bool CMainConnectionManager::hasProvider() const {
    std::lock_guard lock(m_Lock);
    return m_pProvider != nullptr;
}

void CMainConnectionManager::shutdown() {
    // After this connect returns false and disconnect returns false, since the connection object
    // is gone.
    std::lock_guard lock(m_Lock);
    if (m_pConnection) m_pConnection->disconnect();
    m_pConnection.reset();
    m_pProvider.reset();
}

}  // namespace zozodi
