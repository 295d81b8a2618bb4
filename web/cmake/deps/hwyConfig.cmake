# Highway for the WebAssembly build: Debian's headers, one target chosen at compile time,
# and the one run-time query the physics library makes (web/cmake/hwy_static.cpp).
if(NOT TARGET hwy::hwy)
  add_library(nt_hwy_static STATIC "${CMAKE_CURRENT_LIST_DIR}/../hwy_static.cpp")
  target_include_directories(nt_hwy_static PUBLIC "${NT_HOST_INCLUDE}")
  add_library(hwy::hwy INTERFACE IMPORTED GLOBAL)
  set_target_properties(hwy::hwy PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${NT_HOST_INCLUDE}"
    INTERFACE_LINK_LIBRARIES nt_hwy_static)
endif()
set(hwy_FOUND TRUE)
