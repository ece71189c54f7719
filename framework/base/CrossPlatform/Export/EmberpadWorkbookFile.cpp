/*
 * Writes an experiment as an archive of JSON descriptions, one CSV file per exported run, and a
 * JSON and HTML pair per page. Pages are added first, then Write runs the stages in a fixed order:
 * experiment description, check for lost runs, table of contents, pages. The description stage
 * fills m_description, whose sampling interval the run entries fall back on, and m_exported, which
 * maps a measurement to its place in the file. The loss check and the graph pages read m_exported,
 * so neither can move ahead of the description.
 */
#include "Export/EmberpadWorkbookFile.h"

#include "DataStore/Contracts/ZDatasheetLookup.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "Documents/ZDocumentFileSystem.h"
#include "ExperimentControl/ConditionSourceAccess.h"
#include "ExperimentControl/ZExperimentControl.h"
#include "ExperimentControl/ZExperimentSettings.h"
#include "ExperimentControl/ZStartStopCondition.h"
#include "Export/ExportArchiveWriter.h"
#include "Export/ZRepositoryRunSource.h"
#include "Foundation/Process/ProgressCounter.h"
#include "Foundation/Process/ProgressReporting.h"
#include "HardwareInterfaces/IMeasurement.h"
#include "HardwareInterfaces/ISensor.h"
#include "HardwareInterfaces/IZuzer.h"
#include "Zip/CZipException.h"

#include <QDebug>
#include <QJsonDocument>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Both folder names end in a slash because file names are appended to them directly.
const QString kConfigFolder = QStringLiteral("EPUB/config/");
const QString kHtmlFolder = QStringLiteral("EPUB/html/");
const QString kRunFileName = QStringLiteral("run_m%1_r%2.csv");

// Sensor groups of the datasheets whose sensors Emberpad knows.
constexpr int kExportedGroups[] = {9, 3};
// This is compared with the settings' recording mode, whereas the timer stop condition below is a
// value written to the workbook; that both are 2 does not tie them together.
constexpr int kManualRecording = 2;
constexpr int kTimerStopCondition = 2;
// An Emberpad unit id, not a program code, although code 256 happens to map to the same number.
constexpr int kSecondsUnit = 256;
// Positions 0 and 1 of the measurement list are taken by Time and Index, which
// DescribeIndependentMeasurements appends first.
constexpr int kFirstMeasurementIndex = 2;

// The indented JSON text with "\r\n" line ends.
QByteArray JsonText(const QJsonObject& object)
{
    // The replacement touches line ends only: a line break inside a JSON string is written as an
    // escape sequence, not as a raw newline character.
    QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Indented);
    text.replace("\n", "\r\n");
    return text;
}

// A period of 0.5 gives 2 per second. Zero, negative, infinite and NaN periods give 0, which
// CollectSampleRates treats as a rate of zero rather than as an unset one.
double RateOfPeriod(double period)
{
    return std::isfinite(period) && period > 0.0 ? 1.0 / period : 0.0;
}

// The settings' threshold as the whole number Emberpad takes: truncated
// toward zero, 0 when it is no finite real number, limited to an int.
int WholeThreshold(const ZDataValue& threshold)
{
    if (!threshold.IsRealNumber())
        return 0;
    const double value = threshold.ToDouble();
    if (!std::isfinite(value))
        return 0;
    // The limits are compared as doubles before the cast, because converting a double outside the
    // int range is undefined. So 2.9 gives 2, -2.9 gives -2 and 3e10 gives the largest int.
    const double whole = std::trunc(value);
    if (whole >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (whole <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(whole);
}

// Takes a program unit code, not an Emberpad id, and gives the workbook's own small number for it.
// Codes without a case, such as 257, share the value of 7936.
int SampleRateUnit(int unitCode)
{
    switch (unitCode) {
    case 7936:
        return 1;
    case 256:
        return 2;
    case 259:
        return 3;
    case 260:
        return 4;
    default:
        return 1;
    }
}

// The keys every computed unit entry shares with the default unit's.
void FillCommonUnitKeys(QJsonObject& entry)
{
    // Unit id, ranges, accuracy, zero thresholds and fixed precision are left out here because
    // they differ per unit; the callers insert them. TimeUnit writes its own full set instead,
    // with zero detection and range validation switched off.
    entry.insert(QStringLiteral("numericOutputFormatMode"), 1);
    entry.insert(QStringLiteral("significantFiguresDigitsCount"), 3);
    entry.insert(QStringLiteral("dodavuzezaNotationDigitsCount"), 3);
    entry.insert(QStringLiteral("engineeringNotationDigitsCount"), 3);
    entry.insert(QStringLiteral("allowTransitionToDodavuzezaNotation"), true);
    entry.insert(QStringLiteral("lowerDodavuzezaNotationExponentTransitionThreshold"), -4);
    entry.insert(QStringLiteral("upperDodavuzezaNotationExponentTransitionThreshold"), 7);
    entry.insert(QStringLiteral("exponentFormat"), 0);
    entry.insert(QStringLiteral("negativeNumberLocaleSettings"), 1);
    entry.insert(QStringLiteral("allowZeroThresholdDetection"), true);
    entry.insert(QStringLiteral("performRangeValidation"), true);
    entry.insert(QStringLiteral("rangeValidationAction"), 2);
}

// One of the five units of the Time entry.
QJsonObject TimeUnit(int unitId, double accuracy, double maximum)
{
    // The default and the display range are the same for time, from 0 to the given maximum, which
    // must already be expressed in the unit itself.
    QJsonObject entry;
    entry.insert(QStringLiteral("unitId"), unitId);
    entry.insert(QStringLiteral("accuracy"), accuracy);
    entry.insert(QStringLiteral("defaultRangeMinimum"), 0);
    entry.insert(QStringLiteral("displayRangeMinimum"), 0);
    entry.insert(QStringLiteral("defaultRangeMaximum"), maximum);
    entry.insert(QStringLiteral("displayRangeMaximum"), maximum);
    entry.insert(QStringLiteral("numericOutputFormatMode"), 1);
    entry.insert(QStringLiteral("significantFiguresDigitsCount"), 3);
    entry.insert(QStringLiteral("fixedPrecisionDigitsCount"), 4);
    entry.insert(QStringLiteral("dodavuzezaNotationDigitsCount"), 3);
    entry.insert(QStringLiteral("engineeringNotationDigitsCount"), 3);
    entry.insert(QStringLiteral("allowTransitionToDodavuzezaNotation"), 1);
    entry.insert(QStringLiteral("lowerDodavuzezaNotationExponentTransitionThreshold"), -4);
    entry.insert(QStringLiteral("upperDodavuzezaNotationExponentTransitionThreshold"), 7);
    entry.insert(QStringLiteral("exponentFormat"), 0);
    entry.insert(QStringLiteral("negativeNumberLocaleSettings"), 1);
    entry.insert(QStringLiteral("allowZeroThresholdDetection"), false);
    entry.insert(QStringLiteral("upperZeroDetectionThreshold"), 1606394788);
    entry.insert(QStringLiteral("lowerZeroDetectionThreshold"), 0);
    entry.insert(QStringLiteral("performRangeValidation"), false);
    entry.insert(QStringLiteral("rangeValidationAction"), 2);
    return entry;
}

bool IsExportedSensor(const Zuzer::ISensor& sensor)
{
    // A photogate timer is refused before its group is looked at. CarriesPageMeasurement refuses
    // it too, so DescribeSensors leaves it out even when a graph page shows it.
    if (sensor.IsPhotogateTimer())
        return false;
    for (int group : kExportedGroups) {
        if (ZDatasheetLookup::IsSensorInGroup(sensor.GetSensorId(), group))
            return true;
    }
    return false;
}

// Attributes must come with their leading space, as Attribute produces them, and content is
// inserted as it stands, without escaping, so that elements can be nested. The three texts go in
// through one arg call: chained calls would search the inserted text again and could take a
// percent sign followed by a digit for a place marker.
QString Element(const char* name, const QString& attributes, const QString& content = QString())
{
    const QString tag = QString::fromLatin1(name);
    return QStringLiteral("<%1%2>%3</%1>").arg(tag, attributes, content);
}

QString Attribute(const char* name, const char* value)
{
    return QStringLiteral(" %1=\"%2\"").arg(QString::fromLatin1(name), QString::fromLatin1(value));
}

} // namespace

// Takes a snapshot of the active settings, so later changes to the experiment do not reach the
// workbook. Without a current control or active settings, all but the timer id keep their
// defaults, and without a stop condition the stop fields do.
EmberpadWorkbookFile::Settings EmberpadWorkbookFile::Settings::FromExperimentControl()
{
    Settings settings;
    settings.dataTimer = ConditionSourceAccess::DataTimerId();
    ZExperimentControl* control = ZExperimentControl::GetCurrent();
    ZExperimentSettings* active = control ? control->GetActiveSettingsOrNull() : nullptr;
    if (!active)
        return settings;
    settings.recordingMode = active->GetRecordingMode();
    settings.samplingRateUnit = active->GetCommonSamplingRate().GetUnit();
    if (const ZStartStopCondition* stop = active->GetStopCondition()) {
        settings.stopActive = stop->IsActive();
        settings.stopSource = stop->GetDataSource();
        settings.stopThreshold = stop->GetThreshold();
    }
    return settings;
}

// Only the settings are read here; the delegated constructor fills in hardware, runs and files
// where they are null. The lambda is called on the spot to build the temporary Sources, which the
// other constructor copies.
EmberpadWorkbookFile::EmberpadWorkbookFile(const QString& targetPath)
    : EmberpadWorkbookFile(targetPath, [] {
          Sources sources;
          sources.settings = Settings::FromExperimentControl();
          return sources;
      }())
{
}

EmberpadWorkbookFile::EmberpadWorkbookFile(const QString& targetPath, const Sources& sources)
    : m_targetPath(targetPath), m_sources(sources)
{
    // Hardware may still be null after this, when there is no current one. CollectSampleRates and
    // DescribeSensors test for that, and the workbook then has no sensors.
    if (!m_sources.hardware)
        m_sources.hardware = Zuzer::IZuzer::GetCurrent();
    if (!m_sources.runs) {
        // Runs come from the current experiment's repository, or from the global one when there is
        // none. m_ownRuns owns the source made here and m_sources.runs merely points to it; a
        // source passed in by the caller is not owned and must live until Write has returned.
        ZData::IRepository* repository = ZExperimentControl::CurrentRepository();
        m_ownRuns =
            std::make_unique<ZRepositoryRunSource>(repository ? repository : ZDataRepository::Instance());
        m_sources.runs = m_ownRuns.get();
    }
    if (!m_sources.files)
        m_sources.files = &ZDocumentFileSystem::Instance();
}

// Defined here, where ZRepositoryRunSource is a complete type, which deleting the object held by
// m_ownRuns can require.
EmberpadWorkbookFile::~EmberpadWorkbookFile() = default;

// The order of the calls gives the page numbers, starting from 0. Kind 0 is a graph of the
// measurement; other kinds get an empty item. Pages must be added before Write, since they also
// decide which sensors are exported.
void EmberpadWorkbookFile::AddGraphPage(const QString& title, int kind, const QUuid& measurement)
{
    m_pages.append(Page{kind, measurement, title});
}

// Returns true only when the archive was committed. An empty path fails before progress reporting
// begins; from then on each way out, exceptions included, ends the progress that was begun.
bool EmberpadWorkbookFile::Write()
{
    if (m_targetPath.isEmpty())
        return false;
    // The 5 matches the five ReportProgressStep calls of a complete write: open, description,
    // contents, pages and commit. A new stage needs both changed. A discarded workbook reports two
    // steps and then the end.
    ProgressCounter counter{5, 0};
    ReportProgressBegin(counter);
    bool written = false;
    try {
        ExportArchiveWriter archive(m_targetPath, *m_sources.files);
        archive.Open();
        ReportProgressStep(counter);
        WriteExperimentDescription(archive);
        ReportProgressStep(counter);
        // This has to follow the description, which fills m_exported, for before it every graph
        // measurement with numbered runs would count as lost.
        if (const QUuid lost = PageMeasurementLosingRuns(); !lost.isNull()) {
            // A workbook without the runs its graph shows is no copy of the
            // experiment: the target keeps what it held.
            qWarning().noquote() << "The workbook would lose the runs of" << lost.toString()
                                 << "on its graph page; nothing is written to" << m_targetPath;
            archive.Discard();
        } else {
            WriteTableOfContents(archive);
            ReportProgressStep(counter);
            WritePages(archive);
            ReportProgressStep(counter);
            written = archive.Commit();
            ReportProgressStep(counter);
        }
    } catch (const CZipException& e) {
        // An archive error turns into a warning and a false result, so callers need not catch it.
        qWarning().noquote() << "The workbook could not be written:" << m_targetPath << e.what();
        written = false;
    } catch (...) {
        // Other exceptions are passed on to the caller, but the progress is closed first so that
        // begin and end stay paired.
        ReportProgressEnd(counter);
        throw;
    }
    ReportProgressEnd(counter);
    return written;
}

void EmberpadWorkbookFile::WriteExperimentDescription(ExportArchiveWriter& archive)
{
    // Starting from an empty object keeps keys of an earlier call out of this description.
    m_description = QJsonObject();
    DescribeExperimentSettings();
    QJsonArray measurements;
    DescribeIndependentMeasurements(measurements);
    QJsonArray sensors;
    DescribeSensors(sensors, measurements, archive);
    // The arrays are inserted once they are complete, because the object stores a copy and would
    // not see later additions.
    m_description.insert(QStringLiteral("sensorList"), sensors);
    m_description.insert(QStringLiteral("measurementList"), measurements);
    archive.AddData(kConfigFolder + QStringLiteral("experiment.json"), JsonText(m_description));
}

void EmberpadWorkbookFile::DescribeExperimentSettings()
{
    const Settings& settings = m_sources.settings;
    m_description.insert(QStringLiteral("isSamplingManual"), settings.recordingMode == kManualRecording);
    m_description.insert(QStringLiteral("sampleRateUnit"), SampleRateUnit(settings.samplingRateUnit));
    // A stop condition is carried over only when it is active and driven by the data timer. The
    // null test matters: without it, a stop condition with no source would equal a missing timer
    // id and pass for a timed stop.
    const bool timerStop =
        settings.stopActive && !settings.dataTimer.isNull() && settings.stopSource == settings.dataTimer;
    m_description.insert(QStringLiteral("autoStopCondition"), timerStop ? kTimerStopCondition : 0);
    m_description.insert(QStringLiteral("autoStopUnitValue"),
                         timerStop ? WholeThreshold(settings.stopThreshold) : 0);
    const double rate = CollectSampleRates();
    // The workbook wants a period, so a rate of 2 per second becomes 0.5. The rate can be 0 when
    // the first sensor has no usable default period, hence the guard against dividing by it.
    m_description.insert(QStringLiteral("samplingTimeInterval"), rate > 0.0 ? 1.0 / rate : 0.0);
    m_description.insert(QStringLiteral("autoStopUnitId"), kSecondsUnit);
    m_description.insert(QStringLiteral("sensorRunIndex"), -1);
}

// Finds one rate for all sensors, preferring the lowest default rate that fits the range gathered
// so far. Take a sensor with rates 0.1 to 100 and default 10, then one with 1 to 20 and default 2:
// the range becomes 0.1 to 20, 2 lies inside it and is below 10, so the result is 2.
double EmberpadWorkbookFile::CollectSampleRates() const
{
    // Rates in samples per second, kept as doubles: a period of 0.3 s is
    // 3.33 per second, one of 2 s is 0.5 (no sensor's rate becomes 0).
    double lowest = -1.0;
    // A value of -1 means not set yet, so the first sensor supplies all three. Zero cannot serve
    // for this, because RateOfPeriod returns it for an unusable period.
    double highest = -1.0;
    double preferred = -1.0;
    if (m_sources.hardware) {
        for (const Zuzer::ISensor* sensor : m_sources.hardware->GetAllSensors()) {
            if (!sensor)
                continue;
            const double slowest = RateOfPeriod(sensor->GetMinRatePeriod());
            // The call with (false, false) only decides whether there is a fastest rate at all;
            // the rate itself comes from the call with (true, false).
            const double fastest = sensor->GetMaxRatePeriod(false, false) > 0.0
                                       ? RateOfPeriod(sensor->GetMaxRatePeriod(true, false))
                                       : 0.0;
            const double standard = RateOfPeriod(sensor->GetDefaultSamplePeriod());
            if (lowest < 0.0)
                lowest = slowest;
            if (highest < 0.0)
                highest = fastest;
            if (preferred < 0.0)
                preferred = standard;
            if (highest == 0.0)
                highest = 1.0;
            if (lowest == 0.0)
                lowest = 1.0;
            if (slowest < lowest && slowest >= 0.0)
                lowest = slowest;
            if (fastest < highest && fastest >= 0.0)
                highest = fastest;
            // A default rate inside the range replaces the preferred one if it is lower, or if
            // this sensor has narrowed the range so far that the preferred one now lies outside.
            if (lowest <= standard && standard <= highest &&
                (preferred > highest || preferred < lowest || standard < preferred))
                preferred = standard;
        }
    }
    // Without hardware or sensors nothing was set, and one sample per second is returned.
    return preferred < 0.0 ? 1.0 : preferred;
}

// Time must stay first and Index second: graph pages refer to Time as measurement 0, and the
// sensors' measurements are counted from kFirstMeasurementIndex. A preferred sensor index of -1
// marks both as belonging to no sensor.
void EmberpadWorkbookFile::DescribeIndependentMeasurements(QJsonArray& measurements) const
{
    QJsonObject time;
    time.insert(QStringLiteral("measurementName"), QStringLiteral("Time"));
    time.insert(QStringLiteral("preferredSensorIndex"), -1);
    time.insert(QStringLiteral("measurementType"), 1);
    time.insert(QStringLiteral("isStringMeasurement"), false);
    time.insert(QStringLiteral("standardMeasurementId"), 0);
    time.insert(QStringLiteral("isUserDefined"), false);
    time.insert(QStringLiteral("defaultUnitId"), kSecondsUnit);
    time.insert(QStringLiteral("defaultUnitScale"), 1);
    time.insert(QStringLiteral("defaultUnitOffset"), 0);
    QJsonArray timeUnits;
    // The rows are one accuracy and one maximum expressed in five units, with the scales of the
    // unit tables: 30 in unit 256 is 30 x 1000 = 30000 in unit 260 and 30 / 60 = 0.5 in unit 257.
    // They are written out, not computed, so a change to the first row must be carried into the
    // others.
    timeUnits.append(TimeUnit(256, 0.0001, 30));
    timeUnits.append(TimeUnit(261, 100, 30000000));
    timeUnits.append(TimeUnit(260, 0.1, 30000));
    timeUnits.append(TimeUnit(257, 1.6666666666666667e-06, 0.5));
    timeUnits.append(TimeUnit(258, 2.777777777777778e-08, 0.008333333333333333));
    time.insert(QStringLiteral("unitList"), timeUnits);
    measurements.append(time);

    QJsonObject index;
    index.insert(QStringLiteral("measurementName"), QStringLiteral("Index"));
    index.insert(QStringLiteral("preferredSensorIndex"), -1);
    index.insert(QStringLiteral("measurementType"), 1);
    index.insert(QStringLiteral("isStringMeasurement"), false);
    index.insert(QStringLiteral("standardMeasurementId"), 1);
    index.insert(QStringLiteral("isUserDefined"), false);
    index.insert(QStringLiteral("unitList"), QJsonArray());
    measurements.append(index);
}

// Appends the exported sensors and their measurements to the two arrays, and through
// DescribeMeasurement adds the run files to the archive. Without hardware both arrays stay as they
// were passed in.
void EmberpadWorkbookFile::DescribeSensors(QJsonArray& sensors, QJsonArray& measurements,
                                           ExportArchiveWriter& archive)
{
    if (!m_sources.hardware)
        return;
    // Both counters are positions in the written arrays, not in the hardware's lists, so they
    // advance only when an entry is appended. If the second of three measurements has no Emberpad
    // unit, the first gets index 2 and the third gets 3.
    int measurementIndex = kFirstMeasurementIndex;
    int sensorIndex = 0;
    for (Zuzer::ISensor* sensor : m_sources.hardware->GetAllSensors()) {
        // The sensor of a graph page goes with its runs, whatever its group:
        // the page would show nothing of the experiment without them.
        if (!sensor || (!IsExportedSensor(*sensor) && !CarriesPageMeasurement(*sensor)))
            continue;
        QJsonObject entry;
        entry.insert(QStringLiteral("sensorId"), sensor->GetSensorId());
        entry.insert(QStringLiteral("sensorName"), sensor->GetName());
        sensors.append(entry);
        for (const Zuzer::IMeasurement* measurement : sensor->GetMeasurements()) {
            int unitId = 0;
            // A measurement without an Emberpad unit is left out and so never enters m_exported.
            // If a graph page shows it and it has numbered runs, PageMeasurementLosingRuns stops
            // the write.
            if (!measurement || !m_tables.FindUnit(measurement->GetDefaultUnit(), unitId))
                continue;
            measurements.append(
                DescribeMeasurement(*measurement, unitId, sensorIndex, measurementIndex, archive));
            ++measurementIndex;
        }
        // The sensor counts even when none of its measurements could be written, because its entry
        // is already in the sensor list.
        ++sensorIndex;
    }
}

// Compares the sensor's measurements with the graph pages by id; pages of another kind do not
// bring a sensor in.
bool EmberpadWorkbookFile::CarriesPageMeasurement(const Zuzer::ISensor& sensor) const
{
    if (sensor.IsPhotogateTimer())
        return false;
    for (const Zuzer::IMeasurement* measurement : sensor.GetMeasurements()) {
        if (!measurement)
            continue;
        for (const Page& page : m_pages) {
            if (page.kind == 0 && page.measurement == measurement->GetEUID())
                return true;
        }
    }
    return false;
}

// Returns the first graph measurement that has numbered runs but was not exported, or a null id
// when there is none. This happens, for instance, when the sensor is no longer connected, is a
// photogate timer, or measures in a unit without an Emberpad id.
QUuid EmberpadWorkbookFile::PageMeasurementLosingRuns() const
{
    if (!m_sources.runs)
        return QUuid();
    for (const Page& page : m_pages) {
        // A graph page without a measurement has no runs to lose, and an exported measurement
        // already has its runs in the archive.
        if (page.kind != 0 || page.measurement.isNull() || m_exported.contains(page.measurement))
            continue;
        std::vector<IExportRunSource::Run> runs;
        if (!m_sources.runs->ListRuns(page.measurement, runs))
            continue;
        // Only numbered runs have files of their own.
        const bool numbered = std::any_of(runs.begin(), runs.end(),
                                          [](const IExportRunSource::Run& run) { return run.number != 0; });
        if (numbered)
            return page.measurement;
    }
    return QUuid();
}

// Builds the list entry of one measurement and records it in m_exported, where the later stages
// find it. The unit id must come from FindUnit, and the two indexes must be the positions the
// sensor and this entry take in their arrays.
QJsonObject EmberpadWorkbookFile::DescribeMeasurement(const Zuzer::IMeasurement& measurement, int unitId,
                                                      int sensorIndex, int measurementIndex,
                                                      ExportArchiveWriter& archive)
{
    double scale = 0.0;
    double offset = 0.0;
    m_tables.FindConversion(unitId, scale, offset);
    const int standardId = m_tables.StandardMeasurement(measurement.GetMeasType());
    m_exported.insert(measurement.GetEUID(), ExportedMeasurement{measurementIndex, standardId, unitId});

    const double accuracy = measurement.GetAccuracy();
    QJsonObject unit;
    unit.insert(QStringLiteral("unitId"), unitId);
    unit.insert(QStringLiteral("accuracy"), accuracy);
    unit.insert(QStringLiteral("defaultRangeMinimum"), measurement.GetMinimum());
    unit.insert(QStringLiteral("defaultRangeMaximum"), measurement.GetMaximum());
    unit.insert(QStringLiteral("displayRangeMinimum"), measurement.GetTypicalMin());
    unit.insert(QStringLiteral("displayRangeMaximum"), measurement.GetTypicalMax());
    unit.insert(QStringLiteral("fixedPrecisionDigitsCount"), measurement.GetPrecision());
    // The zero band is a thousandth of the accuracy on either side: 0.1 gives -0.0001 to 0.0001.
    // Taking the absolute value keeps the lower limit at or below the upper one even for a
    // negative accuracy.
    unit.insert(QStringLiteral("lowerZeroDetectionThreshold"), -std::fabs(accuracy / 1000.0));
    unit.insert(QStringLiteral("upperZeroDetectionThreshold"), std::fabs(accuracy / 1000.0));
    FillCommonUnitKeys(unit);
    QJsonArray units;
    // The default unit must be complete by now, since its ranges, accuracy, thresholds and
    // precision are read back to compute the other units. It is itself appended after them and so
    // stands last in the list.
    DescribeAlternativeUnits(unit, units);
    units.append(unit);

    QJsonObject entry;
    entry.insert(QStringLiteral("measurementName"), measurement.GetName());
    entry.insert(QStringLiteral("measurementId"), measurement.GetID());
    entry.insert(QStringLiteral("measurementType"), 2);
    entry.insert(QStringLiteral("isUserDefined"), false);
    entry.insert(QStringLiteral("isStringMeasurement"), false);
    entry.insert(QStringLiteral("preferredSensorIndex"), sensorIndex);
    entry.insert(QStringLiteral("defaultUnitId"), unitId);
    entry.insert(QStringLiteral("defaultUnitScale"), scale);
    entry.insert(QStringLiteral("defaultUnitOffset"), offset);
    entry.insert(QStringLiteral("standardMeasurementId"), standardId);
    entry.insert(QStringLiteral("unitList"), units);
    // Besides returning the list, this call writes the CSV file of each listed run into the
    // archive.
    entry.insert(QStringLiteral("runList"), DescribeRuns(measurement.GetEUID(), measurementIndex, archive));
    return entry;
}

// Converts the default unit's figures to the first unit of the group and from there to each other
// unit. With unit 1025 as default, a maximum of 212 is (212 - 32) / 1.8 = 100 in the first unit
// and 100 + 273.15 = 373.15 in unit 1026.
void EmberpadWorkbookFile::DescribeAlternativeUnits(const QJsonObject& defaultUnit, QJsonArray& units) const
{
    const int own = int(defaultUnit.value(QStringLiteral("unitId")).toDouble());
    const QVector<int> group = m_tables.UnitsOfGroup(own);
    // These values suit a default unit that is the first of its group. A smaller id in the group
    // shows that it is not, and its own conversion then has to be undone.
    double baseScale = 1.0;
    double baseOffset = 0.0;
    for (int id : group) {
        if (id < own) {
            m_tables.FindConversion(own, baseScale, baseOffset);
            break;
        }
    }
    const auto toBase = [&](const char* key) {
        return (defaultUnit.value(QLatin1String(key)).toDouble() - baseOffset) / baseScale;
    };
    // Accuracy and zero thresholds are widths, not positions on the scale, so the offset stays out
    // both here and in the conversion below: an accuracy of 0.9 in unit 1025 is 0.9 / 1.8 = 0.5 in
    // unit 1026, not 273.65.
    const auto toBaseScaled = [&](const char* key) {
        return defaultUnit.value(QLatin1String(key)).toDouble() / baseScale;
    };
    // The order of these four values is the order in which the loop below picks them by index.
    const double ranges[4] = {toBase("defaultRangeMinimum"), toBase("defaultRangeMaximum"),
                              toBase("displayRangeMinimum"), toBase("displayRangeMaximum")};
    const double accuracy = toBaseScaled("accuracy");
    const double lowerZero = toBaseScaled("lowerZeroDetectionThreshold");
    const double upperZero = toBaseScaled("upperZeroDetectionThreshold");
    // The number of fixed digits is passed on unchanged, whatever the scale of the other unit.
    const int precision = int(defaultUnit.value(QStringLiteral("fixedPrecisionDigitsCount")).toDouble());

    for (int id : group) {
        // The caller appends the default unit itself, so adding it here would list it twice.
        if (id == own)
            continue;
        double scale = 0.0;
        double offset = 0.0;
        m_tables.FindConversion(id, scale, offset);
        QJsonObject entry;
        entry.insert(QStringLiteral("unitId"), id);
        entry.insert(QStringLiteral("defaultRangeMinimum"), scale * ranges[0] + offset);
        entry.insert(QStringLiteral("defaultRangeMaximum"), scale * ranges[1] + offset);
        entry.insert(QStringLiteral("displayRangeMinimum"), scale * ranges[2] + offset);
        entry.insert(QStringLiteral("displayRangeMaximum"), scale * ranges[3] + offset);
        entry.insert(QStringLiteral("accuracy"), scale * accuracy);
        entry.insert(QStringLiteral("lowerZeroDetectionThreshold"), scale * lowerZero);
        entry.insert(QStringLiteral("upperZeroDetectionThreshold"), scale * upperZero);
        entry.insert(QStringLiteral("fixedPrecisionDigitsCount"), precision);
        FillCommonUnitKeys(entry);
        units.append(entry);
    }
}

// Lists the numbered runs of a measurement and writes the file of each in the same pass, so an
// entry and its file cannot get out of step. If the runs cannot be listed, the result is an empty
// array and no file is written.
QJsonArray EmberpadWorkbookFile::DescribeRuns(const QUuid& measurement, int measurementIndex,
                                              ExportArchiveWriter& archive)
{
    QJsonArray list;
    std::vector<IExportRunSource::Run> runs;
    if (!m_sources.runs || !m_sources.runs->ListRuns(measurement, runs))
        return list;
    // Stands in for runs that have no positive period of their own. DescribeExperimentSettings
    // must have stored it before; a missing key would read as 0.
    const double interval = m_description.value(QStringLiteral("samplingTimeInterval")).toDouble();
    for (const IExportRunSource::Run& run : runs) {
        // A data set outside the numbered runs has no file name of its own.
        if (run.number == 0)
            continue;
        // File names count runs from 0 while the runNumber key keeps the original number: run 1 of
        // measurement 2 goes to run_m2_r0.csv.
        const QString fileName = kRunFileName.arg(measurementIndex).arg(run.number - 1);
        QJsonObject entry;
        entry.insert(QStringLiteral("timeInterval"), run.period > 0.0 ? run.period : interval);
        entry.insert(QStringLiteral("isTimeBased"), true);
        entry.insert(QStringLiteral("isStringData"), false);
        entry.insert(QStringLiteral("dataFilePath"), fileName);
        entry.insert(QStringLiteral("runNumber"), qint64(run.number));
        // The entry holds the bare file name; WriteRunFile puts the file into the config folder,
        // next to experiment.json.
        WriteRunFile(fileName, measurement, run.dataSetId, archive);
        list.append(entry);
    }
    return list;
}

void EmberpadWorkbookFile::AppendRunHeader(QByteArray& text)
{
    text.append("X,Y\r\n");
}

// Appends one line per value, with the row number as X. The number is the caller's and is
// increased before use, so the first row is 1 and the count runs on when values arrive in several
// blocks.
void EmberpadWorkbookFile::AppendRunValues(QByteArray& text, const QVector<ZDataValue>& values,
                                           quint64& number)
{
    // A line is at most 20 digits, a comma, 24 characters of a double and CR LF.
    constexpr int kLongestLine = 64;
    // An estimate to avoid repeated growth; longer lines are still appended correctly.
    text.reserve(text.size() + values.size() * 24);
    char line[kLongestLine];
    for (const ZDataValue& value : values) {
        // A line needs at most 20 + 1 + 24 + 2 = 47 of the 64 characters, which is why the error
        // code of to_chars is not looked at. Unlike locale-aware formatting, to_chars always
        // writes a point as decimal sign, so the comma remains a clear separator.
        char* at = std::to_chars(line, line + kLongestLine, ++number).ptr;
        *at++ = ',';
        // A value that is missing or not finite leaves Y empty but keeps its line, so the rows
        // after it hold their numbers.
        if (value.IsRealNumber() && std::isfinite(value.ToDouble()))
            at = std::to_chars(at, line + kLongestLine, value.ToDouble()).ptr;
        *at++ = '\r';
        *at++ = '\n';
        // The length is given because to_chars writes no terminating zero.
        text.append(line, int(at - line));
    }
}

// Collects the whole run in memory and adds it to the archive as one entry. A run without values
// gives a file with just the header line.
void EmberpadWorkbookFile::WriteRunFile(const QString& fileName, const QUuid& measurement,
                                        const QUuid& dataSetId, ExportArchiveWriter& archive)
{
    QByteArray text;
    AppendRunHeader(text);
    quint64 number = 0;
    // The callback keeps references to the local text and row number, so it may only be called
    // while ReadValues is running.
    const bool read =
        m_sources.runs->ReadValues(measurement, dataSetId, [&](const QVector<ZDataValue>& values) {
            AppendRunValues(text, values, number);
        });
    // A run read in part is still written with the rows that arrived, since its entry in the run
    // list names the file. The failure is reported but does not stop the workbook.
    if (!read)
        qWarning().noquote() << "Run" << dataSetId.toString() << "could not be read whole for" << fileName;
    archive.AddData(kConfigFolder + fileName, text);
}

// Lists the pages in the order they were added. The names built from the position must match those
// WritePages gives its files, so the two patterns have to be changed together.
void EmberpadWorkbookFile::WriteTableOfContents(ExportArchiveWriter& archive) const
{
    QJsonArray entries;
    for (int i = 0; i < m_pages.size(); ++i) {
        QJsonObject entry;
        entry.insert(QStringLiteral("htmlFile"), QStringLiteral("page%1.html").arg(i));
        entry.insert(QStringLiteral("jsonFile"), QStringLiteral("page%1.json").arg(i));
        entry.insert(QStringLiteral("pageName"), m_pages[i].title);
        entries.append(entry);
    }
    QJsonObject root;
    root.insert(QStringLiteral("nextPageId"), 0);
    root.insert(QStringLiteral("tableOfContents"), entries);
    archive.AddData(kConfigFolder + QStringLiteral("toc.json"), JsonText(root));
}

void EmberpadWorkbookFile::WritePages(ExportArchiveWriter& archive) const
{
    // The markup holds nothing specific to a page, so it is built once and stored under each
    // page's name. What tells the pages apart is in their JSON files.
    const QByteArray markup = PageMarkup().toUtf8();
    for (int i = 0; i < m_pages.size(); ++i) {
        const Page& page = m_pages[i];
        QJsonArray items;
        // The items array has one element for either kind; a page that is not a graph gets an
        // empty object there.
        items.append(page.kind == 0 ? DescribeGraphItem(page.measurement) : QJsonObject());
        QJsonObject root;
        root.insert(QStringLiteral("items"), items);
        root.insert(QStringLiteral("pageName"), page.title);
        root.insert(QStringLiteral("pageNumber"), 0);
        archive.AddData(kConfigFolder + QStringLiteral("page%1.json").arg(i), JsonText(root));
        archive.AddData(kHtmlFolder + QStringLiteral("page%1.html").arg(i), markup);
    }
}

QJsonObject EmberpadWorkbookFile::DescribeGraphItem(const QUuid& measurement) const
{
    // A measurement that was not exported gives zeros, so the Y axis then points to measurement 0,
    // which is Time. Write reaches this only for a page without a measurement or one whose
    // measurement has no numbered runs to lose.
    const ExportedMeasurement exported = m_exported.value(measurement, ExportedMeasurement{0, 0, 0});

    // The X axis is the same for each graph: Time at index 0, in seconds, from 0 to 30, which is
    // also the default range of that unit in the description.
    QJsonObject xAxis;
    xAxis.insert(QStringLiteral("activeRunIndex"), 0);
    xAxis.insert(QStringLiteral("displayRangeMax"), 30);
    xAxis.insert(QStringLiteral("displayRangeMin"), 0);
    xAxis.insert(QStringLiteral("measurementIndex"), 0);
    xAxis.insert(QStringLiteral("runList"), QJsonArray());
    xAxis.insert(QStringLiteral("unitId"), kSecondsUnit);
    xAxis.insert(QStringLiteral("visibleRunList"), QJsonArray());

    // The link to the data is the index, which must be the position in the measurement list of
    // experiment.json. The display range is fixed and does not follow the measurement's own
    // limits.
    QJsonObject yAxis;
    yAxis.insert(QStringLiteral("displayRangeMax"), 8);
    yAxis.insert(QStringLiteral("displayRangeMin"), 0.0149994);
    yAxis.insert(QStringLiteral("measurementId"), -1);
    yAxis.insert(QStringLiteral("measurementIndex"), exported.index);
    yAxis.insert(QStringLiteral("standardMeasurementId"), exported.standardMeasurementId);
    yAxis.insert(QStringLiteral("unitId"), exported.unitId);
    yAxis.insert(QStringLiteral("runCount"), 0);
    yAxis.insert(QStringLiteral("runList"), QJsonArray());
    yAxis.insert(QStringLiteral("visibleRunList"), QJsonArray());

    QJsonObject item;
    item.insert(QStringLiteral("activeRunIndex"), 0);
    item.insert(QStringLiteral("activeYAxisIndex"), 1);
    item.insert(QStringLiteral("backgroundMode"), 0);
    item.insert(QStringLiteral("displayType"), QStringLiteral("GRAPH"));
    item.insert(QStringLiteral("showStatistics"), false);
    // The axes are put in when finished, as the arrays hold copies of them.
    item.insert(QStringLiteral("xAxisList"), QJsonArray{xAxis});
    item.insert(QStringLiteral("yAxisList"), QJsonArray{yAxis});
    return item;
}

// Builds the fixed markup of a graph page from the inside out: the small parts first, then the
// item that holds them, then the page around it. Only literals go in, which is why Element can do
// without escaping; titles and measurements travel in the page's JSON instead.
QString EmberpadWorkbookFile::PageMarkup()
{
    static const struct
    {
        const char* icon;
        const char* title;
    } kTools[] = {
        {"icon select disabled", "Select"},
        {"icon text", "Annotate"},
        {"icon statistics disabled", "Show statistics"},
        {"icon curves disabled", "Curve Fits"},
        {"icon fill", "Scale to Fit"},
        {"icon annotations", "Prediction"},
        {"icon graph-stats", "Coordinates"},
        {"icon slope disabled", "Slope"},
        {"icon lockorigin disabled", "Lock"},
        {"icon options", "Properties"},
    };
    // The buttons appear in the order of the table, and each row supplies the class and the title
    // of one of them.
    QString tools;
    for (const auto& tool : kTools)
        tools += Element("a", Attribute("class", tool.icon) + Attribute("title", tool.title));

    const QString canvas = Element(
        "canvas",
        Attribute("style", "margin-top: 45px; margin-right: 0px; margin-bottom: 0px; margin-left: 20px; "
                           "-webkit-user-select: none; -webkit-user-drag: none; ") +
            Attribute("width", "842") + Attribute("height", "444"));
    const QString xAxis =
        Element("a",
                Attribute("href", "#axis-measurement-unit") + Attribute("class", "x-axis") +
                    Attribute("style", "right: 45px; "),
                Element("div", Attribute("class", "measurement-unit"), QStringLiteral("Time (s)0x200e")));
    const QString xLock = Element("a", Attribute("href", "#axis-lock") + Attribute("class", "x-axis-lock") +
                                           Attribute("style", "right: 8px; bottom: 28px; "));
    const QString yAxis =
        Element("a",
                Attribute("href", "#axis-measurement-unit") + Attribute("class", "y-axis-1 y-axis") +
                    Attribute("style", "left: 8px; top: 80px; margin-left: 0px; "),
                Element("canvas", Attribute("class", "measurement-unit-canvas") + Attribute("width", "30") +
                                      Attribute("height", "142")));
    const QString yLock =
        Element("a", Attribute("href", "#axis-lock") + Attribute("class", "y-axis-lock axis-index-1") +
                         Attribute("style", "left: 7px; top: 40px; right: auto; margin-left: 0px; "));
    const QString legend = Element("a", Attribute("href", "#") + Attribute("class", "legend legend-graph"),
                                   Element("div",
                                           Attribute("class", "legend-view") +
                                               Attribute("style", "background-color: rgb(255, 255, 255); "),
                                           QStringLiteral("--")));
    // The toolbar has two parts side by side: the container with the toggle and its arrow, and the
    // body with the buttons built above.
    const QString toolbar =
        Element("div", Attribute("class", "toolbar"),
                Element("div", Attribute("class", "toolbar-container"),
                        Element("a", Attribute("class", "toggle graph") + Attribute("href", "#open")) +
                            Element("div", Attribute("class", "arrow-box"),
                                    Element("div", Attribute("class", "arrow")))) +
                    Element("div", Attribute("class", "toggle-body"), tools));
    // Only the canvas is wrapped in the left-to-right element; axes, locks, legend and toolbar
    // follow as its siblings.
    const QString item = Element(
        "div",
        Attribute("style", "left: 0%; top: 0%; width: 100%; height: 100%; background-image: none; ") +
            Attribute("data-item-type", "GRAPH") + Attribute("data-property-index", "0") +
            Attribute("class", "workbook-item graph-view"),
        Element("bdi", Attribute("dir", "ltr"), canvas) + xAxis + xLock + yAxis + yLock + legend + toolbar);
    // The page has a fixed position and size in pixels, while the item inside fills it by
    // percentages, so a change of size here carries over to the item.
    return Element("div",
                   Attribute("class", "workbook-page") +
                       Attribute("style", "background-image: none; background-size: 100% 100%; left: "
                                          "78.21323529411768px; top: 13.800000000000011px; width: "
                                          "867.5735294117646px; height: 524.4px; "),
                   item);
}
