#pragma once

// A copy of an implicitly shared Qt container that shares nothing with the
// original, for an emulator's getter that answers under its lock. A shared
// copy would be read by the caller after the lock is gone while the
// emulator's own thread appends to the original in place (once the caller's
// copy has let go), and nothing orders the two.
template <class Container> Container DetachedCopy(const Container& shared)
{
    Container copy = shared;
    copy.detach();
    return copy;
}
