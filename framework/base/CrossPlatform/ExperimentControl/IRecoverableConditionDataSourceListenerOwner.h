#pragma once

#include <QUuid>

// The condition a recovery listener gives the settings back to when the
// deletion of its watched source is undone.
class IRecoverableConditionDataSourceListenerOwner
{
public:
    virtual ~IRecoverableConditionDataSourceListenerOwner() = default;

    // The source came back: watch it again with these settings (lengths in seconds).
    virtual void RestoreDataSource(const QUuid& sourceId, int behavior, double threshold, bool keepPreData,
                                   double preDataLength, double postDataLength) = 0;
};
