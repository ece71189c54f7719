#include "Program/KinetraCommandLine.h"

#include <QFileInfo>

namespace {

const QLatin1String kDocumentSuffix(".kn");
const QLatin1String kOpenPrefix("-Open:");
const QLatin1String kLanguageMarker("lang-");
const QLatin1String kStringIdOption("StringID");
constexpr int kLanguageLength = 3;

// A start document must be something the program can read as a file: a
// folder named "x.kn" or a file without read permission is no document.
bool IsReadableDocument(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isReadable();
}

bool IsLanguageAbbreviation(const QString& text)
{
    if (text.size() != kLanguageLength)
        return false;
    for (const QChar c : text) {
        if (c.unicode() > 0x7f || !c.isLetter())
            return false;
    }
    return true;
}

} // namespace

KinetraCommandLine KinetraCommandLine::Parse(const QStringList& arguments)
{
    KinetraCommandLine result;
    for (const QString& argument : arguments) {
        if (argument.contains(kDocumentSuffix, Qt::CaseInsensitive)) {
            // Only a prefix is the option: a path that merely contains the
            // text keeps every character.
            QString path = argument;
            if (path.startsWith(kOpenPrefix, Qt::CaseInsensitive))
                path.remove(0, kOpenPrefix.size());
            if (path.endsWith(kDocumentSuffix, Qt::CaseInsensitive) && IsReadableDocument(path))
                result.m_startDocument = path;
            continue;
        }
        if (argument == kStringIdOption) {
            result.m_showStringIds = true;
            continue;
        }
        const int marker = argument.lastIndexOf(kLanguageMarker);
        if (marker >= 0) {
            // Only letters: the abbreviation becomes part of a file name.
            const QString language = argument.mid(marker + kLanguageMarker.size());
            if (IsLanguageAbbreviation(language))
                result.m_language = language;
        }
    }
    return result;
}
