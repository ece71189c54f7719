#pragma once

#include "DataBundles/IDataBundle2D.h"

namespace ZData {

// A histogram of one column as its owners use it: a two-input bundle whose
// input 0 holds the lower edge of each bin and input 1 its count. Bars stand
// side by side (mode 0), at full width (1) or stacked on a base the owner
// gives (2); heights may be normalised. The repository creates it
// (IRepository::CreateDataBundleHistogram). GUI thread.
class IDataBundleHistogram : public IDataBundle2D
{
public:
    ~IDataBundleHistogram() override = default;

    virtual double GetBinWidth() const = 0;
    // A width that is not a positive finite number is refused (false).
    virtual bool SetBinWidth(double width) = 0;
    virtual int GetBinMode() const = 0;
    // Also empties the stack base.
    virtual void SetBinMode(int mode) = 0;
    virtual void SetStackBase(const QVector<ZDataValue>& base) = 0;
    virtual void ClearStackBase() = 0;
    // The raw count of a bin; InvalidIndex outside the bins.
    virtual DataError GetBinCount(int index, ZDataValue& count) const = 0;
    virtual void SetBarGroup(unsigned size, unsigned position) = 0;
    virtual void SetMinimumBinValue(double value) = 0;
    virtual void SetMaximumBinValue(double value) = 0;
    virtual double GetMinimumBinValue() const = 0;
    virtual double GetMaximumBinValue() const = 0;
    virtual double GetEndOfBins() const = 0;
    virtual double GetDataMinimum() const = 0;
    virtual double GetDataMaximum() const = 0;
    // While set, rebuilds keep the bins as they are.
    virtual void SetDoNotBinData(bool keep) = 0;
    virtual bool GetDoNotBinData() const = 0;
    virtual void SetNormalizationTotal(double total) = 0;
    virtual double GetNormalizationTotal() const = 0;
    virtual void SetNormalization(bool normalize) = 0;
    virtual bool GetNormalization() const = 0;
    virtual void Rebuild() = 0;
    // Bar centres and heights of a block of bins (in stacked mode the tops
    // when asked, else the middles of the bars' own segments).
    virtual DataError ReadAnchorPoints(uint32_t start, int& count, QVector<ZDataValue>& x,
                                       QVector<ZDataValue>& y, bool tops) const = 0;
    // Lower edges and count plus stack base, never normalised: the base of
    // the next histogram in a stack.
    virtual DataError ReadStackTops(uint32_t start, int& count, QVector<ZDataValue>& x,
                                    QVector<ZDataValue>& y) const = 0;
};

} // namespace ZData
