# Install rules: the kernel library and the codec modules beside it (where the
# installed host looks for them), headers under include/orbimatix, the static
# codec library, the cals program with its man page, a CMake package
# (find_package(Orbimatix)) and a pkg-config file.
# SPDX-License-Identifier: MIT
include(CMakePackageConfigHelpers)

set(ORBIMATIX_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Orbimatix)

install(TARGETS orbimatix-kernel calscodec EXPORT OrbimatixTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/orbimatix)

# The two codec modules, beside the kernel library.
install(TARGETS orbimatix-codec-cals orbimatix-codec-fax LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})

# The GDAL driver in GDAL's plugin folder below the same prefix (with the
# prefix /usr that is Debian's own), one level below the kernel library.
set(CALS_GDAL_PLUGIN_DIR ${CMAKE_INSTALL_LIBDIR}/gdalplugins CACHE STRING "Install folder of the GDAL plugin driver")
if(TARGET gdal_CALSG4)
  install(TARGETS gdal_CALSG4 LIBRARY DESTINATION ${CALS_GDAL_PLUGIN_DIR})
endif()

install(DIRECTORY ${PROJECT_SOURCE_DIR}/host/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/orbimatix/host
  FILES_MATCHING PATTERN "*.h")
install(FILES ${PROJECT_SOURCE_DIR}/codec/codec.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/orbimatix/codec)

install(TARGETS cals RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The program's format modules, beside the kernel library, where it looks.
install(TARGETS cals-format-png cals-format-png-output cals-format-tiff cals-format-pdf cals-format-gzip
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})

# What is installed is built with its installed RPATH, so nothing is
# rewritten at install: CMake's rewriting pads the build RPATH with a
# trailing ':' to make room, an empty entry that the loader takes for the
# current directory. The program finds the kernel library in the lib/ beside
# its bin/ (build/lib in the build tree); the libraries and modules need no
# search path, the kernel being loaded before any module.
set(cals_runpath "$ORIGIN/../lib")
if(NOT CMAKE_INSTALL_LIBDIR STREQUAL "lib")
  list(APPEND cals_runpath "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
endif()
set_target_properties(cals PROPERTIES BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "${cals_runpath}")
foreach(library orbimatix-kernel orbimatix-codec-cals orbimatix-codec-fax cals-format-png cals-format-png-output
                cals-format-tiff cals-format-pdf cals-format-gzip)
  if(TARGET ${library})
    set_target_properties(${library} PROPERTIES BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "")
  endif()
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/tools/cals.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(EXPORT OrbimatixTargets NAMESPACE Orbimatix:: DESTINATION ${ORBIMATIX_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/OrbimatixConfig.cmake.in
  ${PROJECT_BINARY_DIR}/OrbimatixConfig.cmake INSTALL_DESTINATION ${ORBIMATIX_CMAKE_DIR}
  PATH_VARS CMAKE_INSTALL_LIBDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/OrbimatixConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/OrbimatixConfig.cmake ${PROJECT_BINARY_DIR}/OrbimatixConfigVersion.cmake
  DESTINATION ${ORBIMATIX_CMAKE_DIR})

# The .pc file finds its prefix from its own place, so the tree can move
# (and `cmake --install --prefix` works).
file(RELATIVE_PATH ORBIMATIX_PC_TO_PREFIX
  ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
configure_file(${PROJECT_SOURCE_DIR}/cmake/orbimatix.pc.in ${PROJECT_BINARY_DIR}/orbimatix.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/orbimatix.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
