#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace Zuzer {

// An interface found logged runs on its device: download them? Both answers
// start false; the second is passed on to every run of the download.
class DownloadLoggedDataQueryArgs : public ZEventArgs
{
public:
    bool mDownloadData = false;
    bool mSecondAnswer = false;
};

} // namespace Zuzer
