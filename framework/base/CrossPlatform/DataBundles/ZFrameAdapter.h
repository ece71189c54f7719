#pragma once

#include "DataAdapters/ZDataAdapter.h"

// Shows its input one window of the column, the frame: the samples whose
// independent values lie from `before` below an origin (the trigger) to
// `after` above it. Indices seen through it start at 0 at the frame's first
// sample; in relative mode the values it shows have the origin subtracted
// (a time column then reads time since the trigger). A frame runs from
// StartFrame until the data reach its last index (or EndFrame): while it runs
// the changes inside it are passed on, then DataCollectionEnded is raised
// once. Reads answer only after a frame was started. GUI thread.
class ZFrameAdapter : public ZDataAdapter
{
public:
    static constexpr int AdapterType = 1011;
    static constexpr uint32_t DefaultRank = 46;

    // `keep` is stored and not used.
    ZFrameAdapter(bool relative, bool keep);
    ~ZFrameAdapter() override;

    // Raised with the adapter when it is destroyed.
    ZEvent<ZFrameAdapter&> GoingAway;

    ZDataAdapter* Clone() const override { return nullptr; }
    int GetAdapterType() const override { return AdapterType; }
    void GetDescriptor(ZDataAdapterDescriptor& descriptor) const override;

    // Stores the extents, recomputes the frame and announces the whole frame as modified.
    void SetExtents(double before, double after);
    // Starts a frame at the origin and raises DataCollectionStarted.
    void StartFrame(double origin);
    // Ends the running frame and raises DataCollectionEnded.
    void EndFrame();
    // Back to no frame.
    void ResetFrame();
    // The frame's first and last index in the upstream's indices (-1 for none found).
    void GetFrameRange(int& first, int& last) const;
    // The origin of the frame started last (0.0 before any).
    double GetOrigin() const { return m_origin; }
    // A frame runs: changes are passed on.
    bool IsFrameRunning() const { return m_active; }
    // A frame was started and has ended.
    bool IsFrameComplete() const { return m_valid && !m_active; }
    bool IsRelative() const { return m_relative; }

    // ---- reads, in frame indices ----
    uint32_t GetDataCount() const override;
    ZData::DataError GetDataAtIndex(uint32_t index, ZDataValue& value) const override;
    ZData::DataError GetDataAtIndices(uint32_t first, uint32_t& count,
                                      QVector<ZDataValue>& values) const override;
    ZData::DataError GetDataAtValue(const ZDataValue& x, uint32_t& index, ZDataValue& value) const override;
    ZData::DataError GetLastData(ZDataValue& value) const override;
    ZData::DataError GetIndependentAtIndex(uint32_t index, ZDataValue& value) const override;
    ZData::DataError GetIndependentAtIndices(uint32_t first, uint32_t& count,
                                             QVector<ZDataValue>& values) const override;
    ZData::DataError GetStringAtIndex(uint32_t index, ZStringValue& value) const override;
    ZData::DataError GetStringAtValue(const ZDataValue& x, uint32_t& index,
                                      ZStringValue& value) const override;
    ZData::DataError GetLastString(ZStringValue& value) const override;

    // Passes on only the part of a change inside a running frame, and ends
    // the frame when the data reach its last index.
    void RaiseDataChanged(ZData::IDataRead& sender, ZData::ZDataChangedEventArgs& args) override;

private:
    void Recompute();
    void Finish();
    // The upstream index of frame index i, when it lies in the frame.
    bool ToUpstream(uint32_t index, uint32_t& upstreamIndex) const;
    void MakeRelative(ZDataValue& value) const;

    bool m_active = false;
    int m_first = -1;
    int m_last = -1;
    double m_origin = 0.0;
    double m_lower = 0.0;
    double m_upper = 0.0;
    double m_before = 0.0;
    double m_after = 0.0;
    bool m_valid = false;
    bool m_relative;
    [[maybe_unused]] bool m_keep;
};
