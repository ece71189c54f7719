#pragma once

#include "WinBLEServer.h"

#include <QCoreApplication>

#include <memory>

class ICommonResourceRegistry;

// The bridge program's application object: a windowless application with
// the main program's identity and folders, so that the shared language and
// datasheet code finds the same files, owning the one WinBLEServer. The
// main thread only runs the event loop; the server works on its own thread.
class WinBLEServerApplication : public QCoreApplication
{
    Q_OBJECT

public:
    static const char* const kOrganisationName;
    static const char* const kOrganisationDomain;
    static const char* const kApplicationName;

    // Sets the identity and folders (ApplyIdentity with the installation's
    // record and the program's own folder). Arguments are not interpreted.
    WinBLEServerApplication(int& argc, char** argv);
    // Deletes the server, which lets its devices go.
    ~WinBLEServerApplication() override;

    // Organisation and application names, the settings name "Kinetra", the
    // common application folder (that of the system-scope settings), the
    // resource folder ":/Resources" and the common resource folder (the
    // registry's value, else programFolder + "/../CommonResources").
    static void ApplyIdentity(const ICommonResourceRegistry& registry, const QString& programFolder);

    // Creates the server; false (logged) when it cannot listen.
    bool StartServer(const WinBLEServer::Settings& settings);
    // Deletes the server: its connected devices are disconnected.
    void StopServer() { m_server.reset(); }
    WinBLEServer* GetServer() const { return m_server.get(); }

private:
    std::unique_ptr<WinBLEServer> m_server;
};
