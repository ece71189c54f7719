#pragma once

#include "IKilnerEditor.h"

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

class QJSEngine;

// The script controls of the in-memory editor: each a JavaScript engine
// (QJSEngine) with no file, network or host object of its own, driven by
// name like the editor's script control. "addcode" adds program text,
// "eval" evaluates an expression; the "Error" property answers an object
// whose "description", "line", "column" (always 0) and "text" (the line the
// error is on) describe the last call's error, an empty description when
// it had none. A watchdog interrupts a call that runs longer than the
// time-out (2 s unless a test sets another).
class ZKilnerScriptControl
{
public:
    static constexpr int DefaultTimeoutMs = 2000;

    ZKilnerScriptControl();
    ~ZKilnerScriptControl();
    ZKilnerScriptControl(const ZKilnerScriptControl&) = delete;
    ZKilnerScriptControl& operator=(const ZKilnerScriptControl&) = delete;

    void SetTimeout(int milliseconds) { m_timeoutMs = milliseconds; }
    int Timeout() const { return m_timeoutMs; }
    // Controls made and not yet released.
    int ControlCount() const { return int(m_engines.size()); }

    int Create(KilnerWnd wnd, const char* name);
    int Property(int control, const char* name, int set, char* value, int size);
    void* Object(int control);
    int Call(void* object, const char* name, int kind, const char* argument, int* resultType,
             std::intptr_t* integer, char* text, int size);
    int Release(void* object);
    // The window goes: its controls go with it.
    void ReleaseWindow(KilnerWnd wnd);

private:
    struct ErrorRecord
    {
        QByteArray description;
        int line = 0;
        QByteArray text;
    };
    struct Engine;

    Engine* FindEngine(const void* object) const;
    Engine* FindByError(const void* object) const;
    // Runs program text under the watchdog; the error record tells how it went.
    bool Evaluate(Engine& engine, const QByteArray& code, int* resultType, std::intptr_t* integer, char* text,
                  int size);
    void Watch();

    std::map<int, std::unique_ptr<Engine>> m_engines;
    int m_nextControl = 1;
    std::atomic<int> m_timeoutMs{DefaultTimeoutMs};

    // The watchdog: the engine running now and when it must stop; it looks
    // ten times per time-out.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    QJSEngine* m_running = nullptr;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_fired = false;
    bool m_quit = false;
    std::thread m_watchdog;
};
