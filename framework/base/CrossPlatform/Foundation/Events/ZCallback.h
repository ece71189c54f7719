#pragma once

#include "Foundation/Events/ICallback.h"

#include <QMutex>

#include <memory>

// The owning holder through which callbacks are handed around. Invoking,
// replacing and destroying take the holder's mutex, so replacing or
// destroying it from another thread waits for a running call to end.
class ZCallback
{
public:
    ZCallback() = default;
    // Takes ownership of the callback (null is allowed).
    explicit ZCallback(ICallback* callback);
    // A new holder with its own mutex and a clone of the callback.
    ZCallback(const ZCallback& other);
    ZCallback& operator=(const ZCallback& other);
    ~ZCallback();

    void Replace(ICallback* callback);
    void Invoke();
    bool HasCallback() const;
    // A clone of the held callback, owned by the caller; null when empty.
    ICallback* CloneCallback() const;

private:
    mutable QMutex m_mutex;
    std::unique_ptr<ICallback> m_callback;
};
