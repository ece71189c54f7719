#pragma once

#include "Foundation/Events/ZEventHandlerHost.h"

#include <QUuid>
#include <functional>
#include <vector>

namespace ZData {
class IDataInfo;
class ZDataSetNameChangedEventArgs;
} // namespace ZData

// Counted following of the names of the data sets that calculation lines are
// bound to ("[Position 1|Run 2]"): each binding follows its data set, and the
// data set's renaming is handed on, with the source and data set it is
// known by, while one binding still follows it. The data sets are found
// through the finder the watch was made with; one not found is not followed.
// GUI thread.
class ZCalcDataSetNameWatch : public ZEventHandlerHost
{
public:
    // The data set of a source, null when either is unknown.
    using Finder = std::function<ZData::IDataInfo*(const QUuid& source, const QUuid& dataSet)>;
    using Renamed = std::function<void(const QUuid& source, const QUuid& dataSet)>;

    ZCalcDataSetNameWatch(Finder find, Renamed renamed);
    ZCalcDataSetNameWatch(const ZCalcDataSetNameWatch&) = delete;
    ZCalcDataSetNameWatch& operator=(const ZCalcDataSetNameWatch&) = delete;

    // One more binding follows the data set.
    void Follow(const QUuid& source, const QUuid& dataSet);
    // One binding fewer; the last one lets go of the data set's event (of a
    // data set still there: a data set gone took its event along).
    void Release(const QUuid& source, const QUuid& dataSet);
    // How many bindings follow the data set; 0 when none.
    int GetCount(const QUuid& source, const QUuid& dataSet) const;
    // Lets go of every data set at once.
    void ReleaseAll();

private:
    struct Followed
    {
        QUuid source;
        QUuid dataSet;
        int count = 0;
        ZData::IDataInfo* info = nullptr;
    };

    void OnNameChanged(ZData::IDataInfo& dataSet, ZData::ZDataSetNameChangedEventArgs& args);

    Finder m_find;
    Renamed m_renamed;
    std::vector<Followed> m_followed;
};
