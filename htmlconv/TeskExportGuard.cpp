#include "TeskExportGuard.h"

#include "TeskLibrary.h"

void TeskExportGuard::Report(KilnerWnd wnd, bool outOfMemory) noexcept
{
    try {
        TeskLibrary& library = TeskLibrary::Instance();
        TeskContext* context = wnd ? library.GetContext(wnd, false) : nullptr;
        library.ReportError(context, outOfMemory ? "Ran out of Memory!" : "Unexpected failure!", 1);
    } catch (...) {
        // Even the report could not be made: the export still answers its failure.
    }
}
