#pragma once

// The event framework in one include: events, delegates and receivers.
#include "Foundation/ZEvent.h"
#include "Foundation/ZEventArgs.h"
#include "Foundation/ZEventHandlerHost.h"
