# The libraries as an installable package: headers, the static libraries, one shared
# library of them all (NT_SHARED_LIBRARY, on by default), a CMake package
# (find_package(ravost)) and a pkg-config file.
#
#   cmake --install build --prefix /opt/nt
#   find_package(ravost)  -> ravost::physics, ravost::matter, ravost::data, kintab::core
#                            (static libraries), ravost::shared (libravost.so, all four)
#   pkg-config ravost     -> libravost.so, or the static libraries without it
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(NT_PACKAGE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/ravost")

# The headers are C++20; a consumer gets the standard with the targets.
foreach(_target ravost_data ravost_physics ravost_matter kintab_core)
  target_compile_features(${_target} PUBLIC cxx_std_20)
endforeach()

# The shared library libravost: the static libraries (position-independent code) taken
# whole: the data layer, the physics, the matter layer and kintab's kinematics (which
# takes its nuclide masses from the data layer, so it lives in the same library).
set(_nt_installed ravost_data ravost_physics ravost_matter)
if(NT_SHARED_LIBRARY)
  file(WRITE "${CMAKE_BINARY_DIR}/nt_shared_library.cpp"
       "// The shared library is made of the static ones; this file only gives it a source.\n")
  add_library(ravost_shared SHARED "${CMAKE_BINARY_DIR}/nt_shared_library.cpp")
  target_link_libraries(ravost_shared PRIVATE ravost_matter ravost_physics kintab_core ravost_data)
  set_property(TARGET ravost_shared PROPERTY LINK_LIBRARY_OVERRIDE
               "WHOLE_ARCHIVE,ravost_data,ravost_physics,ravost_matter,kintab_core")
  foreach(_dir data/include ravost/physics/include ravost/matter/include kintab/core/include)
    target_include_directories(ravost_shared INTERFACE
                               $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/${_dir}>)
  endforeach()
  target_include_directories(ravost_shared INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_compile_features(ravost_shared INTERFACE cxx_std_20)
  set_target_properties(ravost_shared PROPERTIES OUTPUT_NAME ravost EXPORT_NAME shared
                        VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
  add_library(ravost::shared ALIAS ravost_shared)
  list(APPEND _nt_installed ravost_shared)
endif()

set_target_properties(ravost_data PROPERTIES EXPORT_NAME data)
set_target_properties(ravost_physics PROPERTIES EXPORT_NAME physics)
set_target_properties(ravost_matter PROPERTIES EXPORT_NAME matter)
set_target_properties(kintab_core PROPERTIES EXPORT_NAME core)

install(TARGETS ${_nt_installed} EXPORT ravostTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS kintab_core EXPORT kintabTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
foreach(_dir data/include ravost/physics/include ravost/matter/include kintab/core/include)
  install(DIRECTORY "${PROJECT_SOURCE_DIR}/${_dir}/" DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
endforeach()

install(EXPORT ravostTargets NAMESPACE ravost:: DESTINATION ${NT_PACKAGE_DIR})
install(EXPORT kintabTargets NAMESPACE kintab:: DESTINATION ${NT_PACKAGE_DIR})
configure_package_config_file("${CMAKE_CURRENT_LIST_DIR}/ravostConfig.cmake.in"
                              "${CMAKE_BINARY_DIR}/ravostConfig.cmake"
                              INSTALL_DESTINATION ${NT_PACKAGE_DIR})
write_basic_package_version_file("${CMAKE_BINARY_DIR}/ravostConfigVersion.cmake"
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES "${CMAKE_BINARY_DIR}/ravostConfig.cmake" "${CMAKE_BINARY_DIR}/ravostConfigVersion.cmake"
        DESTINATION ${NT_PACKAGE_DIR})

# The prefix relative to the .pc file, so that the package may be installed anywhere
# (cmake --install --prefix) and moved.
file(RELATIVE_PATH NT_PC_TO_PREFIX "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
string(REGEX REPLACE "/$" "" NT_PC_TO_PREFIX "${NT_PC_TO_PREFIX}")
# With the shared library pkg-config names it alone; without it, the static libraries in
# link order (the physics' vectorised path uses Highway's headers only: nothing to link).
if(NT_SHARED_LIBRARY)
  set(NT_PC_LIBS "-L\${libdir} -lravost")
else()
  set(NT_PC_LIBS "-L\${libdir} -lravost_matter -lkintab_core -lravost_physics -lravost_data")
endif()
set(NT_PC_REQUIRES "")
configure_file("${CMAKE_CURRENT_LIST_DIR}/ravost.pc.in" "${CMAKE_BINARY_DIR}/ravost.pc" @ONLY)
install(FILES "${CMAKE_BINARY_DIR}/ravost.pc" DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
