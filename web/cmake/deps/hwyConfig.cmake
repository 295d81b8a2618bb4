# Highway for the WebAssembly build: Debian's headers (the physics library links nothing
# of Highway's run-time library), one target chosen at compile time.
if(NOT TARGET hwy::hwy)
  add_library(hwy::hwy INTERFACE IMPORTED GLOBAL)
  set_target_properties(hwy::hwy PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${NT_HOST_INCLUDE}")
endif()
set(hwy_FOUND TRUE)
