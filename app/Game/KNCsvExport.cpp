#include "Game/KNCsvExport.h"

#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/DataSet/IDataInfo.h"
#include "DataStore/DataSet/IDataRead.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/RunParameters/ZDataParameterManager.h"
#include "DataStore/Values/ZDataValue.h"
#include "Foundation/NameUnitLabels.h"
#include "Foundation/ZResourceManager.h"
#include "Foundation/ZXmlHelpers.h"
#include "Game/KNController.h"

#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int kSetText = 10091;
constexpr int kRunLabelText = 11008;
constexpr int kUnknownText = 11013;
constexpr int kTimeText = 11021;
constexpr int kRunGroup = 1;

const double kNoValue = std::numeric_limits<double>::quiet_NaN();

QString Text(int id)
{
    return ZResourceManager::GetInstance().GetString(id);
}

ZData::IDataMeasurement* FindMeasurement(ZData::IRepository& repository, const QUuid& id)
{
    return id.isNull() ? nullptr : dynamic_cast<ZData::IDataMeasurement*>(repository.FindMeasurement(id));
}

// One exported run before the runs are lined up.
struct RunSamples
{
    QString label;
    QString title;
    std::vector<double> times;
    std::vector<double> values;
};

void ReadSamples(ZData::IDataRead& read, RunSamples& run)
{
    const uint32_t count = read.GetDataCount();
    run.times.reserve(count);
    run.values.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        ZDataValue value;
        ZDataValue time;
        const bool hasValue = read.GetDataAtIndex(i, value) == ZData::DataError::NoError;
        const bool hasTime = read.GetIndependentAtIndex(i, time) == ZData::DataError::NoError;
        run.values.push_back(hasValue ? value.ToDouble() : kNoValue);
        run.times.push_back(hasTime ? time.ToDouble() : kNoValue);
    }
}

bool SameTime(double a, double b)
{
    return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

// The runs lined up on their times: one row per distinct time (a run with
// several samples at one time gets as many rows), rows in time order,
// samples without a time last.
void LineUp(const std::vector<RunSamples>& runs, KNCsvExport::Table& table)
{
    struct Sample
    {
        double time;
        size_t run;
        double value;
    };
    std::vector<Sample> samples;
    for (size_t r = 0; r < runs.size(); ++r) {
        for (size_t i = 0; i < runs[r].values.size(); ++i)
            samples.push_back({runs[r].times[i], r, runs[r].values[i]});
    }
    std::stable_sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) {
        if (std::isnan(a.time) || std::isnan(b.time))
            return !std::isnan(a.time) && std::isnan(b.time);
        return a.time < b.time;
    });
    std::vector<double>& times = table.columns[0].values;
    std::vector<bool> filled(runs.size(), false);
    for (const Sample& sample : samples) {
        if (times.empty() || !SameTime(times.back(), sample.time) || filled[sample.run]) {
            times.push_back(sample.time);
            for (size_t r = 0; r < runs.size(); ++r)
                table.columns[r + 1].values.push_back(kNoValue);
            std::fill(filled.begin(), filled.end(), false);
        }
        table.columns[sample.run + 1].values.back() = sample.value;
        filled[sample.run] = true;
    }
}

void AppendRow(QString& text, const QStringList& cells)
{
    text += cells.join(QLatin1Char(','));
    text += QLatin1String("\r\n");
}

} // namespace

KNCsvExport::Table KNCsvExport::Collect(const KNController& controller)
{
    Table table;
    ZData::IRepository* repository = ZDataRepository::Instance();
    QString timeUnit;
    if (repository) {
        if (ZData::IDataSource* time = repository->FindDataSource(repository->GetMasterTimeToken().GetEUID()))
            timeUnit = time->GetUnitName();
    }
    table.columns.push_back({JoinNameAndUnit(Text(kTimeText), timeUnit, false, true), {}});

    ZData::IDataParameterControl* parameters = ZDataParameterManager::Instance();
    if (!repository || !parameters)
        return table;
    QStringList names = controller.UserNames();
    std::sort(names.begin(), names.end());
    if (names.isEmpty())
        names << Text(kUnknownText);

    std::vector<RunSamples> runs;
    const KNProfileSet& set = controller.GetCurrentSet();
    for (const QString& name : names) {
        for (const bool position : {true, false}) {
            for (const KNProfile& profile :
                 position ? set.GetPositionProfiles() : set.GetVelocityProfiles()) {
                QList<uint32_t> found = parameters->FindRuns(
                    controller.BuildRunParameters(profile.DependentAxisId, profile.UedId, name));
                if (found.isEmpty())
                    continue;
                std::sort(found.begin(), found.end());
                ZData::IDataMeasurement* measured = FindMeasurement(*repository, profile.DependentAxisId);
                if (!measured)
                    continue;
                ZData::IDataInfo* dataSet = measured->FindDataSetInfo(kRunGroup, int32_t(found.first()));
                ZData::IDataRead* read = dataSet ? dataSet->GetDataRead() : nullptr;
                if (!read)
                    continue;
                const ZData::IDataMeasurement* target = FindMeasurement(*repository, profile.UedId);
                const QString second = target ? target->GetLongName() : measured->GetLongName();
                RunSamples run;
                run.label =
                    position ? Text(kRunLabelText).arg(name, second) : name + QLatin1Char('-') + second;
                run.title = JoinNameAndUnit(measured->GetLongName(), measured->GetUnitName(), false, true);
                ReadSamples(*read, run);
                runs.push_back(std::move(run));
            }
        }
    }
    for (const RunSamples& run : runs) {
        table.labels << run.label;
        table.columns.push_back({run.title, {}});
    }
    LineUp(runs, table);
    return table;
}

QString KNCsvExport::LabelCell(const QString& text)
{
    QString cell = text;
    static const QString kFormulaStarts = QStringLiteral("=+-@");
    if (!cell.isEmpty() && kFormulaStarts.contains(cell.front()))
        cell.prepend(QLatin1Char('\''));
    if (cell.contains(QLatin1Char(',')) || cell.contains(QLatin1Char('"')) ||
        cell.contains(QLatin1Char('\n')) || cell.contains(QLatin1Char('\r'))) {
        cell.replace(QLatin1String("\""), QLatin1String("\"\""));
        cell = QLatin1Char('"') + cell + QLatin1Char('"');
    }
    return cell;
}

QString KNCsvExport::NumberCell(double value)
{
    return std::isfinite(value) ? DoubleToStoredText(value) : QString();
}

QByteArray KNCsvExport::Encode(const Table& table)
{
    QString text;
    QStringList cells;
    cells << LabelCell(Text(kSetText));
    for (const QString& label : table.labels)
        cells << LabelCell(label);
    AppendRow(text, cells);

    cells.clear();
    size_t rows = 0;
    for (const Column& column : table.columns) {
        cells << LabelCell(column.title);
        rows = std::max(rows, column.values.size());
    }
    AppendRow(text, cells);

    for (size_t r = 0; r < rows; ++r) {
        cells.clear();
        for (const Column& column : table.columns)
            cells << (r < column.values.size() ? NumberCell(column.values[r]) : QString());
        AppendRow(text, cells);
    }
    return text.toUtf8();
}

bool KNCsvExport::Write(const Table& table, const QString& path, QString* error)
{
    auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (path.isEmpty())
        return fail(QStringLiteral("No file name"));
    if (QFileInfo(path).isDir())
        return fail(QStringLiteral("%1 is a folder").arg(path));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    const QByteArray bytes = Encode(table);
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        file.commit();
        return fail(reason);
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

bool KNCsvExport::Export(const KNController& controller, const QString& path, QString* error)
{
    return Write(Collect(controller), path, error);
}
