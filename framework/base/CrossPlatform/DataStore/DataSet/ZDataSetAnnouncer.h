#pragma once

#include "DataStore/DataSet/ZDataSetEditor.h"
#include "DataStore/Values/ZDataCodes.h"

#include <cstdint>
#include <memory>

class ZDataSet;
class ZDataSetOwnerLink;

// Announces the changes of a data set's samples: on the data set's own
// DataSetChanged first and then, unless a subscriber deleted the data set
// meanwhile, on its IDataRead::DataChanged. An edit's outcome is published
// as such an announcement, or, when a store failed to grow, reported to the
// owner's recording side instead. Nothing is announced while nobody listens.
// Called on the thread that changed the samples, after the data set's lock
// is released.
class ZDataSetAnnouncer
{
public:
    ZDataSetAnnouncer(ZDataSet& sender, ZDataSetOwnerLink& owner);
    ZDataSetAnnouncer(const ZDataSetAnnouncer&) = delete;
    ZDataSetAnnouncer& operator=(const ZDataSetAnnouncer&) = delete;

    // Whether either change event has a subscriber.
    bool HasListeners() const;
    void Announce(uint32_t first, uint32_t last, ZData::DataChangeType kind, bool sampled = false,
                  bool dependentOnly = false, bool replay = false, bool ownerFlag = false,
                  bool reset = false);
    // A failed change is reported to the owner when asked (a store that
    // could not grow) and answered with its error; a change of some kind is
    // announced, with the owner's state when the change asks for it.
    ZData::DataError Publish(const ZDataSetEditor::Change& change, bool reportFailure);
    // The data set is being destroyed: an announcement under way stops
    // before its second event.
    void SenderDestroyed() { *m_alive = false; }

private:
    ZDataSet& m_sender;
    ZDataSetOwnerLink& m_owner;
    // Cleared when the sender goes: a subscriber may delete the data set (its
    // column purged) while a change is being announced.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
