# simdjson for the WebAssembly build: Debian's header only (web/cmake/emscripten.cmake).
if(NOT TARGET simdjson::simdjson)
  add_library(simdjson::simdjson INTERFACE IMPORTED GLOBAL)
  set_target_properties(simdjson::simdjson PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${NT_HOST_INCLUDE}")
endif()
set(simdjson_FOUND TRUE)
