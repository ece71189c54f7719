#pragma once

#include "Analysis/INearestPointSource.h"
#include "DataBundles/IDataBundle2D.h"
#include "DataBundles/ZDataBundle.h"
#include "DataStore/Selections/ISelectionBundle.h"
#include "Foundation/Xml/ISavable.h"

#include <QUuid>

#include <memory>
#include <vector>

class ZBundlePairRuns;
class ZBundleSelectionPair;
class ZNearestDataPoint;
struct ZSelectionResult;

// The bundle that pairs two columns point by point (kind 1): input 0 the X
// column, input 1 the Y column, aligned by time with interpolation (mode 3)
// unless one of them is the run's time column, when they pair by index. Every
// live graph reads it. It keeps no copy of data values: reads go to the two
// inputs. Registered as the repository's two-input kind. GUI thread, except
// ReadPointRange and GetAlignedCount (also the nearest-point worker).
class ZDataBundle2D : public ZDataBundle,
                      public ZData::IDataBundle2D,
                      public ISavable,
                      public INearestPointSource,
                      public ZData::ISelectionBundle
{
public:
    static constexpr int XInput = 0;
    static constexpr int YInput = 1;

    explicit ZDataBundle2D(ZData::IDataBundleOwner* owner);
    // Raises BundleDeleted first, while the inputs and their chains stand.
    ~ZDataBundle2D() override;

    // Registers the creator of this kind with the bundle factory.
    static void Register();

    // ZDataBundle
    int GetBundleKind() const override { return 1; }
    ZData::IDataBundle& GetPublicInterface() override { return *this; }
    int AddInput(const ZDataToken&) override { return -1; }
    void SetBurstMode(int mode) override;

    // ZData::IDataBundle
    QUuid GetEUID() const override { return GetBundleId(); }
    void Retire() override { Teardown(); }
    void ReplaceSource(const QUuid& oldEuid, const QUuid& newEuid, bool flag) override
    {
        ReplaceInputSources(oldEuid, newEuid, flag);
    }
    void SetDetached(bool) override {}

    // ZData::IDataBundle2D
    void SetInputToken(int input, const ZDataToken& token) override;
    void AddInputAdapter(int input, std::unique_ptr<ZDataAdapter> adapter) override
    {
        ZDataBundle::AddInputAdapter(input, std::move(adapter));
    }
    ZData::IDataSource* GetInputDataSource(int input) const override
    {
        return ZDataBundle::GetInputDataSource(input);
    }
    int BindMissingInput() override;
    int GetPointCount() const override { return ZDataBundle::GetAlignedCount(); }
    uint32_t GetStoredPointCount() const override;
    ZData::DataError ReadPoint(uint32_t index, ZStringValue& x, ZStringValue& y) const override;
    ZData::DataError ReadPointAt(uint32_t index, ZDataValue& x, ZDataValue& y) const override;
    ZData::DataError ReadPointRange(uint32_t start, uint32_t& count, QVector<ZDataValue>& x,
                                    QVector<ZDataValue>& y) const override;
    // Each input that reads its data set's samples with no adapter between
    // splits them straight from the store; any other through its block read.
    ZData::DataError ReadSplitPointRange(uint32_t start, uint32_t& count, double* x, uint32_t* xFlags,
                                         double* y, uint32_t* yFlags) const override;
    ZData::DataError ReadLastPoint(ZDataValue& x, ZDataValue& y) const override;
    ZData::DataError GetLatestPoint(ZDataValue& x, ZDataValue& y) const override;
    void RequestInterpolatedValues(uint32_t type, const ZDataValue& x, int input) override;
    void CancelInterpolatedValues() override { CancelInterpolation(); }
    void FindNearestPoint(double x, double y, double xScale, double yScale, bool suppress) override;
    void StopNearestPointSearch() override;
    ZData::DataError AppendPoint(const ZDataValue& x, const ZDataValue& y) override;
    ZData::DataError AppendPoints(const QVector<ZDataValue>& x, const QVector<ZDataValue>& y) override;
    ZData::DataError UndoLastAppend() override;
    void CompletePendingData() override;
    int GetLastAlignedRow() const override { return GetLastAlignedIndex(); }

    // INearestPointSource (the nearest-point worker's reads)
    int GetAlignedCount() const override { return ZDataBundle::GetAlignedCount(); }
    ZData::DataError ReadPointRange(int start, int& count, QVector<ZDataValue>& x,
                                    QVector<ZDataValue>& y) const override;

    // ISavable: the bundle element; the kind adds no attribute of its own.
    void Save(QDomElement& element) override { SaveBundle(element); }
    void Load(const QDomElement& element) override { LoadBundle(element); }

    int GetEditStackDepth() const { return int(m_edits.size()); }

    // ---- editing the two columns (inputs over time or index columns take
    // no part) ----
    // Per input: a numeric or text value written at a sample index;
    // InputIndexInvalid for a bad input.
    ZData::DataError SetInputValue(int input, uint32_t index, double value)
    {
        return ZDataBundle::SetInputValue(input, index, value);
    }
    ZData::DataError SetInputText(int input, uint32_t index, const ZStringValue& text)
    {
        return ZDataBundle::SetInputText(input, index, text);
    }
    // Excludes every index selection of each input in the bundle's scope as
    // one undo group; the first error ends the walk (what was excluded
    // before it stays undoable).
    ZData::DataError ExcludeSelectedData();
    // Includes the internal selections (the index runs of a graph region)
    // of each input again as one group, clearing their excluded mark.
    ZData::DataError IncludeSelectedData();
    ZData::DataError IncludeAllData() { return IncludeAll(); }
    // Undoes the newest exclusion or inclusion group; 14 when none.
    ZData::DataError UndoLastExclusion() { return UndoInclude(); }
    // Deletes the internal selections' ranges / the runs of excluded
    // samples of every input as one group; nothing to delete is no error.
    ZData::DataError DeleteSelectedData();
    ZData::DataError DeleteExcludedData();
    // Undoes the newest deletion group; 0 when none. On success the
    // selection pair is linked again once the restored rows are aligned.
    ZData::DataError UndoLastDeletion();
    // False for a model or video column, or a run of the model group.
    bool CanEditData() const;
    bool HasExcludedData() const { return AnyInputHasExcludedData(); }
    // Whether some selection of an input carries its excluded mark.
    bool HasExcludedSelection() const;
    // Whether an index selection of an input still holds a sample that is
    // not excluded.
    bool SelectionHasIncludedPoint() const;
    void RemoveSelectionById(const QUuid& id);
    // Deletes the Y column's current data-table run (kept for undo):
    // NoDataConnection without two data-set inputs, InvalidOperation outside
    // a data table, UnitializedStorage when Y is not a sensor column.
    ZData::DataError DeleteCurrentDataSet();
    // Brings back the newest run that DeleteCurrentDataSet deleted.
    void RestoreDeletedDataSet();
    int GetDeletedDataSetCount() const;
    // The Y column's value at x where that column stands for a function of
    // its independent value (a model's calculated column), in the Y input's
    // unit; InvalidOperation for a column of stored samples, NoDataConnection
    // when Y is unbound.
    ZData::DataError GetYValueAt(const ZDataValue& x, ZDataValue& y) const;

    // ---- lookups by value: a time column answers from the other column,
    // whose samples it times ----
    ZData::DataError GetIndexAtValue(int input, double value, int& index) const override;
    ZData::DataError GetIndexAtValueWithOffset(int input, double value, int& index) const override;
    double GetInputZeroOffset(int input) const override;
    // Only a time-column input has an answer: the other input's data is
    // raw (its data set's mark, no quick calculation, smoothing or offset
    // adapter). False for any other input.
    bool IsInputRaw(int input) const override;

    // Whether the X column's run has a fixed range that reaches the input,
    // and that range in the X input's unit (0 when not usable).
    bool IsXSourceRangeUsable() const;
    double GetXSourceRange() const;

    // ---- new runs and snapshots ----
    // A new data-table run for the columns: the Y measurement (and a
    // dependent X measurement) make a data set of one id, named and numbered
    // by the repository; the inputs move to it. Nothing unless Y (and a
    // dependent X) is a measurement.
    void NewDataSetPair();
    // Copies of the aligned rows of each column that is not a time, index or
    // frequency column, as scope snapshots (data group 9) of its measurement;
    // in the name "%1" is the Y run's name and "%2" the snapshot's number. id
    // receives the last copy's id (null when none was made). NoDataConnection
    // without a run or rows to copy, InvalidOperation when no column was
    // copied.
    ZData::DataError CreateSnapshot(QUuid& id, const QString& nameFormat, int option);

    // ---- the selection pair: a region of a graph kept as an x range and a
    // y range, scanned together on the selection thread ----
    // Recomputes the selection of the input and hands it to the selection
    // manager (with force as given): an index selection is mapped to the
    // column's own samples where rows are aligned by time and gets its start,
    // stop and middle points. A failed point read logs, empties the selection
    // and still hands it over. Nothing for a bad input index.
    void UpdateSelection(int input, ZSelection& selection, bool force);
    // Makes the X column's user selection a select-all selection, when it has
    // one in the bundle's scope (into a).
    void SelectAll(ZSelection& a, ZSelection& b);
    // The value-range selections of two inputs from start to stop, stored,
    // and scanned together when both were made.
    void SelectValueRanges(int inputA, const ZDataValue& startA, const ZDataValue& stopA, ZSelection& a,
                           int inputB, const ZDataValue& startB, const ZDataValue& stopB, ZSelection& b);
    // Puts a pair of value-range selections in place (a over a time column
    // is kept as the working selection) and scans them together; an inactive
    // one removes both. Nothing when both sets hold them unchanged and force
    // is false.
    void SetSelectionPair(int inputA, ZSelection& a, int inputB, ZSelection& b, bool force);
    // The X column's list also shows the working selection (the range of a
    // time column) when its set holds none; removing from the X column
    // forgets the working selection first.
    std::vector<ZSelection> GetInputSelections(int input) const override;
    void RemoveSelection(int input, const QUuid& id) override;
    // Links each column's first user value range again as the pair and
    // scans it (after an undone deletion).
    void RelinkSelectionPair();

    // ZData::ISelectionBundle (the selection thread's results)
    QUuid GetSelectionScopeID() const override { return GetSelectionScope(); }
    ZData::ISelectionInput* FindInputForColumn(const ZDataToken& token) override;

    // A run whose deletion became final can no longer be restored.
    void OnDataSetDeletedFinally(ZRecoverableDataListener& listener,
                                 ZData::ZDataSetDeletedEventArgs& args) override;

protected:
    // A deletion or a completed frame also ends a running nearest-point scan.
    void RaiseBundleDataChanged(ZData::ZBundleDataChangedEventArgs& args) override;
    void OnChangeFinished() override { RelinkSelectionPair(); }

private:
    // Cuts count to the points both inputs hold from start; InvalidIndex
    // when start is past them.
    ZData::DataError ClampPointRange(uint32_t start, uint32_t& count) const;
    struct EditEntry
    {
        ZDataInput* input;
        uint32_t countBefore;
        uint32_t lastIndex;
    };
    struct Edit
    {
        QUuid id;
        std::vector<EditEntry> entries;
    };

    // One 1012 offset on the X time column, the negated zero offset of a
    // snapshot the Y column shows, when the owner asks for it.
    void ApplySnapshotZeroOffset();
    bool IsXIndependent() const;
    // Whether the test holds for some selection of some input's set in the
    // bundle's scope.
    template <class Test> bool AnyInputSelection(const Test& test) const;
    void OnNearestPointFound(INearestPointSource& sender, ZData::ZFindNearestPointEventArgs& args);
    // For a time-column input, the other input (whose run it times); null
    // otherwise or for a bad index.
    const ZDataInput* TimedInput(int input) const;

    ZDataInput* m_x = nullptr;
    ZDataInput* m_y = nullptr;
    std::unique_ptr<ZNearestDataPoint> m_finder;
    std::vector<Edit> m_edits;
    // New runs, snapshots and the deleted data-table runs of the two columns.
    std::unique_ptr<ZBundlePairRuns> m_runs;
    // The x and y ranges of a graph region, scanned together.
    std::unique_ptr<ZBundleSelectionPair> m_selectionPair;
};
