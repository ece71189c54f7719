// Writes the game's built-in default document (or its small variant for the
// tests) and, for the full one, the profile pictures:
//   KinetraDefaultDocument full|mini <datasheet folder> <output zip> [<images folder>]
#include "DefaultDocumentBuilder.h"
#include "ProfileIconPainter.h"
#include "ReproducibleZip.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImageWriter>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

namespace {

// Returns the exit code 1 so that main can report a failure and leave in a single statement.
int Fail(const QString& message)
{
    std::fprintf(stderr, "KinetraDefaultDocument: %s\n", qUtf8Printable(message));
    return 1;
}

// Identities the framework drew at random (not from the build's counter)
// become counted ones in the order they first appear, so that the text is
// the same on every run.
QByteArray FixRandomIds(QString text)
{
    // Only lower-case hexadecimal matches; an id written in capitals stays as it is.
    static const QRegularExpression uuid(
        QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"));
    QHash<QString, QString> replacements;
    QString fixed;
    int from = 0;
    for (QRegularExpressionMatchIterator it = uuid.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        QString id = match.captured();
        // Ids with this prefix are already counted ones and pass through unchanged.
        if (!id.startsWith(QLatin1String("6b1e7a00-0d0c-"))) {
            // The lookup inserts an empty entry for a new id, so the size taken below already
            // includes it and numbering begins at 1: the first random id becomes
            // 6b1e7a00-0d0c-4001-8000-000000000001. A later occurrence of the same id finds its
            // replacement filled in, so references within the text still agree.
            QString& replacement = replacements[id];
            if (replacement.isEmpty())
                replacement = QStringLiteral("6b1e7a00-0d0c-4001-8000-%1")
                                  .arg(replacements.size(), 12, 10, QLatin1Char('0'));
            id = replacement;
        }
        // Copies the text between the previous match and this one; from is the end of the last
        // match in the source text, not in the rewritten one.
        fixed += text.midRef(from, match.capturedStart() - from);
        fixed += id;
        from = match.capturedEnd();
    }
    fixed += text.midRef(from);
    return fixed.toUtf8();
}

// Stops at the first picture that cannot be written; those written before it stay in the folder.
bool WriteIcons(const GameTargetTable::Variant& variant, const QString& folder, QString& error)
{
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("cannot make %1").arg(folder);
        return false;
    }
    QSet<QString> written;
    for (const std::vector<GameTargetTable::Target>& list : variant.targetLists) {
        for (const GameTargetTable::Target& target : list) {
            // Sets that share a picture name share the first one drawn.
            if (written.contains(target.iconName))
                continue;
            written.insert(target.iconName);
            const QString path = folder + QLatin1Char('/') + target.iconName;
            // The format is named explicitly: ico for names ending in ".ico" in lower case, png
            // for all others, whatever their suffix.
            QImageWriter writer(path, target.iconName.endsWith(QLatin1String(".ico")) ? "ico" : "png");
            if (!writer.write(ProfileIconPainter::Paint(target))) {
                error = QStringLiteral("%1: %2").arg(path, writer.errorString());
                return false;
            }
        }
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    // Qt otherwise draws a hash seed per process, and anything that walks a QHash could come out
    // in a different order on each run. It is fixed before the application object and the document
    // are made.
    qSetGlobalQHashSeed(0);
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 4)
        return Fail(QStringLiteral("usage: full|mini <datasheet folder> <output zip> [<images folder>]"));
    const QString kind = arguments[1];
    if (kind != QLatin1String("full") && kind != QLatin1String("mini"))
        return Fail(QStringLiteral("unknown variant %1").arg(kind));
    const GameTargetTable::Variant variant =
        kind == QLatin1String("full") ? GameTargetTable::Full() : GameTargetTable::Mini();

    // Deleted with its contents when main returns, on the failing paths too. It is declared
    // outside the builder's block so that it outlives the builder working in it.
    QTemporaryDir staging;
    if (!staging.isValid())
        return Fail(QStringLiteral("no temporary folder"));
    QList<QPair<QString, QByteArray>> entries;
    {
        DefaultDocumentBuilder builder(arguments[2], staging.path());
        QString error;
        if (!builder.Build(variant, error))
            return Fail(error);
        // The sample files are named after memory addresses: they get
        // numbered names, in main.xml too.
        QString text = builder.GetDocument().toString(1);
        // Numbers follow the order of GetSampleFiles, starting at 1 and padded to three digits:
        // the first file becomes data/Target_001.tmp.
        int number = 0;
        for (const auto& [name, path] : builder.GetSampleFiles()) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return Fail(QStringLiteral("cannot read the sample file %1").arg(path));
            const QString fixedName =
                QStringLiteral("data/Target_%1.tmp").arg(++number, 3, 10, QLatin1Char('0'));
            // The quotes are part of the search, so only a whole quoted value is replaced and not
            // a longer name that contains this one.
            text.replace(QLatin1Char('"') + name + QLatin1Char('"'),
                         QLatin1Char('"') + fixedName + QLatin1Char('"'));
            entries.append({fixedName, file.readAll()});
        }
        // Added after the loop because the text must first have its sample names replaced;
        // prepending still makes main.xml the archive's first entry.
        entries.prepend({QStringLiteral("main.xml"), FixRandomIds(text)});
    }
    QString error;
    if (!ReproducibleZip::Write(arguments[3], entries, error))
        return Fail(error);
    if (arguments.size() > 4) {
        // Clears out pictures of an earlier run, together with anything else in that folder. The
        // archive is already written by now, so a failure here leaves it in place.
        QDir(arguments[4]).removeRecursively();
        if (!WriteIcons(variant, arguments[4], error))
            return Fail(error);
    }
    return 0;
}
