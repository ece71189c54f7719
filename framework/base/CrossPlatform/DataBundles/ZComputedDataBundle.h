#pragma once

#include "DataBundles/ZDataBundle.h"
#include "DataStore/Contracts/IDataBundleOwner.h"

// The answers a bundle computed from an inner bundle (the spectrum, the
// histogram) gives alike: it is named by its own bundle id, owns its inner
// bundle (no snapshot zero offset, source replacement accepted), adds no
// inputs from outside and takes no points: appends, undo and the latest point
// are refused, interpolation requests ignored. Interface is the kind's own
// IDataBundle2D interface; the kind still answers its reads, its binding and
// its owner description. Base is ZDataBundle or a bundle class derived from
// it (ZInnerBundleForwarding for a kind that forwards its column's binding).
// A template, so it lives in this header alone.
template <class Interface, class Base = ZDataBundle>
class ZComputedDataBundle : public Base, public ZData::IDataBundleOwner, public Interface
{
public:
    explicit ZComputedDataBundle(ZData::IDataBundleOwner* owner) : Base(owner) {}

    // ZDataBundle
    ZData::IDataBundle& GetPublicInterface() override { return *this; }
    int AddInput(const ZDataToken&) override { return -1; }

    // ZData::IDataBundleOwner (of the inner bundle)
    bool UsesSnapshotZeroOffset() const override { return false; }
    bool AcceptsSourceReplacement() const override { return true; }

    // ZData::IDataBundle
    QUuid GetEUID() const override { return this->GetBundleId(); }
    void Retire() override { this->Teardown(); }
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
    int GetLastAlignedRow() const override { return this->GetLastAlignedIndex(); }
};
