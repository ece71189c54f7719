// Reads arbitrary bytes as an RTF document: no crash, no undefined
// behaviour, HTML that is plain ASCII, and whatever HTML it gives, written
// back as RTF by the reference converter, reads again with the same text
// (white space folded, as HTML shows it).
#include "HtmlToRtf.h"
#include "RtfToHtml.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cstdint>
#include <cstdlib>

namespace {

void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

QString VisibleText(const QByteArray& html)
{
    QTextDocument document;
    document.setHtml(QString::fromLatin1(html));
    // HTML folds runs of white space, tabs among them.
    return document.toPlainText().simplified();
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
    const QByteArray rtf(reinterpret_cast<const char*>(data), int(size));
    QByteArray html;
    QString reason;
    if (!RtfToHtml::Convert(rtf, true, &html, &reason)) {
        Check(!reason.isEmpty());
        return 0;
    }
    for (char c : html)
        Check(uchar(c) < 0x80);
    const QByteArray again = HtmlToRtf::Convert(html, true);
    QByteArray html2;
    Check(RtfToHtml::Convert(again, true, &html2, &reason));
    Check(VisibleText(html2) == VisibleText(html));
    return 0;
}
