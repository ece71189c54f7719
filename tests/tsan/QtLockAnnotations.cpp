// Tells ThreadSanitizer about Qt 5's locks, waits and thread ends.
//
// Debian's Qt is not built with ThreadSanitizer, and the slow paths of its
// locks (QMutex, QReadWriteLock, QWaitCondition, QThread::wait) run out of line
// inside it on futexes, so the sanitizer never sees them order memory and
// reports races on every variable they protect. This library is preloaded
// (LD_PRELOAD) into the test programs of a ThreadSanitizer build: it defines
// those Qt functions itself, forwards each call to Qt's own through
// dlsym(RTLD_NEXT), and states the ordering around it:
//   - a lock acquires from the lock's address; an unlock releases to it;
//   - a read-write lock keeps readers and writers apart: a write unlock
//     releases to the lock, a read unlock to the lock's address + 1; a read
//     lock acquires from the lock, a write lock from both, so readers are
//     ordered after writers and writers after everyone, but readers not after
//     one another;
//   - QWaitCondition::wait releases the lock it gives up, and acquires it and
//     the condition when it returns; a wake releases to the condition;
//   - QThread::start connects the thread's "finished" (emitted on the thread
//     after its work) to a release to the QThread; a wait that saw the thread
//     end, and isFinished() answering true, acquire from it: a join.
//   - QCoreApplication::postEvent releases to the event, and a functor
//     posted with QMetaObject::invokeMethod releases to its receiver, once
//     the functor is built; QObject::event acquires from both. That covers
//     every object of ours whose event() is QObject's or calls it (our
//     tables of virtual functions bind to this definition); Qt's own classes
//     and plain QObjects bind inside Qt and are not covered, and signals
//     queued inside Qt neither: there the code marks the hand-over itself
//     (Foundation/Threads/ThreadHandOver.h).
// Built and used by scripts/tsan.sh only.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QReadWriteLock>
#include <QThread>
#include <QVariant>
#include <QWaitCondition>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

extern "C" {
void __tsan_acquire(void* address) __attribute__((weak));
void __tsan_release(void* address) __attribute__((weak));
}

namespace {

void Acquire(const void* address)
{
    if (__tsan_acquire)
        __tsan_acquire(const_cast<void*>(address));
}

void Release(const void* address)
{
    if (__tsan_release)
        __tsan_release(const_cast<void*>(address));
}

template <typename Function> Function Real(const char* name)
{
    void* found = dlsym(RTLD_NEXT, name);
    if (!found) {
        std::fprintf(stderr, "QtLockAnnotations: no %s after this library\n", name);
        std::abort();
    }
    return reinterpret_cast<Function>(found);
}

// Readers release to the lock's second byte, writers to its first.
const void* ReadersOf(const QReadWriteLock* lock)
{
    return reinterpret_cast<const char*>(lock) + 1;
}

// The read-write locks this thread holds and how, innermost last.
enum class Mode
{
    Read,
    Write
};
thread_local std::vector<std::pair<const QReadWriteLock*, Mode>> t_held;

void Locked(const QReadWriteLock* lock, Mode mode)
{
    Acquire(lock);
    if (mode == Mode::Write)
        Acquire(ReadersOf(lock));
    t_held.emplace_back(lock, mode);
}

// The mode of the innermost hold of the lock; Write when none is known.
Mode HeldMode(const QReadWriteLock* lock)
{
    for (auto it = t_held.rbegin(); it != t_held.rend(); ++it) {
        if (it->first == lock)
            return it->second;
    }
    return Mode::Write;
}

void Unlocking(const QReadWriteLock* lock)
{
    const Mode mode = HeldMode(lock);
    Release(mode == Mode::Read ? ReadersOf(lock) : lock);
    for (auto it = t_held.rbegin(); it != t_held.rend(); ++it) {
        if (it->first == lock) {
            t_held.erase(std::next(it).base());
            break;
        }
    }
}

const char kJoinProperty[] = "_kinetra_tsan_join";

} // namespace

// ---- QBasicMutex / QMutex --------------------------------------------------

void QBasicMutex::lockInternal() QT_MUTEX_LOCK_NOEXCEPT
{
    static auto real = Real<void (*)(QBasicMutex*)>("_ZN11QBasicMutex12lockInternalEv");
    real(this);
    Acquire(this);
}

bool QBasicMutex::lockInternal(int timeout) QT_MUTEX_LOCK_NOEXCEPT
{
    static auto real = Real<bool (*)(QBasicMutex*, int)>("_ZN11QBasicMutex12lockInternalEi");
    const bool locked = real(this, timeout);
    if (locked)
        Acquire(this);
    return locked;
}

void QBasicMutex::unlockInternal() noexcept
{
    static auto real = Real<void (*)(QBasicMutex*)>("_ZN11QBasicMutex14unlockInternalEv");
    Release(this);
    real(this);
}

void QMutex::lock() QT_MUTEX_LOCK_NOEXCEPT
{
    static auto real = Real<void (*)(QMutex*)>("_ZN6QMutex4lockEv");
    real(this);
    Acquire(this);
}

bool QMutex::tryLock(int timeout) QT_MUTEX_LOCK_NOEXCEPT
{
    static auto real = Real<bool (*)(QMutex*, int)>("_ZN6QMutex7tryLockEi");
    const bool locked = real(this, timeout);
    if (locked)
        Acquire(this);
    return locked;
}

void QMutex::unlock() noexcept
{
    static auto real = Real<void (*)(QMutex*)>("_ZN6QMutex6unlockEv");
    Release(this);
    real(this);
}

// ---- QReadWriteLock --------------------------------------------------------

void QReadWriteLock::lockForRead()
{
    static auto real = Real<void (*)(QReadWriteLock*)>("_ZN14QReadWriteLock11lockForReadEv");
    real(this);
    Locked(this, Mode::Read);
}

bool QReadWriteLock::tryLockForRead()
{
    static auto real = Real<bool (*)(QReadWriteLock*)>("_ZN14QReadWriteLock14tryLockForReadEv");
    const bool locked = real(this);
    if (locked)
        Locked(this, Mode::Read);
    return locked;
}

bool QReadWriteLock::tryLockForRead(int timeout)
{
    static auto real = Real<bool (*)(QReadWriteLock*, int)>("_ZN14QReadWriteLock14tryLockForReadEi");
    const bool locked = real(this, timeout);
    if (locked)
        Locked(this, Mode::Read);
    return locked;
}

void QReadWriteLock::lockForWrite()
{
    static auto real = Real<void (*)(QReadWriteLock*)>("_ZN14QReadWriteLock12lockForWriteEv");
    real(this);
    Locked(this, Mode::Write);
}

bool QReadWriteLock::tryLockForWrite()
{
    static auto real = Real<bool (*)(QReadWriteLock*)>("_ZN14QReadWriteLock15tryLockForWriteEv");
    const bool locked = real(this);
    if (locked)
        Locked(this, Mode::Write);
    return locked;
}

bool QReadWriteLock::tryLockForWrite(int timeout)
{
    static auto real = Real<bool (*)(QReadWriteLock*, int)>("_ZN14QReadWriteLock15tryLockForWriteEi");
    const bool locked = real(this, timeout);
    if (locked)
        Locked(this, Mode::Write);
    return locked;
}

void QReadWriteLock::unlock()
{
    static auto real = Real<void (*)(QReadWriteLock*)>("_ZN14QReadWriteLock6unlockEv");
    Unlocking(this);
    real(this);
}

// ---- QWaitCondition --------------------------------------------------------

bool QWaitCondition::wait(QMutex* lockedMutex, QDeadlineTimer deadline)
{
    static auto real = Real<bool (*)(QWaitCondition*, QMutex*, QDeadlineTimer)>(
        "_ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer");
    Release(lockedMutex);
    const bool woken = real(this, lockedMutex, deadline);
    Acquire(lockedMutex);
    Acquire(this);
    return woken;
}

bool QWaitCondition::wait(QMutex* lockedMutex, unsigned long time)
{
    static auto real =
        Real<bool (*)(QWaitCondition*, QMutex*, unsigned long)>("_ZN14QWaitCondition4waitEP6QMutexm");
    Release(lockedMutex);
    const bool woken = real(this, lockedMutex, time);
    Acquire(lockedMutex);
    Acquire(this);
    return woken;
}

bool QWaitCondition::wait(QReadWriteLock* lockedReadWriteLock, QDeadlineTimer deadline)
{
    static auto real = Real<bool (*)(QWaitCondition*, QReadWriteLock*, QDeadlineTimer)>(
        "_ZN14QWaitCondition4waitEP14QReadWriteLock14QDeadlineTimer");
    const Mode mode = HeldMode(lockedReadWriteLock);
    Release(mode == Mode::Read ? ReadersOf(lockedReadWriteLock) : lockedReadWriteLock);
    const bool woken = real(this, lockedReadWriteLock, deadline);
    Acquire(lockedReadWriteLock);
    if (mode == Mode::Write)
        Acquire(ReadersOf(lockedReadWriteLock));
    Acquire(this);
    return woken;
}

bool QWaitCondition::wait(QReadWriteLock* lockedReadWriteLock, unsigned long time)
{
    static auto real = Real<bool (*)(QWaitCondition*, QReadWriteLock*, unsigned long)>(
        "_ZN14QWaitCondition4waitEP14QReadWriteLockm");
    const Mode mode = HeldMode(lockedReadWriteLock);
    Release(mode == Mode::Read ? ReadersOf(lockedReadWriteLock) : lockedReadWriteLock);
    const bool woken = real(this, lockedReadWriteLock, time);
    Acquire(lockedReadWriteLock);
    if (mode == Mode::Write)
        Acquire(ReadersOf(lockedReadWriteLock));
    Acquire(this);
    return woken;
}

void QWaitCondition::wakeOne()
{
    static auto real = Real<void (*)(QWaitCondition*)>("_ZN14QWaitCondition7wakeOneEv");
    Release(this);
    real(this);
}

void QWaitCondition::wakeAll()
{
    static auto real = Real<void (*)(QWaitCondition*)>("_ZN14QWaitCondition7wakeAllEv");
    Release(this);
    real(this);
}

// ---- QThread ---------------------------------------------------------------

void QThread::start(Priority priority)
{
    static auto real = Real<void (*)(QThread*, Priority)>("_ZN7QThread5startENS_8PriorityE");
    if (!property(kJoinProperty).toBool()) {
        setProperty(kJoinProperty, true);
        QThread* thread = this;
        // Emitted on the thread itself once its work is done, before a waiter
        // can see it end.
        QObject::connect(
            this, &QThread::finished, this, [thread] { Release(thread); }, Qt::DirectConnection);
    }
    real(this, priority);
}

bool QThread::wait(QDeadlineTimer deadline)
{
    static auto real = Real<bool (*)(QThread*, QDeadlineTimer)>("_ZN7QThread4waitE14QDeadlineTimer");
    const bool ended = real(this, deadline);
    if (ended)
        Acquire(this);
    return ended;
}

bool QThread::wait(unsigned long time)
{
    static auto real = Real<bool (*)(QThread*, unsigned long)>("_ZN7QThread4waitEm");
    const bool ended = real(this, time);
    if (ended)
        Acquire(this);
    return ended;
}

bool QThread::isFinished() const
{
    static auto real = Real<bool (*)(const QThread*)>("_ZNK7QThread10isFinishedEv");
    const bool finished = real(this);
    if (finished)
        Acquire(this);
    return finished;
}

// ---- posted events ---------------------------------------------------------

void QCoreApplication::postEvent(QObject* receiver, QEvent* event, int priority)
{
    static auto real =
        Real<void (*)(QObject*, QEvent*, int)>("_ZN16QCoreApplication9postEventEP7QObjectP6QEventi");
    Release(event);
    real(receiver, event, priority);
}

bool QMetaObject::invokeMethodImpl(QObject* object, QtPrivate::QSlotObjectBase* slot, Qt::ConnectionType type,
                                   void* ret)
{
    static auto real = Real<bool (*)(QObject*, QtPrivate::QSlotObjectBase*, Qt::ConnectionType, void*)>(
        "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv");
    Release(object);
    return real(object, slot, type, ret);
}

bool QObject::event(QEvent* event)
{
    static auto real = Real<bool (*)(QObject*, QEvent*)>("_ZN7QObject5eventEP6QEvent");
    Acquire(event);
    Acquire(this);
    return real(this, event);
}
