#pragma once

#include <vector>

class ZDataBundle;
class ZDataInput;

namespace ZData {
class IDataSource;
class ZDataSourceDeletedEventArgs;
class ZIndependentVariableTypeChangedEventArgs;
} // namespace ZData

// The independent columns (time, date and time, index, wavelength) that the
// repository makes for a bundle: each serves the columns of the bundle's
// inputs, and a time column is read by the bundle's time input.
class ZBundleGenericSources
{
public:
    // Serves the bundle it is made for; the bundle owns it.
    explicit ZBundleGenericSources(ZDataBundle& bundle);
    ZBundleGenericSources(const ZBundleGenericSources&) = delete;
    ZBundleGenericSources& operator=(const ZBundleGenericSources&) = delete;

    // The columns that serve the old value type let the input's column go,
    // those that serve the new one take it; nothing while frozen.
    void OnIndependentTypeChanged(ZDataInput& input, ZData::ZIndependentVariableTypeChangedEventArgs& args);
    void GetGenericTokenSources(std::vector<ZData::IDataSource*>& sources) const;
    // The bundle's column of the independent kind (1 time, 2 date and time,
    // 3 index, 4 wavelength): the one made before, or a new one from the
    // repository, which serves the column of every bound input. A time
    // column (kinds 1, 2) is read by the time input. Null for another kind,
    // once torn down, or when the repository makes none.
    ZData::IDataSource* GetGenericTokenSource(int kind);
    // Inputs whose rows are aligned with the others by their times: every
    // input of a time data set but the first reading a time column.
    int CountAlignableColumns() const;
    // Lets go of one of the bundle's independent columns, which the caller
    // hands back to the repository: it is no longer followed, and the time
    // input stops reading it.
    void ForgetGenericTokenSource(ZData::IDataSource* source);
    void OnGenericSourceDeleted(ZData::IDataSource& sender, ZData::ZDataSourceDeletedEventArgs& args);
    bool HasTimeGenericTokenSource() const;
    // Stops following the independent columns and hands each back to the
    // repository; the list is empty afterwards.
    void ReleaseGenericTokenSources();
    // With more than one column aligned by time, the time column is made.
    void MakeTimeColumnWhenAligning();

private:
    friend class ZDataBundle;
    friend class ZBundleAlignment;

    ZDataBundle& m_bundle;
    // Owned by the repository; each followed for its deletion.
    std::vector<ZData::IDataSource*> m_genericSources;
};
