// The program's style sheet read from a file, as start-up applies it. Input:
// the first line is the language abbreviation, a second line starting "rtl"
// asks for a right-to-left layout (any other second line is part of the
// sheet), the rest is the sheet's bytes. Checks, against the rules the reader
// promises rather than its own code:
// - for a language that is not scaled, the sheet comes back as its text,
//   with "\r\n" and a lone "\r" read as line ends ("\n");
// - for a scaled language every line comes back in order, each either as it
//   was or with the number after "font-size:" (an integer, a two-letter unit
//   and ";") multiplied by 1.2 and truncated; in a right-to-left layout a
//   line holding "PAD_FIX" is dropped and the one after it comes back with
//   every "right" made "left";
// - the file is read, never changed, and a missing file gives an empty sheet.
#include "Program/KinetraStyleSheet.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

void CheckSheet(bool condition)
{
    if (!condition)
        std::abort();
}

QString SheetFolder()
{
    static int argc = 1;
    static char name[] = "StyleSheetLoadFuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    static QTemporaryDir folder;
    CheckSheet(folder.isValid());
    return folder.path();
}

// The sheet's lines as a reader of text sees them: "\r\n", "\r" and "\n" end
// a line; a last line feed opens no further line.
QStringList LinesOf(const QByteArray& bytes)
{
    QByteArray text = bytes;
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The line with its font size scaled, by the rule as written.
QString Scaled(const QString& line)
{
    const QLatin1String key("font-size:");
    const int at = line.indexOf(key);
    if (at < 0)
        return line;
    int start = at + key.size();
    while (start < line.size() && line.at(start).isSpace())
        ++start;
    int end = start;
    while (end < line.size() && line.at(end).isDigit())
        ++end;
    if (end == start || line.indexOf(QLatin1Char(';'), end) != end + 2)
        return line;
    bool ok = false;
    const int size = line.mid(start, end - start).toInt(&ok);
    if (!ok)
        return line;
    const double product = std::trunc(size * KinetraStyleSheet::kLargeScriptFactor);
    if (product > double(std::numeric_limits<int>::max()) || int(product) == size)
        return line;
    QString result = line;
    result.replace(start, end - start, QString::number(int(product)));
    return result;
}

QString Expected(const QStringList& lines, bool rightToLeft)
{
    QString expected;
    for (int i = 0; i < lines.size(); ++i) {
        QString line = Scaled(lines.at(i));
        if (rightToLeft && line.contains(QLatin1String("PAD_FIX"))) {
            if (++i >= lines.size())
                break;
            line = lines.at(i);
            line.replace(QLatin1String("right"), QLatin1String("left"));
        }
        expected += line + QLatin1Char('\n');
    }
    return expected;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString folder = SheetFolder();
    QByteArray input(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const int languageEnd = input.indexOf('\n');
    const QString language = QString::fromUtf8(languageEnd < 0 ? input : input.left(languageEnd));
    QByteArray sheet = languageEnd < 0 ? QByteArray() : input.mid(languageEnd + 1);
    const bool rightToLeft = sheet.startsWith("rtl\n");
    if (rightToLeft)
        sheet.remove(0, 4);

    const QString path = folder + QStringLiteral("/sheet.css");
    {
        QFile file(path);
        CheckSheet(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        CheckSheet(file.write(sheet) == sheet.size());
    }

    const QString loaded = KinetraStyleSheet::Load(path, language, rightToLeft);
    if (KinetraStyleSheet::NeedsScaling(language)) {
        CheckSheet(loaded == Expected(LinesOf(sheet), rightToLeft));
    } else {
        QByteArray text = sheet;
        text.replace("\r\n", "\n");
        text.replace('\r', '\n');
        CheckSheet(loaded == QString::fromUtf8(text));
    }

    QFile file(path);
    CheckSheet(file.open(QIODevice::ReadOnly));
    CheckSheet(file.readAll() == sheet);
    CheckSheet(KinetraStyleSheet::Load(folder + QStringLiteral("/missing.css"), language, rightToLeft).isEmpty());
    return 0;
}
