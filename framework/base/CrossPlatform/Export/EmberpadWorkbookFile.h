#pragma once

#include "DataStore/Values/ZDataValue.h"
#include "Export/EmberpadUnitTables.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QUuid>
#include <QVector>

#include <memory>

class ExportArchiveWriter;
class IDocumentFileSystem;
class IExportRunSource;

namespace Zuzer {
class IMeasurement;
class ISensor;
class IZuzer;
} // namespace Zuzer

// The experiment as an Emberpad workbook (".emb2"): a zip whose entries all
// lie under "EPUB/": "config/experiment.json" (sampling, sensors, the
// measurements with the units Emberpad may show them in, and their runs),
// "config/toc.json", a JSON and an HTML file per graph page and a CSV file
// per run of every exported measurement. The files are made in memory and
// packed as they are made, into an archive that replaces the target only
// once it is whole (ExportArchiveWriter); nothing is written anywhere else.
// Text files are UTF-8 without a byte-order mark with "\r\n" line ends; JSON
// is indented with its keys in ascending order.
//
// A writer lives for one export: construct, add pages, Write. GUI thread; it
// reads the hardware manager, the datasheet groups and the runs without locks.
class EmberpadWorkbookFile
{
public:
    // What the description takes of the experiment control's active settings.
    struct Settings
    {
        // 2 is Manual.
        int recordingMode = 0;
        // The unit code of the sampling rate.
        int samplingRateUnit = -1;
        bool stopActive = false;
        // The source the stop condition watches, and the data timer's EUID.
        QUuid stopSource;
        QUuid dataTimer;
        ZDataValue stopThreshold;

        // The active settings of the running experiment control; the
        // defaults above when there is none.
        static Settings FromExperimentControl();
    };
    // Where the writer reads the experiment and puts its file. Null members
    // are taken from the process (the current hardware manager, the data
    // repository, the real file system); the settings are used as given.
    struct Sources
    {
        Zuzer::IZuzer* hardware = nullptr;
        IExportRunSource* runs = nullptr;
        IDocumentFileSystem* files = nullptr;
        Settings settings;
    };
    // One exported measurement as the pages refer to it.
    struct ExportedMeasurement
    {
        int index = 0;
        int standardMeasurementId = 0;
        int unitId = 0;
    };

    // Reads the experiment from the process.
    explicit EmberpadWorkbookFile(const QString& targetPath);
    EmberpadWorkbookFile(const QString& targetPath, const Sources& sources);
    ~EmberpadWorkbookFile();
    EmberpadWorkbookFile(const EmberpadWorkbookFile&) = delete;
    EmberpadWorkbookFile& operator=(const EmberpadWorkbookFile&) = delete;

    // A page with the measurement on its vertical axis; kind 0 is a graph
    // page, any other kind a page with one empty item.
    void AddGraphPage(const QString& title, int kind, const QUuid& measurement);

    // Writes the workbook: true when the target holds the whole new file.
    // An empty target writes nothing; on failure the target keeps what it
    // held. ProgressCancelException from the progress steps passes out.
    // Sensors go in when their datasheet id is in sensor group 9 or 3, and
    // the sensor of a graph page's measurement in any case (not a photogate
    // timer); a graph page whose measurement has numbered runs but could not
    // go in (its sensor gone, its unit unknown to Emberpad) fails the write.
    bool Write();

    // The description as last built, and the exported measurements by EUID.
    const QJsonObject& GetExperimentDescription() const { return m_description; }
    const QMap<QUuid, ExportedMeasurement>& GetExportedMeasurements() const { return m_exported; }

    // The markup of every graph page.
    static QString PageMarkup();
    // A run file's text: "X,Y", then the number of each sample from 1 and
    // its value in the C locale with the shortest digits that read back the
    // same (nothing for an empty or non-numeric sample).
    static void AppendRunHeader(QByteArray& text);
    static void AppendRunValues(QByteArray& text, const QVector<ZDataValue>& values, quint64& number);

private:
    struct Page
    {
        int kind = 0;
        QUuid measurement;
        QString title;
    };

    void WriteExperimentDescription(ExportArchiveWriter& archive);
    void DescribeExperimentSettings();
    double CollectSampleRates() const;
    void DescribeIndependentMeasurements(QJsonArray& measurements) const;
    void DescribeSensors(QJsonArray& sensors, QJsonArray& measurements, ExportArchiveWriter& archive);
    bool CarriesPageMeasurement(const Zuzer::ISensor& sensor) const;
    // The measurement of a graph page that has numbered runs but is not
    // exported; null when there is none.
    QUuid PageMeasurementLosingRuns() const;
    QJsonObject DescribeMeasurement(const Zuzer::IMeasurement& measurement, int unitId, int sensorIndex,
                                    int measurementIndex, ExportArchiveWriter& archive);
    void DescribeAlternativeUnits(const QJsonObject& defaultUnit, QJsonArray& units) const;
    QJsonArray DescribeRuns(const QUuid& measurement, int measurementIndex, ExportArchiveWriter& archive);
    void WriteRunFile(const QString& fileName, const QUuid& measurement, const QUuid& dataSetId,
                      ExportArchiveWriter& archive);
    void WriteTableOfContents(ExportArchiveWriter& archive) const;
    void WritePages(ExportArchiveWriter& archive) const;
    QJsonObject DescribeGraphItem(const QUuid& measurement) const;

    EmberpadUnitTables m_tables;
    QMap<QUuid, ExportedMeasurement> m_exported;
    QVector<Page> m_pages;
    QString m_targetPath;
    QJsonObject m_description;
    Sources m_sources;
    std::unique_ptr<IExportRunSource> m_ownRuns;
};
