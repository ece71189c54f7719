#pragma once

// The process-wide calculation manager: made once by CreateCalcManager (a
// second call does nothing), deleted by DestroyCalcManager. The pointer is
// set only once construction has finished, so GetCalcManager answers null
// before and during construction and after destruction. GUI thread.

class ZCalcManager;

void CreateCalcManager();
void DestroyCalcManager();
ZCalcManager* GetCalcManager();
