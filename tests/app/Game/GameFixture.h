/*
 * Gives tests the paths of the two built documents, a look at which columns the calculator's
 * formulas read, and a fixture that brings the process-wide objects up and down. The formula
 * readers take no arguments from the fixture: they reach the calculator through GetCalcManager(),
 * so they belong between the end of SetUp and the start of TearDown. The fixture owns the clock,
 * the USB set and the message queue, and hands the first two to the hardware object by pointer.
 * Its raw pointers borrow objects that are owned elsewhere and end with them.
 */
#pragma once

#include "Calculator/Scopes/CalcManagerAccess.h"
#include "Calculator/Scopes/ZCalcManager.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "ExperimentControl/ZExperimentControl.h"
#include "Foundation/Settings/ZResourceManager.h"
#include "Foundation/Threads/_ThreadWithMessageQueueQT.h"
#include "Game/KNDefaultDocument.h"
#include "Hardware/NorvaHardware.h"
#include "Startup/KinetraCreators.h"
#include "Transports/UsbDriver.h"
#include "Transports/UsbDriverMgrSet.h"
#include "emulators/EmulatedUsbDriverMgr.h"
#include "fakes/FakeMonotonicClock.h"
#include "fakes/ScopedDatasheetSet.h"
#include "fakes/ScopedResourceFolder.h"
#include "fakes/ScopedStagingFolder.h"

#include <QDomDocument>
#include <QDomElement>
#include <QSet>
#include <QThread>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

// The built-in documents as the build wrote them.
inline QString FullDocumentPath()
{
    return QStringLiteral(KINETRA_DEFAULT_DOCUMENT_DIR "/Kinetra.ini");
}
inline QString MiniDocumentPath()
{
    return QStringLiteral(KINETRA_DEFAULT_DOCUMENT_DIR "/KinetraMini.ini");
}

// The columns a formula line of the calculator's scope 1 reads, as the
// calculator saves it: line 0 is the position score, line 1 the velocity
// score.
inline QSet<QUuid> FormulaReads(int line)
{
    // The formulas are read from the XML the calculator saves. Save fills an element the caller
    // supplies, so a throwaway document holds the root.
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("CalculationManager"));
    document.appendChild(element);
    GetCalcManager()->Save(element);
    QSet<QUuid> read;
    for (QDomElement container = element.firstChildElement(QStringLiteral("Container")); !container.isNull();
         container = container.nextSiblingElement(QStringLiteral("Container"))) {
        if (container.attribute(QStringLiteral("Scope")) != QLatin1String("1"))
            continue;
        QDomElement expression = container.firstChildElement(QStringLiteral("Expression"));
        // Steps over line siblings. With fewer expressions than that the element ends up null,
        // holds no nodes, and adds nothing to the set.
        for (int i = 0; i < line && !expression.isNull(); ++i)
            expression = expression.nextSiblingElement(QStringLiteral("Expression"));
        // The search covers descendants at any depth, so a column nested inside other operations
        // is found too.
        const QDomNodeList nodes = expression.elementsByTagName(QStringLiteral("ASTNode"));
        for (int i = 0; i < nodes.size(); ++i) {
            const QDomElement node = nodes.at(i).toElement();
            // Nodes of other types are skipped. A column used twice in the formula is in the set
            // once.
            if (node.attribute(QStringLiteral("Type")) == QLatin1String("3"))
                read.insert(QUuid(node.attribute(QStringLiteral("EUID"))));
        }
    }
    return read;
}
inline QSet<QUuid> PositionFormulaReads()
{
    return FormulaReads(0);
}
inline QSet<QUuid> VelocityFormulaReads()
{
    return FormulaReads(1);
}

// The program's process-wide objects made in start-up order over the
// product's datasheets and English texts, a fresh staging folder and a USB
// manager whose devices the test plugs; torn down in shutdown order.
class GameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(staging.IsValid());
        ASSERT_TRUE(
            ZResourceManager::GetInstance().LoadStrings(QStringLiteral("Kinetra"), QStringLiteral("enu")));
        KinetraCreators::Register();
        queue.reset(_ThreadWithMessageQueueQT::Create());
        queue->AttachToThread(QThread::currentThread());
        // The hardware object gets the addresses of fixture members, so it has to be destroyed in
        // TearDown, before the members themselves go.
        NorvaHardware::CreateInstance(true, &clock, &usbSet);
        hardware = NorvaHardware::Instance();
        ZDataRepository::CreateInstance();
        repository = ZDataRepository::Instance();
        CreateCalcManager();
        GetCalcManager()->Reset();
        ZExperimentControl::Instance()->StartSubsystem();
    }
    void TearDown() override
    {
        // Not a plain mirror of SetUp: the hardware was made before the repository and is also
        // destroyed before it. The queue goes last, after the objects made once it was attached.
        ZExperimentControl::Instance()->ShutdownSubsystem();
        DestroyCalcManager();
        NorvaHardware::DestroyInstance();
        ZDataRepository::DestroyInstance();
        KinetraCreators::Unregister();
        queue.reset();
    }

    ScopedStagingFolder staging;
    ScopedResourceFolder resources{QStringLiteral(":/Resources")};
    ScopedDatasheetSet products{QStringLiteral(KINETRA_PRODUCT_SENSORS_DIR)};
    FakeMonotonicClock clock;
    // Null until the creator below has run. It must stay declared before usbSet: members are
    // initialised in order, so placed after it, this null would overwrite a pointer set while
    // usbSet was being built.
    EmulatedUsbDriverMgr* usbDevices = nullptr;
    // The set receives ownership of the manager, and the test keeps only the borrowed pointer for
    // plugging devices.
    UsbDriverMgrSet usbSet{UsbDriverMgrCreators{[this] {
                                                    auto manager = std::make_unique<EmulatedUsbDriverMgr>();
                                                    usbDevices = manager.get();
                                                    return manager;
                                                },
                                                nullptr, nullptr}};
    std::unique_ptr<_ThreadWithMessageQueueQT> queue;
    NorvaHardware* hardware = nullptr;
    ZDataRepository* repository = nullptr;
};
