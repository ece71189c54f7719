#pragma once

#include <memory>

class QUuid;
class ZDataBundle2D;
class ZDataInput;
class ZDataToken;
class ZDataValue;
class ZInputSelectionColumn;
class ZSelection;

namespace ZData {
class ISelectionInput;
} // namespace ZData

// The selection pair of a two-column bundle: a region of a graph kept as an x
// range and a y range, handed to the selection manager and scanned together on
// the selection thread through each column's reader. Index selections are
// mapped to the column's own samples and get their start, stop and middle
// points read from the bundle. GUI thread.
class ZBundleSelectionPair
{
public:
    // Serves the bundle it is made for, whose two inputs must stand; the
    // bundle owns it.
    explicit ZBundleSelectionPair(ZDataBundle2D& bundle);
    ZBundleSelectionPair(const ZBundleSelectionPair&) = delete;
    ZBundleSelectionPair& operator=(const ZBundleSelectionPair&) = delete;
    ~ZBundleSelectionPair();

    // No scan may read the columns after this (the bundle calls it before
    // its inputs go).
    void ForgetReaders();

    // The selection thread's reader of the column with the token; null when
    // neither bound column matches it.
    ZData::ISelectionInput* FindInputForColumn(const ZDataToken& token);
    // The selection thread's view of the input; null for a bad index.
    ZInputSelectionColumn* ColumnOf(int input) const;

    // Recomputes the selection of the input and hands it to the selection
    // manager (with force as given): an index selection is mapped to the
    // column's own samples where rows are aligned by time and gets its
    // start, stop and middle points. A failed point read logs, empties the
    // selection and still hands it over. Nothing for a bad input index.
    void UpdateSelection(int input, ZSelection& selection, bool force);
    // Makes the X column's user selection a select-all selection, when it
    // has one in the bundle's scope (into a).
    void SelectAll(ZSelection& a, ZSelection& b);
    // The value-range selections of two inputs from start to stop, stored,
    // and scanned together when both were made.
    void SelectValueRanges(int inputA, const ZDataValue& startA, const ZDataValue& stopA, ZSelection& a,
                           int inputB, const ZDataValue& startB, const ZDataValue& stopB, ZSelection& b);
    // Puts a pair of value-range selections in place (a over a time column
    // is kept as the working selection) and scans them together; an
    // inactive one removes both. Nothing when both sets hold them unchanged
    // and force is false.
    void SetSelectionPair(int inputA, ZSelection& a, int inputB, ZSelection& b, bool force);
    // Links each column's first user value range again as the pair and
    // scans it.
    void RelinkSelectionPair();

    // Maps an index selection's aligned rows (low..high) to the input's own
    // samples: the first row from the low end and the last from the high
    // end that have a sample; no index when none has. Marks it mapped.
    static void MapSelectionToSource(const ZDataInput& input, ZSelection& selection);

private:
    ZDataInput* X() const;
    ZDataInput* Y() const;
    // Reads the point at the index for an index selection; false (logged,
    // the selection emptied) when the read fails.
    bool ReadSelectionPoint(const char* which, uint32_t index, ZDataValue& x, ZDataValue& y,
                            ZSelection& selection) const;

    ZDataBundle2D& m_bundle;
    std::unique_ptr<ZInputSelectionColumn> m_columns[2];
};
