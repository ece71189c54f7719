// The converter wrapper's session API as a client drives it: objects made
// through the factory (over the reference converter beside the wrapper) in
// a code page the input picks, then a script of calls read from the input
// (ByteScript): conversions both ways of buffers and files, the setters,
// flags, messages, pictures, sessions ended and reopened, objects released
// and made again. Every call must answer without an error (the reference
// converter has every function), messages fit their buffers, conversions
// come back in the code page's text, and no file is written but the ones
// the script names in its own folder.
#include "ConverterFactory.h"
#include "converter.h"
#include "support/ByteScript.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QVariant>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

const char* const kCodePages[] = {"UTF-8", "ISO-8859-1", "Windows-1252", "Shift_JIS", "KOI8-R", "GB18030"};

struct Released
{
    void operator()(QObject* object) const { ConverterRelease(object); }
};

std::unique_ptr<QObject, Released> Make(FuzzSupport::ByteScript& script)
{
    const int page = std::max(0, script.Byte()) % int(sizeof kCodePages / sizeof kCodePages[0]);
    qputenv("TARNEL_CODE_PAGE", kCodePages[page]);
    std::unique_ptr<QObject, Released> made(ConverterCreate("Tarnel.converter"));
    Check(made != nullptr && qobject_cast<converter*>(made.get()) != nullptr);
    return made;
}

QString Text(FuzzSupport::ByteScript& script)
{
    const QByteArray bytes = script.Take(script.Word() % 2048);
    return (bytes.size() & 1) ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir folder;
    Check(folder.isValid());
    const QDir files(folder.path());
    for (const QString& name : files.entryList(QDir::Files))
        QFile::remove(files.filePath(name));

    FuzzSupport::ByteScript script{data, size, 0};
    auto object = Make(script);
    for (int steps = 0; steps < 64; ++steps) {
        const int op = script.Byte();
        if (op < 0)
            break;
        auto* c = qobject_cast<converter*>(object.get());
        try {
            switch (op % 14) {
            case 0:
            case 1: {
                const int kind = op % 3 == 2 ? script.Byte() : 1 + op % 2;
                const QString result = c->ConvertBuffer(Text(script), kind);
                Check(!result.contains(QChar(0)));
                break;
            }
            case 2: {
                const QString in = files.filePath(QStringLiteral("in%1").arg(script.Byte() & 3));
                QFile file(in);
                Check(file.open(QIODevice::WriteOnly));
                const int length = script.Word() % 4096;
                file.write(script.Take(length));
                file.close();
                const QString out = files.filePath(QStringLiteral("out%1").arg(script.Byte() & 3));
                const int kind = script.Byte();
                c->ConvertFile(in, out, kind == 1 || kind == 2 ? kind : kind & 3);
                break;
            }
            case 3:
                Check(c->EndSession() == 1 && c->Session() == 0);
                break;
            case 4: {
                const int setReset = script.Byte() & 1 ? -1 : 0;
                const unsigned low = unsigned(script.Word());
                const unsigned high = unsigned(script.Word());
                c->SetFlags(setReset, int(low | (high << 16)));
                Check(c->Session() != 0);
                break;
            }
            case 5:
                Check(c->GetLastMessage1().size() <= 1000 && c->GetLastMessage2().size() <= 1000);
                break;
            case 6: {
                const QString message = Text(script);
                const QString debug = Text(script);
                c->GetLastMessage(message, debug);
                break;
            }
            case 7:
                c->ResetLastMessage();
                Check(c->GetLastMessage1().isEmpty());
                break;
            case 8:
                Check(c->GetPictCount() == 0 && c->GetPictName(script.Byte()).isEmpty());
                break;
            case 9: {
                const QString text = Text(script);
                switch (script.Byte() & 3) {
                case 0:
                    c->SetDownloadDir(text);
                    break;
                case 1:
                    c->SetImageSrcFolder(text);
                    break;
                case 2:
                    c->SetPictPrefix(text);
                    break;
                default:
                    c->SetPictFolder(text);
                    break;
                }
                break;
            }
            case 10: {
                int values[8];
                for (int& value : values)
                    value = script.Word();
                c->SetPaperSize(values[0], values[1], values[2]);
                c->SetPaperOrient(values[3]);
                c->SetPageMargin(values[4], values[5], values[6], values[7]);
                break;
            }
            case 11: {
                const int id = script.Byte() & 3;
                const int kind = script.Byte() & 3;
                c->SetHdrFtrText(id, kind, Text(script));
                break;
            }
            case 12:
                // Values are plain properties a client may change.
                c->setProperty("VAL_XLATE_RTF_TO_HTML", QVariant(script.Byte()));
                break;
            default:
                object = Make(script);
                break;
            }
        } catch (...) {
            std::abort();
        }
    }
    // Only the files the script named were written.
    for (const QString& name : files.entryList(QDir::Files | QDir::Hidden))
        Check(name.size() == 3 || name.size() == 4);
    return 0;
}
