// The build-time writer of the default document: the same bytes on every
// run, and a refusal of content the game could never score.
#include "GameFixture.h"

#include "DefaultDocumentBuilder.h"
#include "GameTargetTable.h"
#include "support/TestTimeScale.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A file that can't be opened reads as empty, the same as an empty file, so callers must rule that
// out themselves.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(DefaultDocumentWriter, WritesTheSameBytesOnEveryRun)
{
    QTemporaryDir folder;
    const struct
    {
        const char* kind;
        QString built;
    } variants[] = {{"full", FullDocumentPath()}, {"mini", MiniDocumentPath()}};
    for (const auto& variant : variants) {
        const QString output = folder.filePath(QString::fromLatin1(variant.kind) + QStringLiteral(".ini"));
        QProcess writer;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Goes to the writer process only, on top of the inherited environment, and replaces an
        // ASAN_OPTIONS value already there.
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        writer.setProcessEnvironment(environment);
        writer.start(
            QStringLiteral(KINETRA_DEFAULT_DOCUMENT_WRITER),
            {QString::fromLatin1(variant.kind), QStringLiteral(KINETRA_PRODUCT_SENSORS_DIR), output});
        ASSERT_TRUE(writer.waitForFinished(ScaledMs(120000)));
        ASSERT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
        const QByteArray built = ReadAll(variant.built);
        // Without this check, a missing built document and a missing output would both read as
        // empty and compare equal.
        ASSERT_FALSE(built.isEmpty());
        // Compared as a bool, so a failure prints the kind and not two whole documents.
        EXPECT_TRUE(ReadAll(output) == built) << variant.kind;
    }
}

TEST(DefaultDocumentWriter, RefusesATargetThatDoesNotFitItsTimer)
{
    QTemporaryDir staging;
    GameTargetTable::Variant variant = GameTargetTable::Mini();
    // Changes the first target of the first list and leaves the rest as Mini() gives it, so this
    // timer is the one difference from the stock content.
    variant.targetLists[0][0].timerSeconds = 2.0;
    DefaultDocumentBuilder builder(QStringLiteral(KINETRA_PRODUCT_SENSORS_DIR), staging.path());
    QString error;
    EXPECT_FALSE(builder.Build(variant, error));
    // A refusal alone is not enough: the message must also say where the target is.
    EXPECT_TRUE(error.contains(QStringLiteral("Position 1"))) << error.toStdString();
}
