#pragma once

#include "DataBundles/ZDataBundle.h"
#include "DataStore/Contracts/IDataBundleOwner.h"

// The answers a bundle computed from an inner bundle (the spectrum, the
// histogram) gives alike: it is named by its own bundle id, owns its inner
// bundle (no snapshot zero offset, source replacement accepted), adds no
// inputs from outside and takes no points: appends, undo and the latest point
// are refused, interpolation requests ignored. Interface is the kind's own
// IDataBundle2D interface; the kind still answers its reads, its binding and
// its owner description. A template, so it lives in this header alone.
template <class Interface>
class ZComputedDataBundle : public ZDataBundle, public ZData::IDataBundleOwner, public Interface
{
public:
    explicit ZComputedDataBundle(ZData::IDataBundleOwner* owner) : ZDataBundle(owner) {}

    // ZDataBundle
    ZData::IDataBundle& GetPublicInterface() override { return *this; }
    int AddInput(const ZDataToken&) override { return -1; }

    // ZData::IDataBundleOwner (of the inner bundle)
    bool UsesSnapshotZeroOffset() const override { return false; }
    bool AcceptsSourceReplacement() const override { return true; }

    // ZData::IDataBundle
    QUuid GetEUID() const override { return GetBundleId(); }
    void Retire() override { Teardown(); }
    void SetDetached(bool) override {}

    // ZData::IDataBundle2D
    int BindMissingInput() override { return 0; }
    ZData::DataError GetLatestPoint(ZDataValue&, ZDataValue&) const override
    {
        return ZData::DataError::InvalidOperation;
    }
    void RequestInterpolatedValues(uint32_t, const ZDataValue&, int) override {}
    void CancelInterpolatedValues() override {}
    ZData::DataError AppendPoint(const ZDataValue&, const ZDataValue&) override
    {
        return ZData::DataError::InvalidOperation;
    }
    ZData::DataError AppendPoints(const QVector<ZDataValue>&, const QVector<ZDataValue>&) override
    {
        return ZData::DataError::InvalidOperation;
    }
    ZData::DataError UndoLastAppend() override { return ZData::DataError::InvalidOperation; }
    int GetLastAlignedRow() const override { return GetLastAlignedIndex(); }
};
