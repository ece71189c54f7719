// Reads arbitrary bytes as a document's "ExperimentControl" element into the
// experiment control, with three of the document's sensors connected: no
// crash, no undefined behaviour, the control's answers agree with what it
// read (the active id names a set read, or none), and what it writes reads
// back into the very same document.
#include "ExperimentControl/ZExperimentControl.h"
#include "ExperimentControl/ZStartStopCondition.h"
#include "fakes/FakeZuzer.h"
#include "support/XmlMutator.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <cstdint>
#include <cstdlib>

// Mutated as documents: ids, modes, rates and positions changed or swapped,
// settings sets, sensors and conditions repeated, dropped or moved.
KINETRA_XML_CUSTOM_MUTATOR

namespace {

void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

ZExperimentControl& Control()
{
    static ZExperimentControl* control = [] {
        qInstallMessageHandler(&Quiet);
        static int argc = 1;
        static char name[] = "ExperimentControlLoadFuzz";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
        // Three of the seven sensors the seed documents name.
        auto* hardware = new FakeZuzer();
        for (int n = 1; n <= 3; ++n) {
            FakeSensor* sensor = hardware->Connect(2000 + n, 0.05);
            sensor->SetEUID(QUuid(QStringLiteral("{5e0e0000-0000-4000-8000-00000000000%1}").arg(n)));
            sensor->AddMeasurement(QStringLiteral("Position"));
        }
        ZExperimentControl* made = ZExperimentControl::Instance();
        made->StartSubsystem();
        return made;
    }();
    return *control;
}

QString Written(ZExperimentControl& control)
{
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("ExperimentControl"));
    document.appendChild(element);
    control.Save(element);
    return document.toString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ZExperimentControl& control = Control();
    QDomDocument document;
    if (!document.setContent(QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(size))))
        return 0;
    control.Load(document.documentElement());

    const int active = control.GetActiveSettingsId();
    Check(active == 0 || control.FindSettings(active) != nullptr);
    Check(!control.IsLoading());
    Check(control.IsStopped());
    for (int id = 0; id <= 64; ++id) {
        if (ZExperimentSettings* settings = control.FindSettings(id)) {
            Check(id > 0);
            Check(settings->GetSettingsId() == id);
            Check(!settings->GetUseCommonSamplingRate() || settings->GetActiveSensorId().isNull());
            const SamplingRate rate = settings->GetCommonSamplingRate();
            Check(rate.ToDouble() > 0.0);
            Check(settings->GetSensorSettingsCollection()->GetCount() <= 3);
            settings->GetStartCondition()->Arm();
            settings->GetStartCondition()->Disarm();
            settings->ToString();
        }
    }

    const QString first = Written(control);
    QDomDocument again;
    Check(again.setContent(first));
    control.Load(again.documentElement());
    Check(control.GetActiveSettingsId() == active);
    Check(Written(control) == first);
    return 0;
}
