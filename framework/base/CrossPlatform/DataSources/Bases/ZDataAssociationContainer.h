#pragma once

class ZDataAssociation;
class ZDataSet;

namespace ZData {
class IDataMeasurement;
class IDataSource;
class ZDataChangedEventArgs;
class ZDataSetAddedEventArgs;
class ZDataSetDeletedEventArgs;
class ZDataSetUndeletedEventArgs;
class ZDataSetsTrackRunsChangedEventArgs;
class ZDataSourceDeletedEventArgs;
class ZDataSourceUndeletedEventArgs;
class ZUnitChangedEventArgs;
} // namespace ZData

// The owner of data associations (a measurement that computes its data sets
// from another source's): each association hands it the events of the
// followed source and data sets, the association first. The owner may delete
// the association inside any of these calls. An owner handles the calls it
// needs; the others do nothing. GUI thread.
class ZDataAssociationContainer
{
public:
    virtual ~ZDataAssociationContainer() = default;

    virtual void OnSourceBaseUnitChanged(ZDataAssociation& association, ZData::IDataSource& source,
                                         ZData::ZUnitChangedEventArgs& args)
    {
    }
    virtual void OnSourceUnitChanged(ZDataAssociation& association, ZData::IDataSource& source,
                                     ZData::ZUnitChangedEventArgs& args)
    {
    }
    virtual void OnAssociatedDataSetAdded(ZDataAssociation& association, ZData::IDataMeasurement& source,
                                          ZData::ZDataSetAddedEventArgs& args)
    {
    }
    // For every data set of the source, followed or not.
    virtual void OnAssociatedDataSetDeleted(ZDataAssociation& association, ZData::IDataMeasurement& source,
                                            ZData::ZDataSetDeletedEventArgs& args)
    {
    }
    virtual void OnAssociatedDataSetUndeleted(ZDataAssociation& association, ZData::IDataMeasurement& source,
                                              ZData::ZDataSetUndeletedEventArgs& args)
    {
    }
    // A new data set of the followed run number took the place of the one followed.
    virtual void OnAssociatedDataSetReplaced(ZDataAssociation& association, ZData::IDataMeasurement& source,
                                             ZData::ZDataSetAddedEventArgs& args)
    {
    }
    virtual void OnSourceDataSetsTrackRunsChanged(ZDataAssociation& association,
                                                  ZData::IDataMeasurement& source,
                                                  ZData::ZDataSetsTrackRunsChangedEventArgs& args)
    {
    }
    virtual void OnSourceDeleted(ZDataAssociation& association, ZData::IDataSource& source,
                                 ZData::ZDataSourceDeletedEventArgs& args)
    {
    }
    virtual void OnSourceUndeleted(ZDataAssociation& association, ZData::IDataSource& source,
                                   ZData::ZDataSourceUndeletedEventArgs& args)
    {
    }
    virtual void OnAssociatedDataChanged(ZDataAssociation& association, ZDataSet& dataSet,
                                         ZData::ZDataChangedEventArgs& args)
    {
    }
    virtual void OnAssociatedDataSetRefreshed(ZDataAssociation& association, ZDataSet& dataSet,
                                              ZData::ZDataChangedEventArgs& args)
    {
    }
    virtual void OnAssociatedCollectionStarted(ZDataAssociation& association, ZDataSet& dataSet) {}
    virtual void OnAssociatedCollectionEnded(ZDataAssociation& association, ZDataSet& dataSet) {}
};
