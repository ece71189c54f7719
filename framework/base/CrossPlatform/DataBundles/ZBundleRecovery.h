#pragma once

#include <memory>
#include <vector>

class ZDataBundle;
class QDomDocument;
class ZDataInput;
class ZRecoverableDataListener;

namespace ZData {
class ZDataSetDeletedEventArgs;
class ZDataSetUndeletedEventArgs;
class ZDataSourceDeletedEventArgs;
class ZDataSourceTypeChangingArgs;
class ZDataSourceUndeletedEventArgs;
class ZUnitChangedEventArgs;
class ZUserEnteredDataTypeChangedEventArgs;
} // namespace ZData

// The bundle's side of recoverable inputs: the listeners its input callbacks
// make when a column goes or changes in a way that can be undone, and what
// the bundle does when a listener reports the undo or the final change. All
// on the GUI thread, inside the data store's event raises.
class ZBundleRecovery
{
public:
    // Serves the bundle it is made for; the bundle owns it.
    explicit ZBundleRecovery(ZDataBundle& bundle);
    // Out of line: the listeners are only declared here.
    ~ZBundleRecovery();
    ZBundleRecovery(const ZBundleRecovery&) = delete;
    ZBundleRecovery& operator=(const ZBundleRecovery&) = delete;

    // The newest listener of the kind for the input; null when none.
    ZRecoverableDataListener* FindRecoverableListener(int kind, int input) const;
    void OnDataSetRestored(ZRecoverableDataListener& listener, ZData::ZDataSetUndeletedEventArgs& args);
    void OnDataSetDeletedFinally(ZRecoverableDataListener& listener, ZData::ZDataSetDeletedEventArgs& args);
    void OnDataSourceRestored(ZRecoverableDataListener& listener, ZData::ZDataSourceUndeletedEventArgs& args);
    void OnDataSourceDeletedFinally(ZRecoverableDataListener& listener,
                                    ZData::ZDataSourceDeletedEventArgs& args);
    // The input comes back to the source it read before the replacement
    // was undone, as it was then, with InputDataSourceTypeChanging.
    void OnTypeChangeUndone(ZRecoverableDataListener& listener, ZData::ZDataSourceTypeChangingArgs& args);
    void OnUnitChangeUndone(ZRecoverableDataListener& listener, ZData::ZUnitChangedEventArgs& args);
    void OnWatchedSourceDeleted(ZRecoverableDataListener& listener);
    // The input's source is replaced by the source of another type that the
    // notice names: the input is kept in a listener as it was, rebound to the
    // new source (with the source and data-set events) and
    // InputDataSourceTypeChanging is raised. An undo notice is left to the
    // listener that waits for it.
    void OnDataSourceTypeChanging(ZDataInput& input, ZData::ZDataSourceTypeChangingArgs& args);
    // The input's unit converter takes the column's new data type, which
    // decides whether typed texts are read back as numbers.
    void OnUserEnteredTypeChanged(ZDataInput& input, ZData::ZUserEnteredDataTypeChangedEventArgs& args);
    std::unique_ptr<QDomDocument> SnapshotInput(ZDataInput& input);
    void AddRecoverableListener(std::unique_ptr<ZRecoverableDataListener> listener);
    // Takes the listener out of the list; it is deleted once no raise is
    // under way (it may be the caller).
    void RetireListener(ZRecoverableDataListener& listener);
    void ResumeNewestListener(int kind, int input);

private:
    friend class ZDataBundle;
    friend class ZBundleInputQueries;

    ZDataBundle& m_bundle;
    std::vector<std::unique_ptr<ZRecoverableDataListener>> m_listeners;
    std::vector<std::unique_ptr<ZRecoverableDataListener>> m_retiredListeners;
};
