# Settings of the WebAssembly build (Debian's emscripten). Included by the top-level
# CMakeLists.txt when configured with emcmake; scripts/web.sh does all of it.
#
# The build-time generators (data tables, fonts) run on the build machine: they come from
# a native build tree, NT_HOST_BUILD (default: build/ beside this one).
set(NT_HOST_BUILD "${CMAKE_SOURCE_DIR}/build" CACHE PATH
    "A native build tree whose generators (ravost_datagen, pc_fontgen) the WebAssembly build runs")

# nt_host_tool(NAME SUBDIR): the native generator NAME from ${NT_HOST_BUILD}/SUBDIR, under
# the name the native build gives its own target.
function(nt_host_tool name subdir)
  set(_path "${NT_HOST_BUILD}/${subdir}/${name}")
  if(NOT EXISTS "${_path}")
    message(FATAL_ERROR "${_path} not found: build the native tree first "
                        "(cmake --build ${NT_HOST_BUILD} --target ${name}) or set NT_HOST_BUILD")
  endif()
  add_executable(${name} IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES IMPORTED_LOCATION "${_path}")
endfunction()

# Only the libraries and the pages: no tests, benchmarks, Python or fuzzers here (the
# pages' tests are browser tests, web/tests/).
set(NT_BUILD_TESTS OFF)
set(NT_BUILD_BENCH OFF)
set(NT_FUZZ OFF)
set(NT_SANITIZE OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE OFF)

# The programs report errors by exceptions: emscripten leaves catching off by default.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# The physics kernel on one Highway target chosen at compile time: the portable one (the
# WebAssembly target of Debian's Highway has no double-precision lanes).
add_compile_definitions(HWY_COMPILE_ONLY_STATIC=1)

# Header-only libraries of the build machine (Debian's CLI11, {fmt}, Highway, nlohmann-json), seen
# through links so that the rest of /usr/include stays out of the WebAssembly sysroot.
set(NT_HOST_INCLUDE "${CMAKE_BINARY_DIR}/host-include")
file(MAKE_DIRECTORY "${NT_HOST_INCLUDE}")
foreach(_dir CLI fmt hwy nlohmann)
  if(NOT EXISTS "/usr/include/${_dir}")
    message(FATAL_ERROR "/usr/include/${_dir} not found: run scripts/setup.sh")
  endif()
  if(NOT EXISTS "${NT_HOST_INCLUDE}/${_dir}")
    file(CREATE_LINK "/usr/include/${_dir}" "${NT_HOST_INCLUDE}/${_dir}" SYMBOLIC)
  endif()
endforeach()
# find_package(CLI11 / fmt / hwy CONFIG) find these packages' stand-ins.
foreach(_pkg CLI11 fmt hwy nlohmann_json)
  set(${_pkg}_DIR "${CMAKE_SOURCE_DIR}/web/cmake/deps" CACHE PATH "" FORCE)
endforeach()
