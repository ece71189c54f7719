/*
 * Exports a loaded default document for Emberpad and Orrery, then opens the written archives and
 * checks what is inside. The fixture loads the document's settings first and then lets a
 * controller read its game configuration, so a test can take a real column id from the first
 * position profile. MakeRun puts measured values into the shared repository, which
 * ZRepositoryRunSource lists and reads back. Exported files go below the fixture's settings home,
 * and Unpack turns an archive into a map from entry name to bytes.
 */
#include "GameFixture.h"

#include "DataSources/Bases/ZDataMeasurement.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Storage/ZIntervalCache.h"
#include "Export/ZRepositoryRunSource.h"
#include "Foundation/Settings/ZApplicationPaths.h"
#include "Game/KNController.h"
#include "Game/KNProductExports.h"
#include "Zip/CZipArchive.h"
#include "Zip/CZipException.h"
#include "Zip/CZipFileHeader.h"
#include "framework/base/CrossPlatform/DataStore/DataSetFixture.h"
#include "fakes/ScopedSettingsHome.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The archive's entries by name, read through our zip layer.
QMap<QString, QByteArray> Unpack(const QString& path)
{
    // An archive that does not open gives an empty map and no failure here, so callers first
    // assert that the entry they need is there.
    QMap<QString, QByteArray> entries;
    CZipArchive zip;
    try {
        if (!zip.OpenArchive(path, ZipOpenMode::ReadOnly))
            return entries;
        for (ZipIndex i = 0; i < zip.GetEntryCount(); ++i) {
            QByteArray data;
            EXPECT_TRUE(zip.OpenEntryForReading(i));
            char buffer[4096];
            // Only the returned count is appended, since the buffer need not be full: an entry of
            // 1894 bytes never fills the 4096. A count of 0 ends the loop.
            while (const quint32 read = zip.ReadEntry(buffer, sizeof(buffer)))
                data.append(buffer, int(read));
            zip.CloseEntryForReading();
            entries.insert(zip.GetEntryHeader(i)->GetFileName(), data);
        }
        zip.CloseArchive();
    } catch (const CZipException& e) {
        ADD_FAILURE() << e.what();
        // The entries read before the exception are still returned, but the test has already been
        // marked as failed.
        zip.CloseArchive(CZipArchive::CloseAfterException);
    }
    return entries;
}

} // namespace

// The game handed to the other products over the real repository, hardware
// manager and experiment control of the default document.
class ProductExports : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(settingsHome.IsValid());
        controller = std::make_unique<KNController>();
        ASSERT_TRUE(KNDefaultDocument::LoadDefaultDocumentSettings(FullDocumentPath()));
        ASSERT_TRUE(controller->LoadGameConfigurationFrom(FullDocumentPath()));
        controller->Refresh();
    }
    void TearDown() override
    {
        // Left to the fixture's destructor, the controller would go only after the base class had
        // torn down what it works on.
        controller.reset();
        GameTest::TearDown();
    }
    // A run of the column: values 0.05 s apart.
    QUuid MakeRun(const QUuid& column, const std::vector<double>& values)
    {
        const int run = ZExperimentControl::Instance()->CreateRun();
        auto* measurement =
            dynamic_cast<ZDataMeasurement*>(ZDataRepository::Instance()->FindMeasurement(column));
        // ASSERT_NE cannot be used in a function that returns a value, so the null case is checked
        // again and gives a null id.
        EXPECT_NE(measurement, nullptr);
        if (!measurement)
            return {};
        // Sampled times: one constant step.
        auto times = std::make_unique<ZIntervalCache>(0.05);
        // As many times as values, so that each value has its time: three values get 0.05 s steps
        // for three rows.
        times->SetCount(uint32_t(values.size()));
        const QUuid id = QUuid::createUuid();
        EXPECT_TRUE(measurement->AddDataSet(
            std::make_unique<ZDataSet>(id, uint32_t(run), 1, false, ZDataSet::TimeVariable, std::move(times),
                                       datasettest::Numbers(values), measurement)));
        return id;
    }
    QString Path(const QString& name) const { return settingsHome.Path() + QLatin1Char('/') + name; }

    ScopedSettingsHome settingsHome{QStringLiteral("KinetraExportTest")};
    std::unique_ptr<KNController> controller;
};

TEST_F(ProductExports, TheRepositoryLendsABundleToReadARunsValues)
{
    const QUuid column = controller->GetCurrentSet().PositionProfileAt(0).DependentAxisId;
    // These values are exact binary fractions, so the vectors can be compared with plain equality
    // further down.
    const QUuid dataSet = MakeRun(column, {0.5, -1.25, 2.0});
    ZRepositoryRunSource source(ZDataRepository::Instance());
    std::vector<IExportRunSource::Run> runs;
    ASSERT_TRUE(source.ListRuns(column, runs));
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].dataSetId, dataSet);
    EXPECT_GE(runs[0].number, 1u);
    EXPECT_DOUBLE_EQ(runs[0].period, 0.05);
    std::vector<double> read;
    // Values arrive in bundles through the callback; appending them makes the result independent
    // of how many bundles there are.
    ASSERT_TRUE(source.ReadValues(column, dataSet, [&](const QVector<ZDataValue>& values) {
        for (const ZDataValue& v : values)
            read.push_back(v.ToDouble());
    }));
    EXPECT_EQ(read, (std::vector<double>{0.5, -1.25, 2.0}));
    // A column the repository does not know is a failure, not an empty list of runs.
    EXPECT_FALSE(source.ListRuns(QUuid::createUuid(), runs));
}

TEST_F(ProductExports, TheWorkbookTakesTheGamesStopConditionAndOneGraphPage)
{
    const QUuid column = controller->GetCurrentSet().PositionProfileAt(0).DependentAxisId;
    const QString path = Path(QStringLiteral("game.emb2"));
    QString error;
    ASSERT_TRUE(KNProductExports::ExportEmberpadWorkbook(column, path, QStringLiteral("Graph 1"), &error))
        << error.toStdString();
    const QMap<QString, QByteArray> entries = Unpack(path);
    ASSERT_TRUE(entries.contains(QStringLiteral("EPUB/config/experiment.json")));
    const QJsonObject description =
        QJsonDocument::fromJson(entries.value(QStringLiteral("EPUB/config/experiment.json"))).object();
    // toInt() gives 0 for a missing key, so these non-zero numbers also prove that the keys were
    // written.
    EXPECT_EQ(description.value(QStringLiteral("autoStopCondition")).toInt(), 2);
    EXPECT_EQ(description.value(QStringLiteral("autoStopUnitValue")).toInt(), 10);
    const QJsonObject page =
        QJsonDocument::fromJson(entries.value(QStringLiteral("EPUB/config/page0.json"))).object();
    EXPECT_EQ(page.value(QStringLiteral("pageName")).toString(), QStringLiteral("Graph 1"));
    // Only the length is compared: a change to the page that alters its size fails here, one that
    // keeps the size does not. A missing entry would have size 0.
    EXPECT_EQ(entries.value(QStringLiteral("EPUB/html/page0.html")).size(), 1894);
}

TEST_F(ProductExports, TheOrreryFileCarriesTheGamesElementsAndItsSampleFiles)
{
    const QString path = Path(QStringLiteral("game.orr"));
    QString error;
    ASSERT_TRUE(KNProductExports::ExportOrreryFile(path, &error)) << error.toStdString();
    const QMap<QString, QByteArray> entries = Unpack(path);
    ASSERT_TRUE(entries.contains(QStringLiteral("main.xml")));
    QDomDocument document;
    ASSERT_TRUE(document.setContent(entries.value(QStringLiteral("main.xml"))));
    const QDomElement repository =
        document.documentElement().firstChildElement(QStringLiteral("DataRepository"));
    EXPECT_TRUE(repository.hasChildNodes());
    // The first check finds a CalculationManager anywhere among the children, the second that no
    // other element follows it.
    EXPECT_FALSE(repository.lastChildElement(QStringLiteral("CalculationManager")).isNull());
    EXPECT_TRUE(repository.lastChildElement().tagName() == QStringLiteral("CalculationManager"));
    for (const QString& name : entries.keys())
        EXPECT_TRUE(name == QStringLiteral("main.xml") || !QDir::isAbsolutePath(name)) << name.toStdString();
}

TEST_F(ProductExports, AnUnwritableTargetIsReportedAndLeavesNothing)
{
    // The folder "missing" is never made, so neither export can create its file. The last check
    // shows that the exports did not make the folder themselves.
    const QString missing = Path(QStringLiteral("missing/game.orr"));
    QString error;
    EXPECT_FALSE(KNProductExports::ExportOrreryFile(missing, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("game.orr"))) << error.toStdString();
    // Cleared so that the second check cannot pass on text left by the first export.
    error.clear();
    EXPECT_FALSE(KNProductExports::ExportEmberpadWorkbook(QUuid(), Path(QStringLiteral("missing/game.emb2")),
                                                          QStringLiteral("Graph 1"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("Emberpad"))) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("missing"))));
}
