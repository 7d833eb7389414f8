#pragma once
// TALLOMINT_THREAD_SANITIZER is 1 in a build with ThreadSanitizer, and
// ThreadSanitizer::ignoreBegin()/ignoreEnd() then tell it to stop and start
// again watching what the calling thread reads and writes (where only Qt's
// code runs, whose own locks it cannot see: Qt is not built with it). In
// other builds they do nothing.
#if defined(__SANITIZE_THREAD__)
#define TALLOMINT_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TALLOMINT_THREAD_SANITIZER 1
#endif
#endif

#ifdef TALLOMINT_THREAD_SANITIZER
extern "C" {
// The sanitizer's dynamic annotations (its runtime has them; no installed
// header declares them).
void AnnotateIgnoreReadsBegin(const char *file, int line);
void AnnotateIgnoreReadsEnd(const char *file, int line);
void AnnotateIgnoreWritesBegin(const char *file, int line);
void AnnotateIgnoreWritesEnd(const char *file, int line);
}
#endif

namespace ThreadSanitizer {

inline void ignoreBegin()
{
#ifdef TALLOMINT_THREAD_SANITIZER
    AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
    AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
#endif
}

inline void ignoreEnd()
{
#ifdef TALLOMINT_THREAD_SANITIZER
    AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
    AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
#endif
}

} // namespace ThreadSanitizer
