#pragma once

class IPowerRequests;

// Keeping the computer awake while data are recorded. GUI thread.

// Modes: 0 ends an earlier request, 1 keeps the system awake, 2 the system
// and the display; any other value is read as a set of request bits
// (0x80000000 held until changed, 0x1 system, 0x2 display, 0x40 away mode
// counted as system); without the held bit it only counts as activity once.
void SetPowerRequest(int mode);

// Replaces the service behind SetPowerRequest (tests install a fake);
// nullptr restores the desktop's own. Returns the previous installed service
// (nullptr when the desktop's was in use).
IPowerRequests* SetPowerRequestService(IPowerRequests* service);
