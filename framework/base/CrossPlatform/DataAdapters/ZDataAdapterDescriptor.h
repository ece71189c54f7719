#pragma once

#include <QVariant>

// One adapter of a bundle input's chain, as it reports itself or as a change
// to make: the action (0 none, 1 add when missing, 2 remove, 3 set the
// parameters, 4 set them or add), the adapter type code, the rank of an
// adapter to create and up to three parameters.
struct ZDataAdapterDescriptor
{
    enum Action
    {
        NoChange = 0,
        AddWhenMissing = 1,
        Remove = 2,
        SetParameters = 3,
        SetOrAdd = 4
    };

    int action = NoChange;
    int type = 0;
    int rank = 0;
    QVariant parameter1 = 0.0;
    QVariant parameter2 = 0.0;
    QVariant parameter3;

    // A request to remove the input's adapter of the type.
    static ZDataAdapterDescriptor MakeAdapterDescriptorForType(int type);
    // Sets or adds an offset adapter (1007, rank 300) with the offset.
    static ZDataAdapterDescriptor MakeOffsetAdapterDescriptor(double offset);
    // Sets or adds a smoothing adapter (1010, rank 49) over the point count.
    static ZDataAdapterDescriptor MakeSmoothingAdapterDescriptor(int pointCount);
    // The change that undoes `requestAction` on `requestType`, given the
    // descriptor of the input's adapter of that type before the change
    // (type 0 when it had none).
    static ZDataAdapterDescriptor MakeInverseAdapterDescriptor(int requestAction, int requestType,
                                                               const ZDataAdapterDescriptor& previous);
};
