# CLI11 for the WebAssembly build: Debian's headers (web/cmake/emscripten.cmake).
if(NOT TARGET CLI11::CLI11)
  add_library(CLI11::CLI11 INTERFACE IMPORTED GLOBAL)
  set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${NT_HOST_INCLUDE}")
endif()
set(CLI11_FOUND TRUE)
