#pragma once

#include <QReadWriteLock>

// The bridge's lock over the process-wide resource tables: the server thread
// reloads them when the main program changes the language, while the stack's
// thread reads them to parse advertised names. Readers take it for reading,
// the reload for writing.
class BridgeResourceLock
{
public:
    static QReadWriteLock& Get();
};
