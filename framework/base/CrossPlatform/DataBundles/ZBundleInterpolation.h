#pragma once

#include "DataStore/Values/ZDataValue.h"

#include <cstdint>
#include <memory>

class ZDataBundle;
class ZDataInput;
class ZInterpolationController;

namespace ZData {
class ZInterpolatedValuesResultArgs;
} // namespace ZData

// The interpolation requests of a bundle: a controller made on first use
// reads the bundle's inputs on its workers and hands its result back as the
// bundle's InterpolatedValuesReady event; once idle it goes, to be made again
// by the next request. All on the GUI thread but the controller's reads.
class ZBundleInterpolation
{
public:
    // Serves the bundle it is made for; the bundle owns it.
    explicit ZBundleInterpolation(ZDataBundle& bundle);
    // Out of line: the controller is only declared here.
    ~ZBundleInterpolation();
    ZBundleInterpolation(const ZBundleInterpolation&) = delete;
    ZBundleInterpolation& operator=(const ZBundleInterpolation&) = delete;

    // Makes the controller on first use; the result comes back as the
    // InterpolatedValuesReady event.
    void RequestInterpolation(uint32_t type, int yInput, int xInput, const ZDataValue& x);
    void CancelInterpolation();
    // Cancels a request naming the input and waits until no scan reads it.
    void CancelInterpolationOfInput(ZDataInput* input);
    // Whether the input reads an ordered column (a time or index column of a
    // data set, read without aligned caches).
    bool IsInputMonotonic(int input) const;
    void OnInterpolated(ZInterpolationController& sender, ZData::ZInterpolatedValuesResultArgs& args);
    void OnInterpolationIdle(ZInterpolationController& sender);

private:
    friend class ZDataBundle;

    ZDataBundle& m_bundle;
    std::unique_ptr<ZInterpolationController> m_controller;
};
