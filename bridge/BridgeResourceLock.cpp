/*
 * Hands out one process-wide read-write lock, built on first use.
 */
#include "BridgeResourceLock.h"

QReadWriteLock& BridgeResourceLock::Get()
{
    static QReadWriteLock lock;
    return lock;
}
