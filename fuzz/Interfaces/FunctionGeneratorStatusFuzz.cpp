// The function generator's status reads from arbitrary replies. Each step of
// the input advances the clock (a byte, in steps of 10 ms), then answers the
// overcurrent and the RMS reads of a status check: for each a length byte
// (0xFF fails the read; any length but 4 is a short or long answer) and four
// bytes. Whatever the device answers: a check runs at most once a second,
// only changes are raised, an RMS is raised as the answered value / 1000
// (0 for an answer that is not four bytes), the output's reading is the
// last RMS raised, and nothing is read past an answer (the sanitizers
// watch).
#include "Hardware/NorvaOutput.h"
#include "Interfaces/DFGInterface.h"
#include "Transports/UsbDriver.h"
#include "fakes/FakeMonotonicClock.h"
#include "fakes/ScopedDatasheetSet.h"
#include "support/ByteScript.h"

#include <QtEndian>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// Answers the two status reads from the script; every setting goes through.
class ScriptedGenerator : public UsbDriver
{
public:
    explicit ScriptedGenerator(FuzzSupport::ByteScript& script) : m_script(script) {}
    bool VendorRequestOut(int, int, int, const void*, int length) override { return length == 0; }
    bool VendorRequestIn(int request, int, int, void* buffer, int length, int* transferred) override
    {
        Require(request == DFGInterface::kReadOvercurrent || request == DFGInterface::kReadRMS);
        Require(length == 4);
        ++reads;
        const int claimed = m_script.Byte();
        const QByteArray bytes = m_script.Take(4);
        // The caller's buffer starts zeroed: a script that ends early
        // answers the rest of the word with zeros.
        QByteArray word = bytes;
        word.append(4 - bytes.size(), '\0');
        if (request == DFGInterface::kReadRMS)
            expectedRms = claimed == 4 ? qFromLittleEndian<qint32>(word.constData()) : 0;
        if (claimed < 0 || claimed == 0xFF)
            return false;
        std::memcpy(buffer, bytes.constData(), size_t(bytes.size()));
        if (transferred)
            *transferred = claimed;
        return true;
    }

    int reads = 0;
    qint32 expectedRms = 0;

private:
    FuzzSupport::ByteScript& m_script;
};

struct Readings : ZEventHandlerHost
{
    void OnRms(Zuzer::IOutput&, Zuzer::RMSChangedEventArgs& args) { rms.push_back(args.GetRMS()); }
    void OnOvercurrent(Zuzer::IOutput&, Zuzer::OvercurrentChangedEventArgs& args)
    {
        overcurrent.push_back(args.IsOvercurrent());
    }
    std::vector<double> rms;
    std::vector<bool> overcurrent;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        qInstallMessageHandler(&Quiet);
        return true;
    }();
    (void)quiet;
    static ScopedDatasheetSet sheets{QStringLiteral(KINETRA_FIXTURES_DIR "/SerialInterfaces")};
    FuzzSupport::ByteScript script{data, size};
    FakeMonotonicClock clock;
    ScriptedGenerator device(script);
    Readings readings;
    {
        DFGInterface generator(nullptr, nullptr, &clock);
        Require(generator.GetOutputs().size() == 1);
        auto* output = dynamic_cast<NorvaOutput*>(generator.GetOutputs().front());
        Require(output != nullptr);
        output->RMSChanged.AddHandler(MakeDelegate(&readings, &Readings::OnRms));
        output->OvercurrentChanged.AddHandler(MakeDelegate(&readings, &Readings::OnOvercurrent));
        generator.SetDriver(&device);
        qint64 lastCheck = -1;
        for (int step = 0; step < 64 && script.at < script.size; ++step) {
            clock.AdvanceMs(std::max(0, script.Byte()) * 10);
            const int readsBefore = device.reads;
            const size_t raisedBefore = readings.rms.size();
            generator.PollForConnections();
            if (device.reads == readsBefore)
                continue;
            // A check: both reads, and no sooner than a second after the last.
            Require(device.reads == readsBefore + 2);
            const qint64 now = clock.GetCounter() / 1000;
            Require(lastCheck < 0 || now - lastCheck > DFGInterface::kStatusIntervalMs);
            lastCheck = now;
            if (readings.rms.size() > raisedBefore)
                Require(readings.rms.back() == device.expectedRms / 1000.0);
        }
        for (size_t i = 1; i < readings.rms.size(); ++i)
            Require(readings.rms[i] != readings.rms[i - 1]);
        for (size_t i = 1; i < readings.overcurrent.size(); ++i)
            Require(readings.overcurrent[i] != readings.overcurrent[i - 1]);
        double reading = -1.0;
        if (!readings.rms.empty() && generator.GetOutputReading(output, 0, &reading))
            Require(reading == readings.rms.back());
        generator.SetDriver(nullptr);
        output->RMSChanged.RemoveHandler(MakeDelegate(&readings, &Readings::OnRms));
        output->OvercurrentChanged.RemoveHandler(MakeDelegate(&readings, &Readings::OnOvercurrent));
    }
    return 0;
}
