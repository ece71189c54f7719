// The HTML reader from memory into the in-memory editor, over any bytes: a
// fresh window each time, read whole, then checked for what a read must
// leave (no read in progress, a document the editor can answer for); then
// the document is written back out to memory, which must succeed.
#include "TeskGlobalMemory.h"
#include "TeskLibrary.h"
#include "ZHeadlessPrompt.h"
#include "ZKilnerDocumentModel.h"
#include "tesk.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ZKilnerDocumentModel model;
    static ZHeadlessPrompt prompt;
    TeskLibrary& library = TeskLibrary::Instance();
    library.Attach(&model, nullptr);
    (void)prompt;

    // Frame windows made by the read take the default option bits.
    TeskSetFlags(0, 1, 0x4000);
    const KilnerWnd wnd = model.CreateEditorWindow();
    if (TeskInitialize(wnd, 0) != 1)
        std::abort();
    // Pages may name URLs: nothing is downloaded while fuzzing.
    TeskSetFlags(wnd, 1, 0x4000);
    const int length = int(size);
    const TeskGlobalMemory::Handle block = TeskGlobalMemory::Alloc(length + 1);
    if (!block)
        std::abort();
    if (size > 0)
        std::memcpy(TeskGlobalMemory::Lock(block), data, size);
    TeskGlobalMemory::Unlock(block);

    TeskRead(wnd, 1, nullptr, block, length, "anchor");
    TeskGlobalMemory::Free(block);

    TeskContext* context = library.GetContext(wnd);
    if (!context || context->currentRead != nullptr)
        std::abort();
    for (int line = 0; line < model.LineCount(wnd); ++line) {
        if (model.LineTextOf(wnd, line).contains('\0'))
            std::abort();
    }
    std::uintptr_t written = 0;
    int writtenSize = 0;
    if (TeskWrite(wnd, 1, nullptr, &written, &writtenSize, 0) != 1 || writtenSize <= 0)
        std::abort();
    if (std::memchr(TeskGlobalMemory::Lock(written), 0, size_t(writtenSize)))
        std::abort();
    TeskGlobalMemory::Free(written);
    library.ReleaseContextData(context);
    model.DestroyWindow(wnd);
    model.ClearCalls();
    return 0;
}
