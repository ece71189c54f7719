/*
 * Waits by taking the shared lock for writing and releasing it at once.
 */
#include "DataStore/Selections/ZSelectionReadGate.h"

#include <QWriteLocker>

void ZSelectionReadGate::WaitForReaders()
{
    QWriteLocker quiet(&Lock());
}

QReadWriteLock& ZSelectionReadGate::Lock()
{
    static QReadWriteLock gate;
    return gate;
}
