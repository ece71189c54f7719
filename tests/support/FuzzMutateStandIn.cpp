// libFuzzer's byte mutator, for replaying the seeds of a target that installs
// a custom mutator: the replay never mutates, so it only needs the symbol.
#include <cstddef>
#include <cstdint>

extern "C" size_t LLVMFuzzerMutate(uint8_t*, size_t size, size_t)
{
    return size;
}
