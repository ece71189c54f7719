#pragma once

#include <QReadWriteLock>

// Lets worker threads use a selection set they found through the manager
// while the document's thread removes sets and scopes. A reader holds the gate
// from its look-up until it is done with the set; a set or scope taken out of
// its table is destroyed only after WaitForReaders, so no reader still holds
// it. Readers never nest holds, and WaitForReaders is never called with a hold
// or a selection lock held: a waiting writer blocks new readers.
class ZSelectionReadGate
{
public:
    class Hold
    {
    public:
        Hold() : m_locker(&Lock()) {}
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        QReadLocker m_locker;
    };

    // Returns once every hold taken before the call has ended.
    static void WaitForReaders();

private:
    static QReadWriteLock& Lock();
};
