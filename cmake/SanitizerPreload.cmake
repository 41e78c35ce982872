# The sanitizer run times to preload into programs that are not sanitized themselves (GDAL's programs, Python).
# SPDX-License-Identifier: MIT
#
# cals_sanitizer_preload(VAR WHAT) sets VAR to the colon-separated paths of
# the run-time libraries of CALS_SANITIZE for the C++ compiler in use, as
# LD_PRELOAD takes them; WHAT names the tests that need them in the error
# raised when one cannot be found.
function(cals_sanitizer_preload var what)
  set(runtimes "")
  string(REPLACE "," ";" sanitizers "${CALS_SANITIZE}")
  foreach(sanitizer ${sanitizers})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      set(library lib${sanitizer}.so)
      string(REPLACE "libaddress" "libasan" library ${library})
      string(REPLACE "libundefined" "libubsan" library ${library})
      string(REPLACE "libthread" "libtsan" library ${library})
    else()
      set(library libclang_rt.${sanitizer}-${CMAKE_SYSTEM_PROCESSOR}.so)
      string(REPLACE "rt.address" "rt.asan" library ${library})
      string(REPLACE "rt.undefined" "rt.ubsan_standalone" library ${library})
      string(REPLACE "rt.thread" "rt.tsan" library ${library})
    endif()
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${library}
      OUTPUT_VARIABLE runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${runtime}" OR NOT EXISTS "${runtime}")
      message(FATAL_ERROR "${what}: no sanitizer run time ${library} to preload")
    endif()
    list(APPEND runtimes ${runtime})
  endforeach()
  list(JOIN runtimes ":" preload)
  set(${var} "${preload}" PARENT_SCOPE)
endfunction()
