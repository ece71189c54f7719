// Reads arbitrary bytes as the three kinds of string-table file a resource
// folder holds (a language table's header, its texts, and the calculator
// tokens), through the loaders the program uses, and checks what they promise:
// no crash, a decoded UTF-16 table of one character per two bytes, and rows of
// function tokens padded to one token per named language.
#include "Foundation/Settings/ZApplicationPaths.h"
#include "Foundation/Settings/ZAvailableLanguageResource.h"
#include "Foundation/Settings/ZLocaleSettings.h"
#include "Foundation/Settings/ZResourceManager.h"
#include "Foundation/Settings/ZStringTableFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const QString kBaseName = QStringLiteral("Fuzz");

// The statics are built on the first call only, the folder before the lambda that uses it, so
// every input shares one temporary folder and the resource path is set before a loader runs.
QString StringsFolder()
{
    static QTemporaryDir folder;
    static const bool ready = [] {
        SetResourcePath(QDir(folder.path()));
        return QDir(folder.path()).mkdir(QStringLiteral("Strings"));
    }();
    (void)ready;
    return folder.path() + QStringLiteral("/Strings/");
}

// Each input reuses the same file names, so old contents must be cut off. The file closes on
// return, which flushes the bytes before a loader opens it.
bool WriteTable(const QString& name, const QByteArray& bytes)
{
    QFile file(StringsFolder() + name);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    // A byte order mark of either order counts as UTF-16; testing the size first keeps the two
    // reads inside the data.
    const bool utf16 = size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF));
    for (auto fallback : {ZStringTableFile::Fallback::Utf8, ZStringTableFile::Fallback::Local8Bit}) {
        const QString text = ZStringTableFile::Decode(bytes, fallback);
        // The mark yields no character and an odd last byte is dropped: 7 bytes give (7 - 2) / 2 =
        // 2 characters, whichever fallback was asked for.
        if (utf16 && text.size() != int(size - 2) / 2)
            std::abort();
    }

    const QString table = kBaseName + QStringLiteral("_fzz.txt");
    if (!WriteTable(table, bytes) || !WriteTable(kBaseName + QStringLiteral("_enu.txt"), bytes) ||
        !WriteTable(kBaseName + QStringLiteral("_calc_tokens.txt"), bytes))
        std::abort();

    ZAvailableLanguageResource record;
    if (ZLocaleSettings::ReadLanguageFileHeader(StringsFolder() + table, record) &&
        record.GetPath() != StringsFolder() + table)
        std::abort();

    ZResourceManager manager;
    // One manager takes all three loads in turn, each on top of what the last one left. No table
    // is written for "tha", and only that round shows ids.
    for (const char* language : {"fzz", "enu", "tha"}) {
        manager.SetShowIds(language[0] == 't');
        if (manager.LoadStrings(kBaseName, QString::fromLatin1(language))) {
            manager.GetString(0);
            manager.GetString(1);
            // The cut at 256 bytes may split a UTF-8 sequence; fromUtf8 then puts in replacement
            // characters.
            manager.ResolveKeys(QString::fromUtf8(bytes.left(256)));
            manager.ResolveKeys(QStringLiteral("!Run %1! of !Time!"));
        }
    }

    if (manager.LoadCalculatorTokens(kBaseName)) {
        const int languages = manager.GetCalculatorLanguageIds().size();
        for (int i = 0; i < manager.GetCalculatorFunctionTokenCount(); ++i) {
            int id = 0;
            const QStringList tokens = manager.GetCalculatorFunctionTokens(i, id);
            // An empty row is accepted. With three languages, a row of two tokens aborts and one
            // of four passes.
            if (!tokens.isEmpty() && tokens.size() < languages)
                std::abort();
        }
        for (int i = 0; i < manager.GetLegacyCalculatorTokenCount(); ++i) {
            QString current;
            quint16 language = 0;
            QString legacy;
            // The language is checked only when the getter reports success.
            if (manager.GetLegacyCalculatorToken(i, current, language, legacy) &&
                !manager.GetCalculatorLanguageIds().contains(language))
                std::abort();
        }
    }
    return 0;
}
