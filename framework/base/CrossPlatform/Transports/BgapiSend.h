#pragma once

#include "Transports/BgapiMessages.h"

#include <functional>

// Where BGAPI commands go: the dongle scanner installs its output while it
// exists. The hook gets the fixed part (header and fixed parameters) and the
// array's bytes, and runs on the sending thread.
using BgapiOutputHook =
    std::function<void(int fixedLength, const quint8* fixed, int arrayLength, const quint8* array)>;

// Replaces the hook (empty: none). Safe on any thread; a send under way
// finishes with the hook it started with.
void SetBgapiOutputHook(BgapiOutputHook hook);
// Builds the command at that table index and hands it to the hook; false
// without a hook or for a command that cannot be built.
bool BgapiSend(int index, std::initializer_list<BgapiMessages::Arg> args = {});
