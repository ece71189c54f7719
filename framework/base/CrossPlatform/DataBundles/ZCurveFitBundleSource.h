#pragma once

#include "Analysis/ICurveFitSource.h"

class ZDataBundle;
namespace ZData {
class IDataBundle2D;
}

// The points of a two-input bundle as the fit engine reads them: reads go
// through the bundle's public interface; the y errors, the selections and
// the date offsets come from its inputs. GUI thread.
class ZCurveFitBundleSource : public ICurveFitSource
{
public:
    explicit ZCurveFitBundleSource(ZData::IDataBundle2D& bundle);

    ZData::IDataBundle2D& GetBundle() const { return m_bundle; }

    int GetAlignedCount() const override;
    ZData::DataError ReadPointRange(int start, int& count, QVector<ZDataValue>& x,
                                    QVector<ZDataValue>& y) const override;
    double GetYErrorAt(int index) const override;
    // A date-and-time input's run start, which its date offset subtracts.
    bool IsInputTimeWithDate(int axis) const override;
    double GetInputDateOffset(int axis) const override;
    // At least two inputs; a selection on X or Y, the first of each not both
    // without a range, and Y's first selection active.
    bool SelectionRestrictsFit() const override;
    // Whether the X or the Y input has a selection in the bundle's scope.
    bool HasSelections() const;

private:
    ZData::IDataBundle2D& m_bundle;
    ZDataBundle* m_detail;
};
