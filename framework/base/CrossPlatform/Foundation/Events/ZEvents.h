#pragma once

// The event framework in one include: events, delegates and receivers.
#include "Foundation/Events/ZEvent.h"
#include "Foundation/Events/ZEventArgs.h"
#include "Foundation/Events/ZEventHandlerHost.h"
