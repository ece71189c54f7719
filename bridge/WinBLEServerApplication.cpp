/*
 * Gives the process its identity and folders, then creates and frees the one server. The
 * constructor applies the identity, so names and paths are in place before StartServer can build a
 * server.
 */
#include "WinBLEServerApplication.h"

#include "Foundation/Settings/ZApplicationPaths.h"
#include "Platform/ZCommonResourceRegistry.h"

#include <QDebug>
#include <QDir>

// The main program's own identity.
const char* const WinBLEServerApplication::kOrganisationName = "Norva Vozadivovo";
const char* const WinBLEServerApplication::kOrganisationDomain = "norvavozadivovo.com";
const char* const WinBLEServerApplication::kApplicationName = "Kinetra";

WinBLEServerApplication::WinBLEServerApplication(int& argc, char** argv) : QCoreApplication(argc, argv)
{
    // The base class is constructed by now, which applicationDirPath needs to find the program's
    // folder.
    ApplyIdentity(ZCommonResourceRegistry(), QCoreApplication::applicationDirPath());
}

WinBLEServerApplication::~WinBLEServerApplication()
{
    // Does nothing after StopServer; otherwise the server goes here, ahead of the QCoreApplication
    // base.
    m_server.reset();
}

void WinBLEServerApplication::ApplyIdentity(const ICommonResourceRegistry& registry,
                                            const QString& programFolder)
{
    QCoreApplication::setOrganizationDomain(QLatin1String(kOrganisationDomain));
    QCoreApplication::setOrganizationName(QLatin1String(kOrganisationName));
    QCoreApplication::setApplicationName(QLatin1String(kApplicationName));
    SetSettingsApplicationName(QLatin1String(kApplicationName));
    SetCommonAppPath(QDir(GetSystemSettingsFolder()));
    SetResourcePath(QDir(QStringLiteral(":/Resources")));
    SetCommonResourcePath(FindCommonResourcePath(registry, programFolder));
}

bool WinBLEServerApplication::StartServer(const WinBLEServer::Settings& settings)
{
    m_server = std::make_unique<WinBLEServer>(settings);
    // A server that cannot listen is still held: GetServer returns it until StopServer or the
    // destructor frees it.
    if (m_server->IsListening())
        return true;
    qWarning() << "OrreryWinBLEServer: the server cannot listen; is another bridge running?";
    return false;
}
