#pragma once

#include "Calculator/Evaluation/ICalcRowSource.h"
#include "DataBundles/ZDataBundle.h"
#include "DataStore/Contracts/IDataBundlenD.h"
#include "Foundation/Xml/ISavable.h"

#include <QString>
#include <QUuid>

#include <vector>

// The bundle of any number of columns (kind 2), added and removed one at a
// time: a calculated column makes one per run and adds an input per column
// its expression names. It keeps no copy of data values: the base aligns the
// inputs (by index, or by time into the inputs' aligned caches) and every
// read goes to the inputs. Its row source is the evaluator's view of the
// aligned rows; it is read on the calculation thread while the GUI thread
// appends, and each read goes through the input's recursive read-write lock
// (or, for an input without aligned caches, through the data set's own).
// Registered as the repository's many-input kind. GUI thread, except the
// row source and GetInputDataInfo.
class ZDataBundlenD : public ZDataBundle, public ZData::IDataBundlenD, public ICalcRowSource, public ISavable
{
public:
    explicit ZDataBundlenD(ZData::IDataBundleOwner* owner);
    // Raises BundleDeleted first, while the inputs and their chains stand.
    ~ZDataBundlenD() override;

    // Registers the creator of this kind with the bundle factory.
    static void Register();

    // ---- ZDataBundle ----
    int GetBundleKind() const override { return 2; }
    ZData::IDataBundle& GetPublicInterface() override { return *this; }
    // Appends an input bound to the token's column (and its data set when
    // the token names one); the input stays on that data set. Its index; a
    // null EUID appends an unbound input. -1, adding nothing, for a column
    // the repository does not know and for a video.
    int32_t AddInput(const ZDataToken& token) override;
    void RemoveInputAt(int input) override { RemoveInput(input); }
    int32_t GetInputCount() const override { return ZDataBundle::GetInputCount(); }

    // ---- ZData::IDataBundle ----
    QUuid GetEUID() const override { return GetBundleId(); }
    void Retire() override { Teardown(); }
    void ReplaceSource(const QUuid& oldEuid, const QUuid& newEuid, bool flag) override
    {
        ReplaceInputSources(oldEuid, newEuid, flag);
    }
    void SetDetached(bool detached) override { m_detached = detached; }
    bool IsDetached() const { return m_detached; }

    // ---- ZData::IDataBundlenD ----
    // Removes every input.
    void ResetBundleInputs() override { ClearInputs(); }
    // Kept for the owner; the rows are lined up the same either way.
    void SetUserDataAlignment(bool align) override { m_userDataAlignment = align; }
    bool GetUserDataAlignment() const { return m_userDataAlignment; }
    void SetAlignmentMode(int32_t mode) override;
    int32_t GetAlignmentMode() const override { return int32_t(ZDataBundle::GetAlignmentMode()); }
    // Suspends updates until EndInputs.
    void StopUpdates() override { SuspendUpdates(); }
    void BeginInputs() override { SuspendUpdates(); }
    // Marks the input as one the owner reads: every input is followed from
    // AddInput on, and the registration says which of them the owner's
    // calculation uses (IsInputRegistered, and the bundle's description).
    // Nothing for a bad index.
    void RegisterInput(int32_t index) override;
    // False for an input not registered and for a bad index.
    bool IsInputRegistered(int32_t index) const;
    void SetInputUnit(int32_t index, int32_t unit) override;
    // Binds the input to the data set of the column it reads.
    void SetInputDataSet(int32_t index, const QUuid& dataSetId) override;
    using ZDataBundle::GetInputToken;
    void GetInputToken(ZDataToken& token, int32_t index) const override;
    // Resumes updates: alignment starts over from row 0.
    void EndInputs() override { ResumeUpdates(); }
    ZData::IDataInfo* GetInputDataInfo(int32_t index) const override;
    ZData::IDataMeasurement* GetInputMeasurement(int32_t index) const override;
    // Some input's data set is being recorded.
    bool IsLive() const override;
    void RequestAllRows(bool all) override { m_allRowsRequested = all; }
    // After RequestAllRows(true): aligns what is queued and delivers every
    // aligned row once, as appended rows, through DataChanged.
    void ProcessRequest() override;
    // One line per input: its index, column name and data set, marked
    // "unregistered" when the owner did not register it; with a detail of
    // 1 or more also the value counts.
    void DescribeBundle(QString& text, int32_t detail) const override;
    const ICalcRowSource* GetRowSource() const override { return this; }

    // ---- ICalcRowSource (calculation thread) ----
    // Column c is input c; a row is an aligned row. 5 (ValueNotFound) past
    // the rows, 6 for an unknown column, or the input's read error.
    int GetValue(int column, int row, ZDataValue& value) const override;
    // The aligned rows: the fewest any input holds (0 without inputs).
    int GetRowCount() const override;
    int GetValues(int column, int firstRow, int count, double* values, uint32_t* flags) const override;
    int GetPlainValues(int column, int firstRow, int count, double* values, uint32_t* flags,
                       bool& plain) const override;

    // ---- per-input state and reads ----
    // As the EUID of a token: any bound input's source.
    static const QUuid& AnySourceId();
    // The first (live) and second (growing) state flag of the input's data
    // set; false for a bad index, a frozen input or one without a data set.
    bool InputDataSetFlagA(int32_t input) const;
    bool InputDataSetFlagB(int32_t input) const;
    // The data set is live and its recording owner streams; false as above.
    bool InputDataSetOwnerFlag(int32_t input) const;
    // InputDataSetOwnerFlag, and the input reads the token's source: a null
    // EUID matches an input without a source, AnySourceId one with any.
    bool InputDataSetOwnerFlagFor(int32_t input, const ZDataToken& token) const;
    // The input's count of stored values; 0 for a bad index.
    uint32_t GetInputStoredCount(int32_t input) const;
    // The input's last value, as text in its number format or as a value;
    // InputIndexInvalid for a bad index.
    ZData::DataError ReadInputLastValue(int32_t input, ZStringValue& text) const;
    ZData::DataError ReadInputLastValueAt(int32_t input, ZDataValue& value) const;
    // The selection of the input's column goes to the selection manager as
    // it is (no points are computed); nothing for a bad index.
    void SetInputSelection(int32_t input, ZSelection& selection, bool force);

    // ---- per-input reads, exclusions and deletions ----
    // The latest value of the input while data are collected (collection
    // mode 2 or 4); ValueNotFound otherwise. The text is cleared first.
    ZData::DataError GetInputLatestSample(int32_t input, ZStringValue& text) const;
    ZData::DataError GetInputLatestValue(int32_t input, ZDataValue& value) const;
    // Each record marks its range of its input; records of a bad input are
    // skipped with InputIndexInvalid. One group on the inclusion stack for
    // everything marked. The first error, else 0.
    ZData::DataError ExcludeRanges(const std::vector<RangeRecord>& ranges);
    ZData::DataError IncludeRanges(const std::vector<RangeRecord>& ranges);
    // Per input of the list: its index selections excluded, or everything
    // included; one group. The first error, else 0.
    ZData::DataError ExcludeSelectedData(const std::vector<int>& inputs);
    ZData::DataError IncludeAllDataOf(const std::vector<int>& inputs);
    ZData::DataError IncludeAllData() { return IncludeAll(); }
    // 14 when there is nothing to undo.
    ZData::DataError UndoLastExclusion() { return UndoInclude(); }
    // Deletes the selected (excluded) samples of the listed inputs as one
    // group; inputs out of range are skipped.
    ZData::DataError DeleteSelectedData(const std::vector<int>& inputs);
    ZData::DataError DeleteExcludedData(const std::vector<int>& inputs);
    // 0 when there is nothing to undo.
    ZData::DataError UndoLastDeletion() { return UndoDeleteRanges(); }
    bool HasInputExcludedData(int32_t input) const { return InputHasExcludedData(input); }
    bool HasExcludedData() const { return AnyInputHasExcludedData(); }
    bool AnyExcludedInRange(int32_t input, uint32_t first, uint32_t last) const
    {
        return InputRangeHasExclusion(input, first, last);
    }
    bool AnyIncludedInRange(int32_t input, uint32_t first, uint32_t last) const
    {
        return InputRangeHasInclusion(input, first, last);
    }
    // Aligns and reports what the inputs hold beyond the reported rows, as
    // the end of a burst.
    void CompletePendingData();
    int GetLastAlignedRow() const { return GetLastAlignedIndex(); }

    // ---- ISavable: the bundle element; the kind adds no attribute ----
    void Save(QDomElement& element) override { SaveBundle(element); }
    void Load(const QDomElement& element) override { LoadBundle(element); }

protected:
    // Raises BundleDataChanged and the calculated column's DataChanged.
    void RaiseBundleDataChanged(ZData::ZBundleDataChangedEventArgs& args) override;
    // A selection event is raised once for every input showing its column.
    void RaiseSelectionEvent(int kind, ZData::ZSelectionEventArgs& args) override;

private:
    // An input's count, as a row number can reach.
    static int CountOf(const ZDataInput& input);
    // The fewest rows any input other than column holds (the largest int
    // when there is none).
    int CountOtherInputs(int column) const;
    ZData::DataError MarkRanges(const std::vector<RangeRecord>& ranges, bool exclude);
    ZData::DataError DeleteCollected(const std::vector<int>& inputs, bool excluded);

    bool m_detached = false;
    bool m_userDataAlignment = false;
    bool m_allRowsRequested = false;
    // Set while ProcessRequest aligns: the rows go out once, afterwards.
    bool m_holdRows = false;
};
