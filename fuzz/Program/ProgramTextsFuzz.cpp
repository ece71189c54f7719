// The program's texts from outside: arbitrary bytes as its command line (one
// argument a line; "@/" stands for a folder that holds a document "game.kn"
// and a folder "folder.kn") and as a style sheet scaled for a large script. Checks: no
// crash; a start document is a readable file ending in ".kn" that an
// argument names (after an optional "-Open:"); a language is three ASCII
// letters an argument gives after "lang-"; the string-id display is on only
// when an argument asks for it; a sheet keeps its text at the factor 1 and
// never gains lines when scaled.
#include "Program/KinetraCommandLine.h"
#include "Program/KinetraStyleSheet.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void CheckProgramText(bool condition)
{
    if (!condition)
        std::abort();
}

// Made once: the folder "@/" stands for, with its document and folder.
QString ArgumentFolder()
{
    static QString path;
    if (!path.isEmpty())
        return path;
    static int argc = 1;
    static char name[] = "ProgramTextsFuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    static QTemporaryDir folder;
    CheckProgramText(folder.isValid());
    QFile document(folder.path() + QStringLiteral("/game.kn"));
    CheckProgramText(document.open(QIODevice::WriteOnly));
    CheckProgramText(QDir(folder.path()).mkdir(QStringLiteral("folder.kn")));
    path = folder.path() + QLatin1Char('/');
    return path;
}

void CheckCommandLine(const QStringList& arguments)
{
    const KinetraCommandLine parsed = KinetraCommandLine::Parse(arguments);
    const QString document = parsed.GetStartDocument();
    if (!document.isEmpty()) {
        CheckProgramText(document.endsWith(QLatin1String(".kn"), Qt::CaseInsensitive));
        CheckProgramText(QFileInfo(document).isFile());
        bool named = false;
        for (const QString& argument : arguments) {
            named = named || argument == document ||
                    (argument.startsWith(QLatin1String("-Open:"), Qt::CaseInsensitive) &&
                     argument.mid(6) == document);
        }
        CheckProgramText(named);
    }
    const QString language = parsed.GetLanguage();
    if (!language.isEmpty()) {
        CheckProgramText(language.size() == 3);
        for (const QChar c : language)
            CheckProgramText(c.unicode() < 0x80 && c.isLetter());
        bool given = false;
        for (const QString& argument : arguments)
            given = given || argument.contains(QLatin1String("lang-") + language);
        CheckProgramText(given);
    }
    CheckProgramText(parsed.GetShowStringIds() == arguments.contains(QStringLiteral("StringID")));
}

void CheckStyleSheet(const QString& sheet, bool rightToLeft)
{
    QStringList lines = sheet.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    const QString same = KinetraStyleSheet::Scale(sheet, 1.0, false);
    CheckProgramText(same ==
                     (lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n')) + QLatin1Char('\n')));
    const QString scaled =
        KinetraStyleSheet::Scale(sheet, KinetraStyleSheet::kLargeScriptFactor, rightToLeft);
    CheckProgramText(scaled.isEmpty() || scaled.endsWith(QLatin1Char('\n')));
    CheckProgramText(scaled.count(QLatin1Char('\n')) <= lines.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString folder = ArgumentFolder();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    QStringList arguments = text.split(QLatin1Char('\n'));
    if (arguments.size() > 64)
        arguments = arguments.mid(0, 64);
    for (QString& argument : arguments)
        argument.replace(QLatin1String("@/"), folder);
    CheckCommandLine(arguments);
    CheckStyleSheet(text, size > 0 && (data[0] & 1) != 0);
    return 0;
}
