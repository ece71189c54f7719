/*
 * Turns the recorded runs of a controller's current profile set into one CSV table and writes it
 * to a file. VisitRuns finds the runs and hands them one by one to a callback: HasRuns stops at
 * the first, while Collect copies the samples of each and lines them up on a shared time column.
 * Encode then makes the bytes and Write stores them; Export chains these steps. Column 0 of a
 * table holds the times and column r + 1 the values of run r, an order that Collect, LineUp and
 * Encode all rely on.
 */
#include "Game/KNCsvExport.h"

#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/DataSet/IDataInfo.h"
#include "DataStore/DataSet/IDataRead.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/RunParameters/ZDataParameterManager.h"
#include "DataStore/Values/ZDataValue.h"
#include "Foundation/Numbers/NameUnitLabels.h"
#include "Foundation/Settings/ZResourceManager.h"
#include "Game/KNController.h"

#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Marks a missing time or value. NaN compares unequal even to itself, so it has to be tested with
// std::isnan; AppendNumber turns it into an empty cell.
const double kNoValue = std::numeric_limits<double>::quiet_NaN();

// One exported run before the runs are lined up.
struct RunSamples
{
    QString label;
    QString title;
    // Entry i of times belongs to entry i of values, so both must grow together.
    std::vector<double> times;
    std::vector<double> values;
};

void ReadSamples(ZData::IDataRead& read, RunSamples& run)
{
    const uint32_t count = read.GetDataCount();
    run.times.reserve(count);
    run.values.reserve(count);
    // In one go where the store delivers every value and time so.
    QVector<ZDataValue> values;
    QVector<ZDataValue> times;
    // The counts go in as the number wanted and are compared again after the calls. A short
    // delivery falls through to the loop below; nothing has been pushed by then, so no sample
    // appears twice.
    uint32_t valueCount = count;
    uint32_t timeCount = count;
    if (count > 0 && read.GetDataAtIndices(0, valueCount, values) == ZData::DataError::NoError &&
        read.GetIndependentAtIndices(0, timeCount, times) == ZData::DataError::NoError &&
        valueCount == count && timeCount == count && uint32_t(values.size()) >= count &&
        uint32_t(times.size()) >= count) {
        for (uint32_t i = 0; i < count; ++i) {
            run.values.push_back(values[int(i)].ToDouble());
            run.times.push_back(times[int(i)].ToDouble());
        }
        return;
    }
    // A failed read still pushes NaN, which keeps times and values paired and the sample in its
    // place.
    for (uint32_t i = 0; i < count; ++i) {
        ZDataValue value;
        ZDataValue time;
        const bool hasValue = read.GetDataAtIndex(i, value) == ZData::DataError::NoError;
        const bool hasTime = read.GetIndependentAtIndex(i, time) == ZData::DataError::NoError;
        run.values.push_back(hasValue ? value.ToDouble() : kNoValue);
        run.times.push_back(hasTime ? time.ToDouble() : kNoValue);
    }
}

// The tolerance is 1e-9 up to magnitude 1 and grows with the times above that: at 1000 it is 1e-6.
// So 0.1 * 3 and 0.3 count as the same time despite their binary difference.
bool SameTime(double a, double b)
{
    return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

// The runs lined up on their times: each row takes the earliest sample left
// of any run and, from every other run, the next sample at that same time.
// A run gives each of its samples to one row, in its own order; samples
// without a time wait until no run has a timed sample at its head.
void LineUp(const std::vector<RunSamples>& runs, KNCsvExport::Table& table)
{
    // The table must already hold the time column and one column per run. No column is added here,
    // so this reference stays valid.
    std::vector<double>& times = table.columns[0].values;
    std::vector<size_t> next(runs.size(), 0);
    for (;;) {
        // Stays NaN when the runs that still have samples all have a timeless one at their head;
        // the row then gets an empty time.
        double earliest = kNoValue;
        bool any = false;
        for (size_t r = 0; r < runs.size(); ++r) {
            if (next[r] >= runs[r].times.size())
                continue;
            any = true;
            const double t = runs[r].times[next[r]];
            if (!std::isnan(t) && (std::isnan(earliest) || t < earliest))
                earliest = t;
        }
        if (!any)
            break;
        times.push_back(earliest);
        // With times 0, 0.1, 0.2 in one run and 0, 0.2 in another, three rows result, and the
        // second run's cell is empty at 0.1. The gap is pushed first and overwritten on a match,
        // so the columns keep equal length.
        for (size_t r = 0; r < runs.size(); ++r) {
            std::vector<double>& column = table.columns[r + 1].values;
            column.push_back(kNoValue);
            if (next[r] >= runs[r].times.size())
                continue;
            // Just the head sample is looked at: a run with 0.1 twice fills two rows of that time.
            const double t = runs[r].times[next[r]];
            const bool timeless = std::isnan(earliest) && std::isnan(t);
            if (timeless || (!std::isnan(t) && !std::isnan(earliest) && SameTime(t, earliest)))
                column.back() = runs[r].values[next[r]++];
        }
    }
}

// The digits a double holds reliably (15 significant), in the C locale,
// without trailing zeros; nothing for NaN and infinities. Times computed as
// sample number x period and values scaled from sensor counts carry binary
// noise in their last digits (0.30000000000000004 for 0.3): it is not
// data, and every value of up to 15 significant digits reads back exactly.
void AppendNumber(QByteArray& bytes, double value)
{
    if (!std::isfinite(value))
        return;
    // Fifteen digits with sign, point and exponent take at most 22 characters, so the conversion
    // fits. to_chars adds no terminating zero, hence the explicit length below.
    char buffer[32];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general,
                      std::numeric_limits<double>::digits10);
    bytes.append(buffer, int(result.ptr - buffer));
}

void AppendLabelRow(QByteArray& bytes, const QStringList& texts)
{
    for (int i = 0; i < texts.size(); ++i) {
        if (i > 0)
            bytes.append(',');
        bytes.append(KNCsvExport::LabelCell(texts[i]).toUtf8());
    }
    bytes.append("\r\n");
}

} // namespace

QString KNCsvExport::Text(int id)
{
    return ZResourceManager::GetInstance().GetString(id);
}

// Null for a null id and for a source that is not a measurement, so callers have to check.
ZData::IDataMeasurement* KNCsvExport::FindMeasurement(ZData::IRepository& repository, const QUuid& id)
{
    return id.isNull() ? nullptr : dynamic_cast<ZData::IDataMeasurement*>(repository.FindMeasurement(id));
}

// The visiting order becomes the column order: names sorted, position before velocity, then the
// profiles as the set lists them. A name and profile without a readable run are skipped.
void KNCsvExport::VisitRuns(const KNController& controller, const std::function<bool(const FoundRun&)>& visit)
{
    ZData::IRepository* repository = ZDataRepository::Instance();
    ZData::IDataParameterControl* parameters = ZDataParameterManager::Instance();
    if (!repository || !parameters)
        return;
    QStringList names = controller.UserNames();
    std::sort(names.begin(), names.end());
    if (names.isEmpty())
        names << Text(kUnknownText);

    const KNProfileSet& set = controller.GetCurrentSet();
    for (const QString& name : names) {
        for (const bool position : {true, false}) {
            for (const KNProfile& profile :
                 position ? set.GetPositionProfiles() : set.GetVelocityProfiles()) {
                QList<uint32_t> found = parameters->FindRuns(
                    controller.BuildRunParameters(profile.DependentAxisId, profile.UedId, name));
                if (found.isEmpty())
                    continue;
                // One run is taken per name and profile, the lowest number: of 7 and 3 it is 3.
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
                FoundRun run;
                // Both texts go into one arg call, so a "%2" inside a user name is not itself
                // replaced.
                run.label =
                    position ? Text(kRunLabelText).arg(name, second) : name + QLatin1Char('-') + second;
                run.measured = measured;
                run.read = read;
                // False from the callback ends all three loops at once.
                if (!visit(run))
                    return;
            }
        }
    }
}

bool KNCsvExport::HasRuns(const KNController& controller)
{
    bool any = false;
    VisitRuns(controller, [&any](const FoundRun&) {
        any = true;
        return false;
    });
    return any;
}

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

    std::vector<RunSamples> runs;
    VisitRuns(controller, [&runs](const FoundRun& found) {
        RunSamples run;
        run.label = found.label;
        run.title =
            JoinNameAndUnit(found.measured->GetLongName(), found.measured->GetUnitName(), false, true);
        ReadSamples(*found.read, run);
        runs.push_back(std::move(run));
        return true;
    });
    // Without runs the table keeps its time column and has no rows.
    for (const RunSamples& run : runs) {
        table.labels << run.label;
        table.columns.push_back({run.title, {}});
    }
    LineUp(runs, table);
    return table;
}

// Spreadsheets take a leading =, +, - or @ for a formula; the apostrophe makes it text. It goes in
// before the quoting and so lands inside the quotes: =a,b becomes "'=a,b". Numbers bypass this
// function, or negative ones would turn into text.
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
    QByteArray bytes;
    AppendNumber(bytes, value);
    return QString::fromLatin1(bytes);
}

QByteArray KNCsvExport::Encode(const Table& table)
{
    QByteArray bytes;
    // The labels cover just the runs, so the time column gets its own heading here to keep both
    // header rows aligned.
    AppendLabelRow(bytes, QStringList{Text(kSetText)} + table.labels);
    QStringList titles;
    size_t rows = 0;
    for (const Column& column : table.columns) {
        titles << column.title;
        rows = std::max(rows, column.values.size());
    }
    AppendLabelRow(bytes, titles);
    // About ten characters a number.
    bytes.reserve(bytes.size() + int(rows * table.columns.size() * 12));
    for (size_t r = 0; r < rows; ++r) {
        for (size_t c = 0; c < table.columns.size(); ++c) {
            if (c > 0)
                bytes.append(',');
            const std::vector<double>& values = table.columns[c].values;
            if (r < values.size())
                AppendNumber(bytes, values[r]);
        }
        bytes.append("\r\n");
    }
    return bytes;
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
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed export
    // leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    const QByteArray bytes = Encode(table);
    if (file.write(bytes) != bytes.size()) {
        // The reason is fetched before cancelling, since later calls may change it. After
        // cancelWriting, commit discards the temporary file.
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
