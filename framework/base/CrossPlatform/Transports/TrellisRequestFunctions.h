#pragma once

#include <functional>

// One vendor request of a Trellis-line device as its owner sends it, directly
// on the control pipe or through the device's tunnel. The request helpers
// (extended requests, device files, JTAG, the handheld logger's records)
// encode their requests over these and decode the answers; the owner keeps
// the transport and its locks.
using TrellisRequestIn =
    std::function<bool(int request, int value, int index, void* buffer, int length, int* transferred)>;
using TrellisRequestOut =
    std::function<bool(int request, int value, int index, const void* data, int length)>;
