#pragma once

#include <functional>
#include <memory>

class IBTScanner;

// The process-wide classic-Bluetooth scanner: made on first use by the
// installed creator (the program's is the BlueZ scanner), ended at shutdown.
// GetBTScanner and DestroyBTScanner may be called from any thread.
class BTScannerAccess
{
public:
    using Creator = std::function<std::unique_ptr<IBTScanner>()>;

    BTScannerAccess() = delete;

    // Replaces the creator; a scanner already made stays until destroyed.
    // An empty creator restores the default one.
    static void SetCreator(Creator creator);
};

// The scanner, made on first use; null when it cannot be made.
IBTScanner* GetBTScanner();
// Stops the scanner's inquiry, waits for it and deletes the scanner.
void DestroyBTScanner();
