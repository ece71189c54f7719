#pragma once

#include "DataBundles/ZAlignmentResetEventArgs.h"
#include "Foundation/Events/ZEvent.h"

#include <QUuid>

class ZDataAdapter;

namespace ZData {
class IDataSource;
} // namespace ZData

// A data bundle as the frame control and the triggers see it: its inputs
// (each the bottom link of an adapter chain, where adapters are hung), the
// sample period that paces it, and the burst (frame) mode passed to it.
// GUI thread.
class IBundleDetail
{
public:
    virtual ~IBundleDetail() = default;

    // Raised first when the bundle is being destroyed, while its inputs and
    // their chains still stand: a follower takes its adapters out then.
    ZEvent<IBundleDetail&> Deleted;
    // The bundle reset the alignment of its inputs (with the new sample period).
    ZEvent<IBundleDetail&, ZAlignmentResetEventArgs&> AlignmentReset;

    virtual QUuid GetBundleId() const = 0;
    virtual int GetInputCount() const = 0;
    // The input (the bottom of its chain); null for an index out of range.
    virtual ZDataAdapter* GetInput(int index) const = 0;
    // The source that input reads; null when it is unbound or out of range.
    virtual ZData::IDataSource* GetInputDataSource(int index) const = 0;
    // The sample period of the input that paces the bundle: the reference
    // input's (chosen afresh), else the bundle's time input's, else that of
    // the first input with a regular period, else 1.0.
    virtual double GetReferenceSamplePeriod() = 0;
    // The time base that the owner of the reference input's data set offers;
    // 0 when it offers none or there is no reference input.
    virtual double GetReferenceRate() = 0;
    // 0 no bursts; 1 the inputs deliver frames.
    virtual void SetBurstMode(int mode) = 0;
};
