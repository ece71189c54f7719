/*
 * Feeds argument lists to KinetraCommandLine::Parse and checks the start document, language and
 * string id flag it reports. The documents are real files in a temporary folder, because a path
 * counts only if it names an existing file. One table covers the ordinary and malformed arguments,
 * and a separate test covers undecodable bytes.
 */
#include "Program/KinetraCommandLine.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// A folder holding "Run1.KN" and "Run2.kn" (documents), "Other -Open: name.kn"
// (a document whose name holds the option's text) and "Folder.kn" (a folder).
class CommandLineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        for (const char* name : {"Run1.KN", "Run2.kn", "Other -Open: name.kn"}) {
            QFile file(dir.filePath(QLatin1String(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // These two bytes are the whole content, yet Parse is expected to accept the files, so
            // a case needs no complete document.
            file.write("PK");
        }
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Folder.kn")));
    }
    // Replaces "<tmp>" in each argument with the folder; the program path first.
    KinetraCommandLine Parse(QStringList arguments) const
    {
        // The list is passed by value, so the replacement changes this copy and leaves the case
        // table as it was.
        for (QString& argument : arguments)
            argument.replace(QLatin1String("<tmp>"), dir.path());
        arguments.prepend(QStringLiteral("/opt/kinetra/bin/Kinetra"));
        return KinetraCommandLine::Parse(arguments);
    }
    // Expected paths come from the same folder object as the arguments, so the two can be compared
    // as plain text.
    QString Path(const QString& name) const { return dir.filePath(name); }

    // Each test gets its own folder, which QTemporaryDir deletes together with the fixture.
    QTemporaryDir dir;
};

struct Case
{
    const char* name;
    // May hold "<tmp>", which Parse in the fixture expands; the program path is not listed here.
    QStringList arguments;
    const char* document; // file name in the folder, or "" for none
    const char* language;
    bool showStringIds;
};

TEST_F(CommandLineTest, ReadsDocumentLanguageAndStringIdsFromTheArguments)
{
    // Holds neither an option nor a document suffix, so only its length is unusual.
    const QString longArgument(100000, QLatin1Char('x'));
    // A language is exactly three letters after the last "lang-": "lang-xyzlang-ita" gives "ita",
    // while "lang-de" and "lang-deut" give nothing. An argument is judged as a whole, so
    // "lang-deu" inside the backup's path is ignored but counts as an argument of its own.
    const Case cases[] = {
        {"open prefix in any case", {"-open:<tmp>/Run1.KN"}, "Run1.KN", "", false},
        {"open prefix as written", {"-Open:<tmp>/Run2.kn"}, "Run2.kn", "", false},
        {"plain document path", {"<tmp>/Run2.kn"}, "Run2.kn", "", false},
        {"missing document ignored", {"-open:<tmp>/Missing.kn"}, "", "", false},
        {"backup is no document and hides its options", {"<tmp>/Run1.kn.bak/lang-deu"}, "", "", false},
        {"backup next to a language", {"<tmp>/Run1.kn.bak", "lang-deu"}, "", "deu", false},
        {"language", {"lang-deu"}, "", "deu", false},
        {"language after a slash", {"/lang-fra"}, "", "fra", false},
        {"two letters ignored", {"lang-de"}, "", "", false},
        {"four letters ignored", {"lang-deut"}, "", "", false},
        {"last marker counts", {"lang-xyzlang-ita"}, "", "ita", false},
        {"string ids in lower case ignored", {"stringid"}, "", "", false},
        {"string ids", {"StringID"}, "", "", true},
        {"later document replaces earlier", {"<tmp>/Run1.KN", "<tmp>/Run2.kn"}, "Run2.kn", "", false},
        {"missing later document keeps earlier", {"<tmp>/Run1.KN", "<tmp>/Gone.kn"}, "Run1.KN", "", false},
        {"option text inside a path is kept",
         {"<tmp>/Other -Open: name.kn"},
         "Other -Open: name.kn",
         "",
         false},
        {"folder named like a document", {"<tmp>/Folder.kn"}, "", "", false},
        {"empty argument", {""}, "", "", false},
        {"bare option", {"-Open:"}, "", "", false},
        {"option and suffix only", {"-Open:.kn"}, "", "", false},
        {"language leaving the folder", {"lang-../"}, "", "", false},
        {"language with a format", {"lang-%n"}, "", "", false},
        {"language with digits", {"lang-e1u"}, "", "", false},
        {"very long argument", {longArgument}, "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KinetraCommandLine line = Parse(c.arguments);
        // An empty name must not go through Path, which would give a path in the folder instead of
        // the empty string expected for no document.
        const QString expected = *c.document ? Path(QLatin1String(c.document)) : QString();
        EXPECT_EQ(line.GetStartDocument(), expected);
        EXPECT_EQ(line.GetLanguage(), QLatin1String(c.language));
        EXPECT_EQ(line.GetShowStringIds(), c.showStringIds);
    }
}

TEST_F(CommandLineTest, BytesThatAreNotUtf8DoNotNameADocumentOrLanguage)
{
    // What QCoreApplication makes of such bytes: replacement characters.
    const QString garbled = QString::fromUtf8("\xff\xfe\x80lang-\xc3\x28x.kn");
    // The first argument ends in ".kn" but names no existing file. In the second, three bad bytes
    // become three replacement characters, so the length fits a language and only the kind of
    // character rules it out.
    const KinetraCommandLine line = Parse({garbled, QString::fromUtf8("lang-\xff\xfe\xfd")});
    EXPECT_TRUE(line.GetStartDocument().isEmpty());
    EXPECT_TRUE(line.GetLanguage().isEmpty());
}

} // namespace
