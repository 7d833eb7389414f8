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
#include "app/ThreadSanitizer.h"

#include <QMetaObject>
#include <QObject>

inline void queueCrossThreadCall(QObject *receiver, const char *method)
{
    ThreadSanitizer::ignoreBegin();
    QMetaObject::invokeMethod(receiver, method, Qt::QueuedConnection);
    ThreadSanitizer::ignoreEnd();
}
