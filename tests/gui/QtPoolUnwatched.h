#pragma once
// Qt's raster painting fills a large area in pieces on the threads of Qt's
// global thread pool, and waits for them on a semaphore of its own. Qt is
// not built with ThreadSanitizer, which sees neither that semaphore nor the
// pool's locks: under it, every such fill looked like a race between Qt's
// threads, the pool's and the painting one. While a QtPoolUnwatched lives in
// a ThreadSanitizer build, the pool has a single thread that never ends, and
// the sanitizer ignores what that thread reads and writes. Only Qt's own
// code runs there (nothing of this program uses the pool); every other
// thread, the GUI thread included, is watched as before. A window test that
// paints and runs under ThreadSanitizer keeps one as a member. In other
// builds it does nothing.
#include "app/ThreadSanitizer.h"

#ifdef TALLOMINT_THREAD_SANITIZER
#include <QThreadPool>

class QtPoolUnwatched {
public:
    QtPoolUnwatched()
    {
        QThreadPool *pool = QThreadPool::globalInstance();
        m_maxThreads = pool->maxThreadCount();
        m_expiry = pool->expiryTimeout();
        pool->setMaxThreadCount(1);
        pool->setExpiryTimeout(-1);
        // The pool's one thread runs this before any piece of painting.
        pool->start([] { ThreadSanitizer::ignoreBegin(); });
    }
    ~QtPoolUnwatched()
    {
        // A thread may not end ignored: watched again, it may end.
        QThreadPool *pool = QThreadPool::globalInstance();
        pool->start([] { ThreadSanitizer::ignoreEnd(); });
        pool->waitForDone();
        pool->setExpiryTimeout(m_expiry);
        pool->setMaxThreadCount(m_maxThreads);
    }
    QtPoolUnwatched(const QtPoolUnwatched &) = delete;
    QtPoolUnwatched &operator=(const QtPoolUnwatched &) = delete;

private:
    int m_maxThreads;
    int m_expiry;
};
#else
class QtPoolUnwatched {};
#endif
