#pragma once

// Blocks the calling thread for the given time (nothing for 0 or less).
void SleepMilliseconds(int milliseconds);
