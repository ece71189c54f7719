#pragma once

class QReadWriteLock;

// What a statistics pass asks of the bundle around its column, once per
// pass, from the statistics worker's thread. Implementations answer from
// state they guard themselves (the bundle takes no lock of its own).
class IStatsPassContext
{
public:
    // How the partner column takes part in a pass.
    enum PartnerRole
    {
        NoPartner = 0,   // statistics without area; the partner is not read
        TimeOrIndex = 1, // the partner's excluded mark excludes; area only with a selection
        Abscissa = 2     // the partner gives the abscissae of the area
    };

    struct Pass
    {
        PartnerRole role = NoPartner;
        // Some selection of the column is active: only selected points count.
        bool selection = false;
        // The area is summed.
        bool area = false;
        // The column's data set is still being filled.
        bool live = false;
    };

    virtual ~IStatsPassContext() = default;
    virtual Pass DescribePass() const = 0;
    // The number of (non-internal) selections of the column; asked on the
    // owner's thread when a result is announced.
    virtual int GetSelectionCount() const { return 0; }
    // Held for reading around every read of the columns: the owner's thread
    // holds it for writing while it changes what the columns read through.
    // Null: nothing changes the columns' readers during a pass.
    virtual QReadWriteLock* GetReadLock() const { return nullptr; }
};
