#pragma once

#include "Zip/CZipProgressCallback.h"

// Tells a progress callback that its operation ended when it leaves scope,
// whichever way the operation leaves. Nothing without a callback.
class CZipCallbackEndGuard
{
public:
    explicit CZipCallbackEndGuard(CZipProgressCallback* callback) : m_callback(callback) {}
    ~CZipCallbackEndGuard()
    {
        if (m_callback)
            m_callback->CallbackEnd();
    }
    CZipCallbackEndGuard(const CZipCallbackEndGuard&) = delete;
    CZipCallbackEndGuard& operator=(const CZipCallbackEndGuard&) = delete;

private:
    CZipProgressCallback* m_callback;
};
