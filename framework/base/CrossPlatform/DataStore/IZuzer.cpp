/*
 * Registers the most recently constructed manager in an atomic pointer for GetCurrent.
 */
#include "DataStore/IZuzer.h"

#include <atomic>

namespace {

std::atomic<Zuzer::IZuzer*> g_current{nullptr};

} // namespace

namespace Zuzer {

IZuzer::IZuzer()
{
    g_current.store(this);
}

IZuzer::~IZuzer()
{
    IZuzer* self = this;
    // A newer manager's registration stays in place.
    g_current.compare_exchange_strong(self, nullptr);
}

IZuzer* IZuzer::GetCurrent()
{
    return g_current.load();
}

} // namespace Zuzer
