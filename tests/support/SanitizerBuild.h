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
