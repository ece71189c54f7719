#pragma once

// Marks where an object passes from one thread to another through a channel
// that ThreadSanitizer cannot see, such as Qt's posted-event queue (Qt is not
// built with the sanitizer): everything the sending thread did to the object
// before HandOverToThread happens before what the receiving thread does after
// TakeOverFromThread. Compiles to nothing outside a ThreadSanitizer build.

#if defined(__SANITIZE_THREAD__)
#define KINETRA_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KINETRA_THREAD_SANITIZER 1
#endif
#endif

#ifdef KINETRA_THREAD_SANITIZER
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

// On the sending thread, once the object is ready and before it is passed on.
inline void HandOverToThread(const void* object)
{
#ifdef KINETRA_THREAD_SANITIZER
    __tsan_release(const_cast<void*>(object));
#else
    (void)object;
#endif
}

// On the receiving thread, before the object is first touched.
inline void TakeOverFromThread(const void* object)
{
#ifdef KINETRA_THREAD_SANITIZER
    __tsan_acquire(const_cast<void*>(object));
#else
    (void)object;
#endif
}
