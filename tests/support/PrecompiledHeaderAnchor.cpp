// The one source of the targets that only build the tests' precompiled
// header (see tests/CMakeLists.txt).
