#pragma once

#include "IKilnerEditor.h"

#include <new>
#include <stdexcept>

// What keeps exceptions inside the library: every export runs its body
// through Run, so that a failure to get memory (or anything else thrown) is
// reported on the window's context like every other failure and answered
// as the export's failure, instead of reaching a host that cannot catch it.
class TeskExportGuard
{
public:
    template <typename Result, typename Body>
    static Result Run(KilnerWnd wnd, Result failed, Body&& body) noexcept
    {
        try {
            return body();
        } catch (const std::bad_alloc&) {
            Report(wnd, true);
        } catch (const std::length_error&) {
            Report(wnd, true);
        } catch (...) {
            Report(wnd, false);
        }
        return failed;
    }

private:
    // Reports on the window's context (code 1), or without one.
    static void Report(KilnerWnd wnd, bool outOfMemory) noexcept;
};
