/*
 * Keeps one process-wide output hook behind a mutex and passes each encoded command to it on the
 * caller's thread.
 */
#include "Transports/BgapiSend.h"

#include <QMutex>
#include <QMutexLocker>

#include <memory>

namespace {

struct BgapiHookState
{
    QMutex mutex;
    std::shared_ptr<BgapiOutputHook> hook;
};

BgapiHookState& HookState()
{
    static BgapiHookState state;
    return state;
}

} // namespace

void SetBgapiOutputHook(BgapiOutputHook hook)
{
    QMutexLocker lock(&HookState().mutex);
    HookState().hook = hook ? std::make_shared<BgapiOutputHook>(std::move(hook)) : nullptr;
}

bool BgapiSend(int index, std::initializer_list<BgapiMessages::Arg> args)
{
    std::shared_ptr<BgapiOutputHook> hook;
    {
        QMutexLocker lock(&HookState().mutex);
        // The copied pointer keeps this hook alive if it is replaced meanwhile, and calling it
        // outside the lock lets the hook itself replace the hook without deadlock.
        hook = HookState().hook;
    }
    BgapiMessages::Command command;
    if (!hook || !BgapiMessages::Encode(index, args, command))
        return false;
    (*hook)(command.fixed.size(), reinterpret_cast<const quint8*>(command.fixed.constData()),
            command.array.size(), reinterpret_cast<const quint8*>(command.array.constData()));
    return true;
}
