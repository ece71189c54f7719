#pragma once

#include <QString>

namespace ZData {

// The owner a bundle is built for (a display or a condition). A bundle never
// deletes its owner.
class IDataBundleOwner
{
public:
    virtual ~IDataBundleOwner() = default;

    // What the owner is, for diagnostics ("Start/Stop condition." ...).
    virtual QString GetOwnerDescription() const = 0;
    // Whether a two-input bundle applies a snapshot's zero offset to its x input.
    virtual bool UsesSnapshotZeroOffset() const = 0;
    // Whether the bundle moves its inputs to a source put in the place of theirs.
    virtual bool AcceptsSourceReplacement() const = 0;
};

} // namespace ZData
