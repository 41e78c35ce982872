// Sanitizer defaults of the libFuzzer builds, so a target runs the same by hand as under fuzz/run.sh.
// The run time is the shared one (see the Makefile's fuzz target) and is not
// first in the library list of a program linked by CMake; that is harmless
// here, since it is loaded before any instrumented code runs.
// SPDX-License-Identifier: MIT
extern "C" const char* __asan_default_options() {
  return "verify_asan_link_order=0:detect_leaks=1:allocator_may_return_null=1";
}
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1"; }
