# Installs the build into a temporary prefix and uses the installed tree the
# way an outside project would: a CMake consumer, a pkg-config consumer, and
# the installed cals program, each identifying a CALS file.
set(prefix ${BUILD_DIR}/install-test)
file(REMOVE_RECURSE ${prefix})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(f bin/cals include/orbimatix/host/records.h include/orbimatix/codec/codec.h)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
# No RUNPATH, built or installed, may hold an empty entry: the loader reads
# one as the current directory, where anyone could leave a library.
function(check_runpaths)
  foreach(elf ${ARGN})
    run(readelf -d ${elf})
    string(REGEX MATCH "Library (runpath|rpath): \\[[^]\n]*\\]" entry "${out}")
    if(entry MATCHES "\\[:|::|:\\]|\\[\\]")
      message(FATAL_ERROR "${elf} has an empty search path entry: ${entry}")
    endif()
  endforeach()
endfunction()
file(GLOB built_libraries ${BUILD_DIR}/lib/*.so)
file(GLOB_RECURSE installed_libraries ${prefix}/lib*/*.so)
check_runpaths(${BUILD_DIR}/bin/cals ${built_libraries} ${prefix}/bin/cals ${installed_libraries})

file(GLOB_RECURSE module ${prefix}/*/liborbimatix-codec-cals.so)
file(GLOB_RECURSE manpage ${prefix}/*/cals.1)
file(GLOB_RECURSE pcfile ${prefix}/*/orbimatix.pc)
if(NOT module OR NOT manpage OR NOT pcfile)
  message(FATAL_ERROR "module, man page or pkg-config file missing under ${prefix}")
endif()

# A sample to identify: a committed one, or a bare Type 1 header (identify
# reads nothing past the header).
set(sample ${SOURCE_DIR}/samples/text200.cal)
if(NOT EXISTS ${sample})
  set(sample ${prefix}/header-only.cal)
  set(text "")
  foreach(record "srcdocid: NONE" "dstdocid: NONE" "txtfilid: NONE" "figid: NONE" "srcgph: NONE"
                 "doccls: UNCLASS" "rtype: 1" "rorient: 000,270" "rpelcnt: 001728,002200" "rdensty: 0200"
                 "notes: NONE" "" "" "" "" "")
    string(LENGTH "${record}" n)
    math(EXPR pad "128 - ${n}")
    string(REPEAT " " ${pad} spaces)
    string(APPEND text "${record}${spaces}")
  endforeach()
  file(WRITE ${sample} "${text}")
endif()

run(${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${prefix}/consumer -G Ninja -DCMAKE_PREFIX_PATH=${prefix})
run(${CMAKE_COMMAND} --build ${prefix}/consumer)
run(${prefix}/consumer/identify ${sample})
if(NOT out MATCHES "status 1 format 50 1728x2200" OR NOT out MATCHES "install-test")
  message(FATAL_ERROR "CMake consumer: unexpected report:\n${out}")
endif()

get_filename_component(pcdir ${pcfile} DIRECTORY)
run(${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${pcdir} pkg-config --cflags --libs orbimatix)
separate_arguments(flags UNIX_COMMAND "${out}")
run(c++ -std=c++20 ${CONSUMER_DIR}/identify.cpp ${flags} -o ${prefix}/identify-pc)
run(${prefix}/identify-pc ${sample})
if(NOT out MATCHES "status 1 format 50")
  message(FATAL_ERROR "pkg-config consumer: unexpected report:\n${out}")
endif()

run(${prefix}/bin/cals info ${sample})
if(NOT out MATCHES "CALS Type 1")
  message(FATAL_ERROR "installed cals: unexpected report:\n${out}")
endif()
file(REMOVE_RECURSE ${prefix})
message(STATUS "installed tree works: ${module}")
