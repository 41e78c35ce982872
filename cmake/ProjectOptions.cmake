# Compiler settings shared by every target of the project.
# SPDX-License-Identifier: MIT

# Warnings as errors on our own code only (not on third-party headers).
function(cals_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  # GCC 12 at -O3 reports -Wrestrict inside libstdc++'s string concatenation
  # ("text" + std::string) where there is no overlap (GCC bug 105329).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
endfunction()

# Code that ends up inside a run-time module keeps its symbols to itself:
# two modules carry classes of the same name, and neither may bind to the
# other's code when both are loaded into one process.
function(cals_hidden target)
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# Sanitizer builds: -DCALS_SANITIZE=address,undefined or thread.
set(CALS_SANITIZE "" CACHE STRING "Sanitizers to build with (e.g. address,undefined)")
if(CALS_SANITIZE)
  add_compile_options(-fsanitize=${CALS_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${CALS_SANITIZE})
endif()
