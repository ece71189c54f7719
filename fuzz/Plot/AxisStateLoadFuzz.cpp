// Reads arbitrary text as a document holding an axis element and its tick
// model, loads it into a tick model and into an axis: no crash, no endless
// tick loop, no undefined behaviour; a loaded model keeps a usable division
// size, bounded counts and an ordered finite range, and what it writes reads
// back to the same state.
#include "Plot/ZLinearAxis.h"
#include "Plot/ZLinearScaleValues.h"

#include <QApplication>
#include <QDomDocument>
#include <QDomElement>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckUsable(const ZScaleState& s)
{
    Check(std::isfinite(s.minimum) && std::isfinite(s.maximum) && s.minimum < s.maximum);
    Check(std::isfinite(s.divisionSize) && s.divisionSize > 0.0);
    Check(s.majorCount >= 0.0 && s.majorCount <= ZLinearScaleValues::kMajorCountLimit);
    Check(std::isfinite(s.firstMajorValue));
}

bool SameState(const ZScaleState& a, const ZScaleState& b)
{
    return a.minimum == b.minimum && a.maximum == b.maximum && a.divisionSize == b.divisionSize &&
           a.firstMajorValue == b.firstMajorValue && a.majorCount == b.majorCount &&
           a.lockEndPoints == b.lockEndPoints && a.manualScaleControl == b.manualScaleControl;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(&Quiet);
    static QApplication* application = new QApplication(*argc, *argv);
    Q_UNUSED(application);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QDomDocument document;
    if (!document.setContent(QByteArray(reinterpret_cast<const char*>(data), int(size))))
        return 0;
    const QDomElement root = document.documentElement();

    ZLinearScaleValues values;
    const bool loaded = values.Load(root);
    CheckUsable(values.GetState());
    if (loaded) {
        QDomDocument written;
        QDomElement holder = written.createElement(QStringLiteral("Root"));
        written.appendChild(holder);
        values.Save(holder);
        ZLinearScaleValues again;
        Check(again.Load(holder));
        Check(SameState(again.GetState(), values.GetState()));
    }

    ZLinearAxis axis(nullptr, nullptr, nullptr, root.attribute(QStringLiteral("vertical")).isEmpty(), true);
    axis.resize(300, 300);
    axis.Load(root);
    CheckUsable(axis.GetScaleState());
    QList<QLineF> major;
    QList<QLineF> minor;
    axis.ComputeTickLines(major, minor);
    Check(major.size() <= int(ZLinearScaleValues::kMajorCountLimit) + 1);
    return 0;
}
