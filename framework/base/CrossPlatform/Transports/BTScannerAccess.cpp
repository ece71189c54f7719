/*
 * Keeps one scanner and its creator behind one mutex. GetBTScanner creates under that mutex, so
 * racing first callers share one instance; DestroyBTScanner moves the scanner out and stops it
 * unlocked, so its wait holds up no other caller.
 */
#include "Transports/BTScannerAccess.h"

#include "Transports/BlueZScanner.h"
#include "Transports/IBTScanner.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

struct ScannerState
{
    QMutex mutex;
    BTScannerAccess::Creator creator;
    std::unique_ptr<IBTScanner> scanner;
};

ScannerState& Scanner()
{
    static ScannerState state;
    return state;
}

std::unique_ptr<IBTScanner> MakeDefaultScanner()
{
    return std::make_unique<BlueZScanner>();
}

} // namespace

void BTScannerAccess::SetCreator(Creator creator)
{
    QMutexLocker lock(&Scanner().mutex);
    Scanner().creator = std::move(creator);
}

IBTScanner* GetBTScanner()
{
    ScannerState& state = Scanner();
    QMutexLocker lock(&state.mutex);
    // The creator runs with the mutex held and must not call GetBTScanner itself. If it gives
    // null, the next call tries again.
    if (!state.scanner)
        state.scanner = state.creator ? state.creator() : MakeDefaultScanner();
    // Ownership stays here; the pointer is invalid after DestroyBTScanner.
    return state.scanner.get();
}

void DestroyBTScanner()
{
    std::unique_ptr<IBTScanner> scanner;
    {
        QMutexLocker lock(&Scanner().mutex);
        scanner = std::move(Scanner().scanner);
    }
    if (scanner)
        scanner->StopScan();
    // Its destructor waits for the inquiry to end.
    scanner.reset();
}
