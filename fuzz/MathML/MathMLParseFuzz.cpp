// Reads arbitrary text as a MathML formula, lays it out, paints it into a
// small image and writes it back: no crash, no undefined behaviour, a
// failure leaves no tree, what the writer gives reads again and writes back
// the same (a second round changes nothing), and a copy lays out alike.
#include "MmlDocument.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdint>
#include <cstdlib>

namespace {

void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(&Quiet);
    static QGuiApplication* application = new QGuiApplication(*argc, *argv);
    Q_UNUSED(application);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    MmlDocument document;
    for (int role = 0; role < Mml::FontRoleCount; ++role)
        document.setFontName(Mml::FontRole(role), QStringLiteral("DejaVu Serif"));
    QString message;
    int line = 0;
    int column = 0;
    if (!document.setContent(text, &message, &line, &column)) {
        Check(document.rootNode() == nullptr && !message.isEmpty());
        return 0;
    }

    QImage image(64, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        document.paint(&painter, QPoint(2, 2));
        MmlDocument::setDrawFrames(true);
        document.paint(&painter, QPoint(-document.size().width() / 2, 0));
        MmlDocument::setDrawFrames(false);
    }

    const QString written = document.toMathML();
    Check(written.isEmpty() == (document.rootNode() == nullptr));
    if (written.isEmpty())
        return 0;
    MmlDocument again;
    Check(again.setContent(written, &message));
    Check(again.toMathML() == written);
    // A copy is laid out as the original.
    const MmlDocument copy(again);
    Check(copy.size() == again.size());
    return 0;
}
