#pragma once

#include "Plot/ZDataSelectorGraphicsItem.h"

// A measurement label's binding to a bundle input and the data events it
// follows to keep its text current. GUI thread only.
class ZDataSelectorGraphicsItemEvents
{
public:
    explicit ZDataSelectorGraphicsItemEvents(ZDataSelectorGraphicsItem& owner);
    ZDataSelectorGraphicsItemEvents(const ZDataSelectorGraphicsItemEvents&) = delete;
    ZDataSelectorGraphicsItemEvents& operator=(const ZDataSelectorGraphicsItemEvents&) = delete;

    // Binds the label to a bundle input (a null bundle unbinds it): leaves
    // every event of the previous binding, follows the new one and composes
    // the text.
    void SetDataChannel(int channel, ZData::IDataBundle* bundle);
    void SetSourceSubscriptions(ZData::IDataSource* source, bool subscribe);
    void SetDataSetSubscriptions(ZData::IDataInfo* dataSet, bool subscribe);
    void SubscribeEvents();
    void UnsubscribeEvents();
    void OnDataBundleDeleted();
    void OnInputDataSetChanged(ZData::ZInputDataSetChangedEventArgs& args);
    void OnInputDataSourceChanged(ZData::ZInputDataSourceChangedEventArgs& args);
    void OnInputDataSourceReplaced(ZData::IDataBundle& sender,
                                   ZData::ZInputDataSourceReplacedEventArgs& args);
    void OnRepositoryDataSourceReplaced(ZData::ZDataSourceReplacedEventArgs& args);
    void OnSourceNameChanged(ZData::IDataSource& sender, ZData::ZNameChangedEventArgs& args);
    void OnSourceDisplayChanged(ZData::IDataSource& sender);
    void OnInputUnitChanged(ZData::ZInputUnitChangedEventArgs& args);
    void OnSourceUnitChanged(ZData::IDataSource& sender, ZData::ZUnitChangedEventArgs& args);
    void OnDataSetNameChanged(ZData::ZDataSetNameChangedEventArgs& args);
    void OnDataSetSymbolChanged();

private:
    ZDataSelectorGraphicsItem& m_label;
};
