#pragma once

// The data of a calculated column as the calculator's evaluator reads it: columns
// of sample values by index, each standing for a data source, and the number of
// rows. Binds the column references of a checked tree to the columns of their
// sources. Counts its reads.

#include "Calculator/Evaluation/ICalcRowSource.h"
#include "Calculator/Tree/CalcNodeWalks.h"
#include "Calculator/Tree/CalcPointerList.h"
#include "Calculator/Tree/CalcSymbol.h"
#include "DataStore/Contracts/CalcBinding.h"
#include "DataStore/Values/ZDataValue.h"

#include <QVector>
#include <algorithm>
#include <vector>

class FakeCalcRowSource : public ICalcRowSource
{
public:
    // A column of the source's values; its index.
    int AddColumn(const CalcSymbol* source, std::vector<ZDataValue> values)
    {
        m_columns.push_back({source, std::move(values)});
        return int(m_columns.size()) - 1;
    }
    int AddColumn(const CalcSymbol* source, const std::vector<double>& values)
    {
        std::vector<ZDataValue> column;
        for (const double value : values)
            column.emplace_back(value);
        return AddColumn(source, std::move(column));
    }
    // Replaces the values of a column.
    void SetColumn(int column, std::vector<ZDataValue> values)
    {
        m_columns[std::size_t(column)].values = std::move(values);
    }
    // The number of rows; the longest column's length until set.
    void SetRowCount(int rows) { m_rows = rows; }

    // A row of a column that cannot be read, though the rows after it can.
    void SetUnreadable(int column, int row) { m_unreadable.emplace_back(column, row); }

    int GetValue(int column, int row, ZDataValue& value) const override
    {
        ++reads;
        ++singleReads;
        if (column < 0 || column >= int(m_columns.size()) || row < 0 || row >= Readable(column, row))
            return 1;
        value = m_columns[std::size_t(column)].values[std::size_t(row)];
        return 0;
    }
    int GetValues(int column, int firstRow, int count, double* values, uint32_t* flags) const override
    {
        bool plain = false;
        return Read(column, firstRow, count, values, flags, false, plain);
    }
    // Leaves the flags words unwritten when all are plain.
    int GetPlainValues(int column, int firstRow, int count, double* values, uint32_t* flags,
                       bool& plain) const override
    {
        return Read(column, firstRow, count, values, flags, true, plain);
    }
    // Records the hints; takes them while the rows exist.
    bool ReadAhead(int column, int firstRow, int count) const override
    {
        aheadHints.push_back({column, firstRow, count});
        return column >= 0 && column < int(m_columns.size()) && firstRow >= 0 &&
               firstRow < int(m_columns[std::size_t(column)].values.size());
    }
    int GetRowCount() const override
    {
        if (m_rows >= 0)
            return m_rows;
        std::size_t rows = 0;
        for (const Column& column : m_columns)
            rows = std::max(rows, column.values.size());
        return int(rows);
    }

    // Every reference gets state 3 and the position of its source's binding;
    // one binding per source, pointing at the source's column. False when a
    // source has no column.
    bool Bind(const CalcPointerList<CalcNode>& references, CalcBindingList& bindings) const
    {
        QVector<QUuid> identities;
        CollectNodeIdentities(references, identities);
        QVector<int> positions;
        bindings.clear();
        for (const QUuid& identity : identities) {
            const auto found = std::find_if(m_columns.begin(), m_columns.end(), [&](const Column& column) {
                return column.source && column.source->euid == identity;
            });
            if (found == m_columns.end())
                return false;
            CalcBinding binding;
            binding.source = identity;
            binding.column = int(found - m_columns.begin());
            positions.append(int(bindings.size()));
            bindings.push_back(binding);
        }
        return MarkBoundNodes(references, identities, positions);
    }

    mutable long long reads = 0;       // values read, one at a time or in blocks
    mutable long long singleReads = 0; // values read one at a time
    struct Hint
    {
        int column;
        int firstRow;
        int count;
    };
    mutable std::vector<Hint> aheadHints;

private:
    // The end of the rows readable from row on: the column's end or its next
    // unreadable row.
    int Readable(int column, int row) const
    {
        int end = int(m_columns[std::size_t(column)].values.size());
        for (const auto& hole : m_unreadable) {
            if (hole.first == column && hole.second >= row)
                end = std::min(end, hole.second);
        }
        return end;
    }
    int Read(int column, int firstRow, int count, double* values, uint32_t* flags, bool skipPlainFlags,
             bool& plain) const
    {
        plain = false;
        if (column < 0 || column >= int(m_columns.size()) || firstRow < 0 || count <= 0) {
            reads += count > 0 ? 1 : 0;
            return 0;
        }
        const std::vector<ZDataValue>& held = m_columns[std::size_t(column)].values;
        const int end = Readable(column, firstRow);
        const int read = std::max(0, std::min(count, end - firstRow));
        uint32_t other = 0;
        for (int i = 0; i < read; ++i) {
            const ZDataValue& value = held[std::size_t(firstRow + i)];
            values[i] = value.GetRawValue();
            other |= value.GetFlags() ^ uint32_t(ZDataValue::Real);
        }
        plain = skipPlainFlags && other == 0;
        if (!plain) {
            for (int i = 0; i < read; ++i)
                flags[i] = held[std::size_t(firstRow + i)].GetFlags();
        }
        reads += read < count ? read + 1 : read;
        return read;
    }

    struct Column
    {
        const CalcSymbol* source;
        std::vector<ZDataValue> values;
    };
    std::vector<Column> m_columns;
    std::vector<std::pair<int, int>> m_unreadable;
    int m_rows = -1;
};
