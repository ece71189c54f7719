// Applying the built-in default document as a new game document does
// (extract into staging, parse, load the hardware, repository, calculator
// and experiment control), beside the reference: Info-ZIP's unzip of the
// same archive plus a bare QDomDocument parse of its main.xml.
#include "Calculator/Scopes/CalcManagerAccess.h"
#include "Calculator/Scopes/ZCalcManager.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "ExperimentControl/ZExperimentControl.h"
#include "Foundation/Threads/_ThreadWithMessageQueueQT.h"
#include "Game/KNDefaultDocument.h"
#include "Hardware/NorvaHardware.h"
#include "Startup/KinetraCreators.h"
#include "Transports/UsbDriverMgrSet.h"
#include "fakes/ScopedDatasheetSet.h"
#include "fakes/ScopedStagingFolder.h"

#include <QDomDocument>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

const QString kDocument = QStringLiteral(KINETRA_DEFAULT_DOCUMENT_DIR "/Kinetra.ini");

// The owners as start-up makes them, fresh for every iteration: the document
// is applied to a new experiment, as the program does.
class Owners
{
public:
    Owners()
    {
        NorvaHardware::CreateInstance(true, nullptr, &m_usb);
        ZDataRepository::CreateInstance();
        CreateCalcManager();
        GetCalcManager()->Reset();
        ZExperimentControl::Instance()->StartSubsystem();
    }
    ~Owners()
    {
        ZExperimentControl::Instance()->ShutdownSubsystem();
        DestroyCalcManager();
        NorvaHardware::DestroyInstance();
        ZDataRepository::DestroyInstance();
    }

private:
    UsbDriverMgrSet m_usb{UsbDriverMgrCreators{nullptr, nullptr, nullptr}};
};

void BM_ApplyDefaultDocument(benchmark::State& state)
{
    ScopedDatasheetSet products{QStringLiteral(KINETRA_PRODUCT_SENSORS_DIR)};
    KinetraCreators::Register();
    std::unique_ptr<_ThreadWithMessageQueueQT> queue(_ThreadWithMessageQueueQT::Create());
    queue->AttachToThread(QThread::currentThread());
    for (auto _ : state) {
        state.PauseTiming();
        auto staging = std::make_unique<ScopedStagingFolder>();
        auto owners = std::make_unique<Owners>();
        state.ResumeTiming();
        if (!KNDefaultDocument::LoadDefaultDocumentSettings(kDocument))
            state.SkipWithError("the default document did not apply");
        state.PauseTiming();
        owners.reset();
        staging.reset();
        state.ResumeTiming();
    }
    KinetraCreators::Unregister();
}
BENCHMARK(BM_ApplyDefaultDocument)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_UnzipAndParseReference(benchmark::State& state)
{
    for (auto _ : state) {
        QTemporaryDir folder;
        QProcess unzip;
        unzip.start(QStringLiteral("unzip"),
                    {QStringLiteral("-qo"), kDocument, QStringLiteral("-d"), folder.path()});
        if (!unzip.waitForFinished() || unzip.exitCode() != 0)
            state.SkipWithError("unzip failed");
        QFile main(folder.filePath(QStringLiteral("main.xml")));
        QDomDocument document;
        if (!main.open(QIODevice::ReadOnly) || !document.setContent(&main))
            state.SkipWithError("main.xml does not parse");
        benchmark::DoNotOptimize(document.documentElement().tagName());
    }
}
BENCHMARK(BM_UnzipAndParseReference)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
