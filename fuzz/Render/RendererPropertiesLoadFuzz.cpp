// Reads arbitrary text as a document holding a renderer property element and
// loads it into a property set: no crash, no undefined behaviour; the loaded
// opacities stay in their ranges, the offsets finite, and what the set writes
// reads back to the same text.
#include "Render/TwoDimension/ZDataRenderBasicProperties.h"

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

QString Saved(const ZDataRenderBasicProperties& properties)
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("Renderer"));
    document.appendChild(root);
    properties.Save(root);
    return document.toString();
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
    ZDataRenderBasicProperties properties;
    properties.Load(document.documentElement());
    Check(properties.masterOpacity >= 1.0 && properties.masterOpacity <= 255.0);
    Check(properties.statisticsOpacity >= 0.05 && properties.statisticsOpacity <= 1.0);
    Check(std::isfinite(properties.independentOffset) && std::isfinite(properties.dependentOffset));
    Check(properties.baseColor.isValid());
    const QColor effective = properties.GetEffectiveColor();
    Check(effective.isValid());

    const QString first = Saved(properties);
    QDomDocument again;
    Check(again.setContent(first));
    ZDataRenderBasicProperties reloaded;
    reloaded.Load(again.documentElement());
    Check(Saved(reloaded) == first);
    return 0;
}
