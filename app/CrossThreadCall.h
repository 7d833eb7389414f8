#pragma once
// A call of a method, by name, through the event loop of the receiver's
// thread, made from another thread. Qt queues it in that thread's queue of
// events under a lock of its own, which ThreadSanitizer cannot see (Qt is
// not built with it), and moves that queue about in memory from both
// threads: under the sanitizer every such call could look like a race with
// the receiving thread. In a build with it, what Qt reads and writes while
// it queues the call is not watched; the calling thread is watched again
// as soon as the call is queued. What the program itself hands to the other
// thread goes through its own locks, or a join, which the sanitizer sees.
#include <QMetaObject>
#include <QObject>

#if defined(__SANITIZE_THREAD__)
#define TALLOMINT_CROSS_THREAD_CALL_UNWATCHED 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TALLOMINT_CROSS_THREAD_CALL_UNWATCHED 1
#endif
#endif

#ifdef TALLOMINT_CROSS_THREAD_CALL_UNWATCHED
extern "C" {
// ThreadSanitizer's dynamic annotations: the calling thread's reads and
// writes are not watched from Begin to End.
void AnnotateIgnoreReadsBegin(const char *file, int line);
void AnnotateIgnoreReadsEnd(const char *file, int line);
void AnnotateIgnoreWritesBegin(const char *file, int line);
void AnnotateIgnoreWritesEnd(const char *file, int line);
}
#endif

inline void queueCrossThreadCall(QObject *receiver, const char *method)
{
#ifdef TALLOMINT_CROSS_THREAD_CALL_UNWATCHED
    AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
    AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
#endif
    QMetaObject::invokeMethod(receiver, method, Qt::QueuedConnection);
#ifdef TALLOMINT_CROSS_THREAD_CALL_UNWATCHED
    AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
    AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
#endif
}
