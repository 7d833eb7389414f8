#pragma once
// TALLOMINT_SANITIZER_ALLOCATOR is 1 in a build whose sanitizer brings an
// allocator of its own (address or thread): it serves the program's blocks,
// and the C library's figures then say nothing about them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TALLOMINT_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TALLOMINT_SANITIZER_ALLOCATOR 1
#endif
#endif

// True in a build that a sanitizer slows down several times over: address
// or thread, the same two (UndefinedBehaviorSanitizer alone costs little,
// and GCC gives no macro for it). Tests whose fixtures are large pick
// smaller ones there, still of the sizes where the code under test changes
// its way (several readers, several pieces), so that a loaded machine of
// few processors runs them well within their time limit.
#ifdef TALLOMINT_SANITIZER_ALLOCATOR
constexpr bool SlowSanitizerBuild = true;
#else
constexpr bool SlowSanitizerBuild = false;
#endif
