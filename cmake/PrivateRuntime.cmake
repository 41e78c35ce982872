# Which targets carry a private copy of the C++ run time, and the link options that give it.
# SPDX-License-Identifier: MIT
include(CMakeDependentOption)

# Mapping and faulting in the shared libstdc++ (with libm) cost about a
# millisecond of every run of the program, most of a small conversion's
# start-up. So the program, the kernel library and the modules the program
# loads link libstdc++ statically, each its own copy, and export none of it.
#
# The unwinder stays the one shared libgcc_s: an exception is unwound by the
# thrower's unwinder, which hands its unwinding context to the personality
# routine of every frame it passes, and that routine reads and sets the
# context through its own copy's unwinder. A second copy of libgcc_eh would
# get a context it never set up (its register table empty) and abort the
# process on the first exception thrown in one module and caught in another.
#
# Several copies of libstdc++ in one process are sound for what crosses
# between them: objects pass by layout (one compiler, one ABI), memory is
# malloc/free in every copy (nothing replaces operator new), an exception
# thrown in one copy is caught in another and dynamic_cast crosses because
# type information is matched by name. What does not cross holds: each copy
# has its own locale facet ids and iostream objects (no stream, locale or
# error_category passes between modules). Two things drift and are left:
# an exception thrown in one copy and caught in another stays counted as
# uncaught in the thrower's copy while the catcher's count goes below zero
# (nothing here reads std::uncaught_exceptions() or flushes a unitbuf
# stream; a program that catches the kernel library's exceptions and does
# would see it); and an exception allocated from the thrower's emergency pool
# (only when malloc cannot give a few hundred bytes) that is held as an
# exception_ptr in another copy and released there (the Python extension's
# exception translator, the fax coder's tile workers) is given to free(),
# which aborts. A plain catch frees it through the thrower's own cleanup.
#
# The kernel library's C++ API passes heap memory both ways (vectors into a
# MemoryStream, strings and shared pointers out), freed by its copy's
# operator delete, which is free(): programs linking it must not replace the
# global operator new/delete, and sanitizer or memcheck runs of them need the
# library built with the option off (README).
#
# C++20 code instantiates std::string's members itself, and the program
# exports its instantiations to its modules; where the shared libstdc++ is
# loaded too (TIFF, PDF), its own and libqpdf's string calls bind to the
# program's, whose allocations are malloc's as theirs are.
#
# Valgrind's memcheck replaces only the shared operator new and delete, so
# it reports memory passed from one copy to another as a mismatched free:
# check with -DCALS_PRIVATE_RUNTIME=OFF.
#
# The sanitizers interpose operator new and delete and need the one shared
# run time; so do clang's fuzz builds (libFuzzer is linked against it).
cmake_dependent_option(CALS_PRIVATE_RUNTIME
  "Link the program, the kernel library and the program's modules with a private libstdc++" ON
  "CMAKE_CXX_COMPILER_ID STREQUAL GNU;NOT CALS_SANITIZE;NOT CALS_FUZZ" OFF)

# Gives the target its own copy. Only for targets whose C++ neighbours pass
# it nothing but what is sound between copies (see above).
function(cals_private_runtime target)
  if(CALS_PRIVATE_RUNTIME)
    target_link_options(${target} PRIVATE -static-libstdc++ LINKER:--exclude-libs,libstdc++.a)
  endif()
endfunction()
