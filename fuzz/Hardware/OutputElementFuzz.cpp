// An output of each kind (a waveform output with a voltage limit, a plain
// output without one, the accessory output that may come back switched on)
// loaded from an arbitrary saved "Output" element: no crash, no undefined
// behaviour, every setting finite, the voltage, offset and limit within what
// the output allows whatever the document says (the next enable sends them
// to the device), and saving, loading into a fresh output and saving again
// gives the same attributes.
//
// Input: the element's text.
#include "Datasheets/DatasheetManager.h"
#include "Hardware/NorvaOutput.h"
#include "support/TemporaryDatasheets.h"
#include "support/XmlMutator.h"

#include <QDomDocument>
#include <QMap>

#include <cmath>
#include <cstdint>
#include <cstdlib>

KINETRA_XML_CUSTOM_MUTATOR

namespace {

void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

constexpr int kWaveOutput = 1;
constexpr int kPlainOutput = 2;
constexpr int kAccessoryOutput = 5;
constexpr double kWaveLimit = 10.0;

const char* const kDatasheets = R"(<Datasheets><Sensors/><Interfaces/><Units/>
<Outputs>
<Output ID="1" NameTag="WaveOut" Ordinal="2"><Waveform Waveforms="Square,Sine,DC"/>
<Frequency Min="0.1" Max="10000" Step="0.1"/><Amplitude Min="0" Max="10" Step="0.1"/>
<Offset Min="-10" Max="10"/><VoltageLimit Min="0" Max="10"/><CurrentLimit Min="0" Max="2"/></Output>
<Output ID="2" NameTag="PlainOut"><Waveform Waveforms="DC"/><DCVoltage Min="-5" Max="5"/></Output>
<Output ID="5" NameTag="Accessory"/>
</Outputs></Datasheets>)";

DatasheetManager& Datasheets()
{
    static DatasheetManager* manager = [] {
        qInstallMessageHandler(&Quiet);
        return FuzzSupport::MakeTemporaryDatasheets(kDatasheets);
    }();
    return *manager;
}

QMap<QString, QString> SavedAttributes(const NorvaOutput& output)
{
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("Output"));
    Check(output.Save(element));
    QMap<QString, QString> attributes;
    const QDomNamedNodeMap all = element.attributes();
    for (int i = 0; i < all.count(); ++i) {
        const QDomAttr attribute = all.item(i).toAttr();
        attributes.insert(attribute.name(), attribute.value());
    }
    return attributes;
}

void CheckSettings(const NorvaOutput& output, int type)
{
    const double settings[] = {output.GetFrequency(),          output.GetPhase(),
                               output.GetScale(),              output.GetDCVoltage(),
                               output.GetDCOffset(),           output.GetDCLimit(),
                               output.GetSweepInitFrequency(), output.GetSweepFinalFrequency(),
                               output.GetSweepStepFrequency(), output.GetSweepDuration()};
    for (double value : settings)
        Check(std::isfinite(value));
    Check(!output.IsEnabled() || type == kAccessoryOutput);
    if (type != kWaveOutput)
        return;
    const double limit = output.GetDCLimit();
    Check(limit >= 0.0 && limit <= kWaveLimit);
    const double slack = 1e-12 * kWaveLimit;
    if (output.GetWaveType() == NorvaOutput::kDCWave)
        Check(std::fabs(output.GetDCVoltage()) <= limit);
    else
        Check(std::fabs(output.GetDCOffset()) + std::fabs(output.GetDCVoltage()) <= limit + slack);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DatasheetManager& datasheets = Datasheets();
    QDomDocument document;
    if (!document.setContent(QByteArray(reinterpret_cast<const char*>(data), int(size))))
        return 0;
    const QDomElement element = document.documentElement();
    for (int type : {kWaveOutput, kPlainOutput, kAccessoryOutput}) {
        NorvaOutput output(type, &datasheets);
        Check(output.Load(element));
        CheckSettings(output, type);

        const QMap<QString, QString> saved = SavedAttributes(output);
        QDomDocument copy;
        QDomElement again = copy.createElement(QStringLiteral("Output"));
        for (auto it = saved.cbegin(); it != saved.cend(); ++it)
            again.setAttribute(it.key(), it.value());
        NorvaOutput reloaded(type, &datasheets);
        Check(reloaded.Load(again));
        CheckSettings(reloaded, type);
        Check(SavedAttributes(reloaded) == saved);
    }
    return 0;
}
