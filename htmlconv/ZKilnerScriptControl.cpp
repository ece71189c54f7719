/*
 * Runs JavaScript for callers that know a script control only by number, object pointer and member
 * name. Create makes a QJSEngine, Object gives its address, and Call takes that address, or the
 * address of its error record, and finds the member by name. Evaluate runs the code on the
 * caller's thread while a watchdog thread interrupts it past the deadline. The two threads share
 * m_running, m_deadline, m_fired and m_quit, which are used under m_mutex; the table of engines is
 * not covered by that lock.
 */
#include "ZKilnerScriptControl.h"

#include <QJSEngine>
#include <QJSValue>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int IntegerResult = 2;
constexpr int TextResult = 3;
constexpr int ObjectResult = 9;
constexpr int BooleanResult = 11;
constexpr int EmptyResult = 0;

// Cuts the value to fit and always ends it with a zero: with size 4, "hello" becomes "hel".
// Without a buffer nothing is written.
void CopyText(const QByteArray& value, char* text, int size)
{
    if (!text || size <= 0)
        return;
    const int n = std::min(int(value.size()), size - 1);
    std::memcpy(text, value.constData(), std::size_t(n));
    text[n] = 0;
}

} // namespace

// The addresses of this struct and of its error member are the handles callers hold, so an engine
// must stay where it is; the table therefore owns it through a pointer.
struct ZKilnerScriptControl::Engine
{
    KilnerWnd wnd = 0;
    QByteArray language;
    std::unique_ptr<QJSEngine> js;
    ErrorRecord error;
};

ZKilnerScriptControl::ZKilnerScriptControl() = default;

ZKilnerScriptControl::~ZKilnerScriptControl()
{
    {
        // The lock is given up before the join, because Watch needs it to wake and see m_quit.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    // There is no thread to join if no script was ever run.
    if (m_watchdog.joinable())
        m_watchdog.join();
}

int ZKilnerScriptControl::Create(KilnerWnd wnd, const char* name)
{
    if (!name || qstricmp(name, "msscript.ocx") != 0)
        return 0;
    auto engine = std::make_unique<Engine>();
    engine->wnd = wnd;
    engine->js = std::make_unique<QJSEngine>();
    const int id = m_nextControl++;
    m_engines.emplace(id, std::move(engine));
    return id;
}

int ZKilnerScriptControl::Property(int control, const char* name, int set, char* value, int size)
{
    const auto it = m_engines.find(control);
    if (it == m_engines.end() || !name || qstricmp(name, "language") != 0)
        return 0;
    if (set) {
        // Stored before it is judged, so a later read gives back even a name that was answered
        // with 0. Evaluate does not look at it.
        it->second->language = value ? QByteArray(value) : QByteArray();
        // The control speaks JavaScript only.
        return qstricmp(it->second->language.constData(), "JScript") == 0 ? 1 : 0;
    }
    CopyText(it->second->language, value, size);
    return 1;
}

void* ZKilnerScriptControl::Object(int control)
{
    const auto it = m_engines.find(control);
    return it == m_engines.end() ? nullptr : it->second.get();
}

// Compares addresses and does not read through the pointer, so one that matches no live engine
// just gives null.
ZKilnerScriptControl::Engine* ZKilnerScriptControl::FindEngine(const void* object) const
{
    for (const auto& entry : m_engines) {
        if (entry.second.get() == object)
            return entry.second.get();
    }
    return nullptr;
}

ZKilnerScriptControl::Engine* ZKilnerScriptControl::FindByError(const void* object) const
{
    for (const auto& entry : m_engines) {
        if (&entry.second->error == object)
            return entry.second.get();
    }
    return nullptr;
}

int ZKilnerScriptControl::Release(void* object)
{
    for (auto it = m_engines.begin(); it != m_engines.end(); ++it) {
        if (it->second.get() == object) {
            // Destroys the error record as well, so a pointer obtained through the Error property
            // ends with its engine.
            m_engines.erase(it);
            return 1;
        }
    }
    return 0;
}

void ZKilnerScriptControl::ReleaseWindow(KilnerWnd wnd)
{
    for (auto it = m_engines.begin(); it != m_engines.end();) {
        if (it->second->wnd == wnd)
            it = m_engines.erase(it);
        else
            ++it;
    }
}

// Kind 0 is a method call and kind 2 a property read; the return is 1 when the call was answered.
// To read an error, a caller gets Error from the engine with kind 2, then passes the address left
// in integer as object and asks for description, line or text.
int ZKilnerScriptControl::Call(void* object, const char* name, int kind, const char* argument,
                               int* resultType, std::intptr_t* integer, char* text, int size)
{
    if (!name)
        return 0;
    if (Engine* engine = FindEngine(object)) {
        if (kind == 2 && qstricmp(name, "Error") == 0) {
            if (resultType)
                *resultType = ObjectResult;
            if (integer)
                *integer = reinterpret_cast<std::intptr_t>(&engine->error);
            return 1;
        }
        if (kind != 0 || !argument)
            return 0;
        if (qstricmp(name, "addcode") == 0) {
            // Added code that throws is still a call made: the Error object tells.
            Evaluate(*engine, argument, nullptr, nullptr, nullptr, 0);
            return 1;
        }
        if (qstricmp(name, "eval") == 0)
            return Evaluate(*engine, argument, resultType, integer, text, size) ? 1 : 0;
        return 0;
    }
    if (Engine* engine = FindByError(object)) {
        if (kind != 2)
            return 0;
        const ErrorRecord& error = engine->error;
        // Fills all three outputs, so a number leaves an empty text and a text leaves the integer
        // 0.
        const auto answer = [&](int type, std::intptr_t value, const QByteArray& words) {
            if (resultType)
                *resultType = type;
            if (integer)
                *integer = value;
            CopyText(words, text, size);
            return 1;
        };
        if (qstricmp(name, "description") == 0)
            return answer(TextResult, 0, error.description);
        if (qstricmp(name, "line") == 0)
            return answer(IntegerResult, error.line, QByteArray());
        if (qstricmp(name, "column") == 0)
            return answer(IntegerResult, 0, QByteArray());
        if (qstricmp(name, "text") == 0)
            return answer(TextResult, 0, error.text);
        return 0;
    }
    return 0;
}

bool ZKilnerScriptControl::Evaluate(Engine& engine, const QByteArray& code, int* resultType,
                                    std::intptr_t* integer, char* text, int size)
{
    // Each run starts with a clean record, assigned in place so that the address a caller holds
    // stays good.
    engine.error = ErrorRecord{};
    {
        // The watchdog looks at the running call a few times per time-out;
        // arming it wakes nothing, so short calls cost no thread switch.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_watchdog.joinable())
            m_watchdog = std::thread([this] { Watch(); });
        m_running = engine.js.get();
        m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_timeoutMs);
        m_fired = false;
    }
    // Runs without the lock; otherwise the watchdog could not get in to interrupt it.
    const QJSValue result = engine.js->evaluate(QString::fromLatin1(code));
    bool fired = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // From here on Watch cannot reach the engine, so no late interrupt can follow the reset
        // below.
        m_running = nullptr;
        fired = m_fired;
    }
    // The flag stays set in the engine until cleared and would stop the next script too.
    engine.js->setInterrupted(false);

    // A run counts as timed out once the watchdog has fired, even if the script finished at that
    // same moment.
    if (fired || result.isError()) {
        engine.error.description = fired ? QByteArray("Script interrupted: it ran longer than ") +
                                               QByteArray::number(m_timeoutMs) + " ms"
                                         : result.toString().toLatin1();
        if (engine.error.description.isEmpty())
            engine.error.description = "Script error";
        engine.error.line = fired ? 0 : result.property(QStringLiteral("lineNumber")).toInt();
        const QList<QByteArray> lines = code.split('\n');
        if (engine.error.line >= 1 && engine.error.line <= lines.size())
            engine.error.text = lines[engine.error.line - 1].trimmed();
        if (resultType)
            *resultType = EmptyResult;
        return false;
    }
    if (resultType) {
        if (result.isBool()) {
            *resultType = BooleanResult;
            if (integer)
                *integer = result.toBool() ? 1 : 0;
        } else if (result.isNumber()) {
            *resultType = IntegerResult;
            const double number = result.toNumber();
            if (integer)
                *integer =
                    std::isfinite(number) && std::fabs(number) < 2147483647.0 ? std::intptr_t(number) : 0;
        } else if (result.isString()) {
            *resultType = TextResult;
            CopyText(result.toString().toLatin1(), text, size);
        } else if (result.isObject()) {
            *resultType = ObjectResult;
        } else {
            *resultType = EmptyResult;
        }
    }
    return true;
}

void ZKilnerScriptControl::Watch()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_quit) {
        if (m_running && std::chrono::steady_clock::now() >= m_deadline) {
            m_running->setInterrupted(true);
            m_fired = true;
            // Cleared so that one run is interrupted once.
            m_running = nullptr;
        }
        // With a time-out of 1000 ms it looks every 100 ms, so a script may overrun by about a
        // tenth. The minimum of 1 keeps a very short time-out from turning this into a busy loop.
        const auto period = std::chrono::milliseconds(std::max(1, m_timeoutMs / 10));
        // The wait releases the mutex, which lets Evaluate arm or disarm the watchdog in between.
        m_wake.wait_for(lock, period);
    }
}
