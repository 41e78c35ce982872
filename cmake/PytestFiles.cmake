# One ctest entry per pytest file, run by the project's interpreter; sanitizer builds preload the sanitizer run time.
# SPDX-License-Identifier: MIT
#
# cals_pytest_files(PREFIX <name> AREAS <area>... ENVIRONMENT <VAR=value>...
#                   WHAT <tests and how to leave them out> [TIMEOUT <seconds>])
# adds the test <name>_<area> for each test_<area>.py beside the calling
# CMakeLists.txt, run by ${Python3_EXECUTABLE} (Debian's /usr/bin/python3).
#
# Sanitizer builds: the interpreter and the programs it starts (gdalinfo,
# gdal_translate, Dask workers) are not sanitized, so the sanitized module
# they load needs the run time preloaded; the child processes inherit it.
# Leak checking is off in those processes: what Python, numpy, GDAL and Dask
# leave allocated at exit is not ours, and the codec and host code under the
# module are leak-checked by the C++ suite. Memory errors and undefined
# behaviour are caught as elsewhere. WHAT names the tests in the error raised
# when no run time can be found.
include(${CMAKE_CURRENT_LIST_DIR}/SanitizerPreload.cmake)

function(cals_pytest_files)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "PREFIX;WHAT;TIMEOUT" "AREAS;ENVIRONMENT")
  set(environment ${arg_ENVIRONMENT})
  if(CALS_SANITIZE)
    cals_sanitizer_preload(preload "${arg_WHAT}")
    list(APPEND environment "LD_PRELOAD=${preload}" "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0")
  endif()
  foreach(area ${arg_AREAS})
    set(test ${arg_PREFIX}_${area})
    add_test(NAME ${test}
      COMMAND ${Python3_EXECUTABLE} -m pytest -q -p no:cacheprovider ${CMAKE_CURRENT_SOURCE_DIR}/test_${area}.py)
    set_tests_properties(${test} PROPERTIES ENVIRONMENT "${environment}")
    if(arg_TIMEOUT)
      set_tests_properties(${test} PROPERTIES TIMEOUT ${arg_TIMEOUT})
    endif()
  endforeach()
endfunction()
