#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class KNController;
class QUuid;

namespace ZData {
class IDataMeasurement;
class IDataRead;
class IRepository;
} // namespace ZData

// The game's runs as comma-separated text: a label row ("Set", then one
// label per run), a title row (the time column first, "name (unit)") and one
// row per time, the runs lined up on their sample times; a run without a
// sample at a time gets an empty cell. Every player's runs of the current
// sensor's profiles are exported, players in name order, position profiles
// before velocity profiles; the runs of "Unknown" only while no one is named.
//
// The text is UTF-8 without a byte-order mark, rows end in "\r\n", cells are
// quoted where a comma, quote or line break would split them, a label or
// title starting with "=", "+", "-" or "@" gets a "'" in front so that no
// spreadsheet reads it as a formula, and numbers are written in the C locale
// with the shortest digits that read back the same. GUI thread.
class KNCsvExport
{
public:
    struct Column
    {
        QString title;
        // NaN where the column has no value.
        std::vector<double> values;
    };
    struct Table
    {
        // One per run column, in column order (the time column has none).
        QStringList labels;
        // The time column first.
        std::vector<Column> columns;
    };

    // The table of the controller's game.
    static Table Collect(const KNController& controller);
    // Whether the game holds a run that Collect would export.
    static bool HasRuns(const KNController& controller);
    // The file's bytes.
    static QByteArray Encode(const Table& table);
    // Writes the bytes to path, replacing a file only once the whole text
    // is written; false with a reason in error (may be null) when the path is
    // a folder or cannot be written, and then no file is left behind.
    static bool Write(const Table& table, const QString& path, QString* error = nullptr);
    // Collect and Write.
    static bool Export(const KNController& controller, const QString& path, QString* error = nullptr);

    // One cell of a label or title row.
    static QString LabelCell(const QString& text);
    // One number cell; empty for NaN and infinities.
    static QString NumberCell(double value);

private:
    // Texts by id.
    static constexpr int kSetText = 10091;
    static constexpr int kRunLabelText = 11008;
    static constexpr int kUnknownText = 11013;
    static constexpr int kTimeText = 11021;
    // The data-set group of recorded runs.
    static constexpr int kRunGroup = 1;

    static QString Text(int id);
    static ZData::IDataMeasurement* FindMeasurement(ZData::IRepository& repository, const QUuid& id);

    // One exported run as found: its label, its measured column and its
    // values.
    struct FoundRun
    {
        QString label;
        const ZData::IDataMeasurement* measured = nullptr;
        ZData::IDataRead* read = nullptr;
    };
    // Each exported run in export order, until visit answers false.
    static void VisitRuns(const KNController& controller, const std::function<bool(const FoundRun&)>& visit);
};
