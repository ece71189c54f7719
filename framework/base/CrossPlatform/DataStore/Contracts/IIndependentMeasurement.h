#pragma once

#include <cstdint>

class QUuid;
class ZDataToken;

namespace ZData {

// A column against which others are plotted (time, index, wavelength): it
// learns of every new column and brackets the loading of a document.
class IIndependentMeasurement
{
public:
    virtual ~IIndependentMeasurement() = default;

    // The value type (a measurement's GetValueType: 1 time, 2 row index, 6
    // wavelength) of the columns that a column of the kind (1 time, 2 time
    // with a date, 3 row index, 4 wavelength) serves. Measurements announce
    // a change of their independent variable in value types; kinds are
    // matched against them through this one mapping.
    static int32_t ValueTypeOfKind(int32_t kind)
    {
        switch (kind) {
        case 3:
            return 2;
        case 4:
            return 6;
        default:
            return 1;
        }
    }

    virtual void RegisterColumn(const ZDataToken& token) = 0;
    virtual void BeginLoad() = 0;
    virtual void EndLoad() = 0;
    // The kind of independent variable (time, index, ...), compared by tokens.
    virtual int GetIndependentKind() const = 0;
    // The kinds of time in seconds and of date and time.
    static constexpr int kTimeKind = 1;
    static constexpr int kDateTimeKind = 2;
    // Whether the column belongs to a data bundle rather than to the repository.
    virtual bool HasOwnerBundle() const = 0;
    // Starts the column over: its first setting 0 and its counter 0.
    virtual void ResetIndependent() = 0;
    // Stops updating the columns' associations while everything is removed.
    virtual void DeferAssociationUpdates() = 0;
    // Ends the deferral and brings the associations up to date.
    virtual void ResumeAssociationUpdates() = 0;
    // Forgets a column that goes away.
    virtual void UnregisterColumn(const ZDataToken& token) = 0;

    // A column made for a data bundle serves the bundle's columns: it takes
    // one more (the token's source, in the token's data set; a null id
    // follows every data set of the source), lets one go (the same source
    // and data set), and follows a served column to another data set of its
    // source. A column it does not serve is not changed.
    virtual void AddColumnToken(const ZDataToken& token) = 0;
    virtual void RemoveColumnToken(const ZDataToken& token) = 0;
    virtual void ChangeColumnDataSet(const ZDataToken& token, const QUuid& dataSetId) = 0;
    // A frozen bundle's column keeps its data sets as they stand.
    virtual void SetFrozen(bool frozen) = 0;
};

} // namespace ZData
