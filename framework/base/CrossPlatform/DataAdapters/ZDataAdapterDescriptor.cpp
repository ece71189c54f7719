/*
 * Builds requests to change an input's adapter chain, and the request that reverses one. The
 * factories start from a default descriptor, so parameters they leave out stay at its defaults.
 * The inverse needs the adapter's state captured before the change, because it copies the old rank
 * and parameters from there.
 */
#include "DataAdapters/ZDataAdapterDescriptor.h"

ZDataAdapterDescriptor ZDataAdapterDescriptor::MakeAdapterDescriptorForType(int type)
{
    ZDataAdapterDescriptor descriptor;
    descriptor.action = Remove;
    descriptor.type = type;
    return descriptor;
}

ZDataAdapterDescriptor ZDataAdapterDescriptor::MakeOffsetAdapterDescriptor(double offset)
{
    ZDataAdapterDescriptor descriptor;
    descriptor.action = SetOrAdd;
    descriptor.type = 1007;
    descriptor.rank = 300;
    descriptor.parameter1 = offset;
    return descriptor;
}

ZDataAdapterDescriptor ZDataAdapterDescriptor::MakeSmoothingAdapterDescriptor(int pointCount)
{
    ZDataAdapterDescriptor descriptor;
    descriptor.action = SetOrAdd;
    descriptor.type = 1010;
    descriptor.rank = 49;
    descriptor.parameter1 = pointCount;
    return descriptor;
}

ZDataAdapterDescriptor
ZDataAdapterDescriptor::MakeInverseAdapterDescriptor(int requestAction, int requestType,
                                                     const ZDataAdapterDescriptor& previous)
{
    // Type 0 in previous means the input had no such adapter. Where the request then changed
    // nothing, such as adding one that was present, the inverse stays NoChange.
    const bool existed = previous.type != 0;
    ZDataAdapterDescriptor inverse;
    switch (requestAction) {
    case AddWhenMissing:
        if (!existed)
            inverse = MakeAdapterDescriptorForType(requestType);
        break;
    case Remove:
        if (existed) {
            inverse = previous;
            inverse.action = AddWhenMissing;
        }
        break;
    case SetParameters:
        if (existed) {
            inverse = previous;
            inverse.action = SetParameters;
        }
        break;
    case SetOrAdd:
        // If smoothing over 3 points was replaced by 5, the inverse sets 3 again; with no adapter
        // before, it removes type 1010.
        if (existed) {
            inverse = previous;
            inverse.action = SetParameters;
        } else {
            inverse = MakeAdapterDescriptorForType(requestType);
        }
        break;
    default:
        break;
    }
    return inverse;
}
