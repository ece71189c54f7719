#pragma once

// The program's owners for a game benchmark, made as the start-up makes
// them: strings, the creators, the GUI thread's message queue, the hardware
// manager without USB, the data store, the calculator and the experiment
// control over the product datasheets; torn down in the reverse order.
// Declare it last in its holder, so that it is made after and torn down
// before everything else the holder keeps.
#include "Calculator/Scopes/CalcManagerAccess.h"
#include "Calculator/Scopes/ZCalcManager.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "ExperimentControl/ZExperimentControl.h"
#include "Foundation/Settings/ZApplicationPaths.h"
#include "Foundation/Settings/ZResourceManager.h"
#include "Foundation/Threads/_ThreadWithMessageQueueQT.h"
#include "Hardware/NorvaHardware.h"
#include "Startup/KinetraCreators.h"
#include "Transports/UsbDriverMgrSet.h"
#include "fakes/ScopedDatasheetSet.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QThread>

#include <memory>

class GameBenchOwners
{
public:
    // settingsFolder: where the INI settings go; dataFolder, when given,
    // becomes the user data folder (and with it the documents root).
    GameBenchOwners(const QString& settingsFolder, const QString& settingsName,
                    const QString& dataFolder = QString())
    {
        if (!dataFolder.isEmpty())
            qputenv("XDG_DATA_HOME", QFile::encodeName(dataFolder));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder);
        SetResourcePath(QDir(QStringLiteral(":/Resources")));
        SetSettingsApplicationName(settingsName);
        ZResourceManager::GetInstance().LoadStrings(QStringLiteral("Kinetra"), QStringLiteral("enu"));
        KinetraCreators::Register();
        m_queue.reset(_ThreadWithMessageQueueQT::Create());
        m_queue->AttachToThread(QThread::currentThread());
        NorvaHardware::CreateInstance(true, nullptr, &m_usb);
        ZDataRepository::CreateInstance();
        CreateCalcManager();
        GetCalcManager()->Reset();
        ZExperimentControl::Instance()->StartSubsystem();
    }
    ~GameBenchOwners()
    {
        ZExperimentControl::Instance()->ShutdownSubsystem();
        DestroyCalcManager();
        NorvaHardware::DestroyInstance();
        ZDataRepository::DestroyInstance();
        KinetraCreators::Unregister();
    }
    GameBenchOwners(const GameBenchOwners&) = delete;
    GameBenchOwners& operator=(const GameBenchOwners&) = delete;

private:
    ScopedDatasheetSet m_products{QStringLiteral(KINETRA_PRODUCT_SENSORS_DIR)};
    UsbDriverMgrSet m_usb{UsbDriverMgrCreators{nullptr, nullptr, nullptr}};
    std::unique_ptr<_ThreadWithMessageQueueQT> m_queue;
};
