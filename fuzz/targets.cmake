# The fuzz targets and what each links; included by fuzz/ (libFuzzer builds)
# and tests/hardening/ (standalone replay drivers).
# SPDX-License-Identifier: MIT
set(CALS_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})

# cals_fuzz_targets(<out-var>): names of the targets.
function(cals_fuzz_targets out)
  set(${out} identify load save_load g4_decode g4_diff deflate_blocks PARENT_SCOPE)
endfunction()

# cals_fuzz_link(<exe> <target-name>): sources and libraries of one target.
function(cals_fuzz_link exe name)
  target_sources(${exe} PRIVATE ${CALS_FUZZ_DIR}/targets/${name}.cpp)
  if(name STREQUAL "g4_decode")
    target_link_libraries(${exe} PRIVATE g4 orbimatix-kernel)
  elseif(name STREQUAL "g4_diff")
    # libtiff, the other decoder, through the g4 tests' in-memory TIFF helpers.
    target_link_libraries(${exe} PRIVATE g4 g4-testing orbimatix-kernel)
  elseif(name STREQUAL "deflate_blocks")
    # The PNG writer's block walker alone, zlib's inflate the reference.
    target_sources(${exe} PRIVATE ${PROJECT_SOURCE_DIR}/tools/deflate_blocks.cpp)
    target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${exe} PRIVATE orbimatix-kernel z)
  else()
    target_link_libraries(${exe} PRIVATE calscodec orbimatix-kernel)
  endif()
  # The codec finds the fax coder beside the kernel library at run time.
  add_dependencies(${exe} orbimatix-codec-fax)
  cals_warnings(${exe})
endfunction()
