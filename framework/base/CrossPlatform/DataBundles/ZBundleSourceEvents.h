#pragma once

class ZDataBundle;
class ZDataInput;

namespace ZData {
class ZDataSetAddedEventArgs;
class ZDataSetDeletedEventArgs;
class ZDataSourceDeletedEventArgs;
class ZUnitChangedEventArgs;
} // namespace ZData

// How a bundle's inputs follow what happens to their columns: a new data set
// of a run (or of a calibration) is followed as the input's tracking mode
// says, a deleted data set or source unbinds the input (leaving a listener
// when the deletion can be undone), and a new unit of the source reaches the
// input's unit converter. GUI thread, inside the data store's raises.
class ZBundleSourceEvents
{
public:
    // Serves the bundle it is made for; the bundle owns it.
    explicit ZBundleSourceEvents(ZDataBundle& bundle);
    ZBundleSourceEvents(const ZBundleSourceEvents&) = delete;
    ZBundleSourceEvents& operator=(const ZBundleSourceEvents&) = delete;

    void OnDataSetAdded(ZDataInput& input, ZData::ZDataSetAddedEventArgs& args);
    void OnDataSetDeleted(ZDataInput& input, ZData::ZDataSetDeletedEventArgs& args);
    void OnDataSourceDeleted(ZDataInput& input, ZData::ZDataSourceDeletedEventArgs& args);
    void OnSourceUnitChanged(ZDataInput& input, ZData::ZUnitChangedEventArgs& args);

private:
    ZDataBundle& m_bundle;
};
