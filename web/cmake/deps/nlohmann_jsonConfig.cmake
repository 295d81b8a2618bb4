# nlohmann-json for the WebAssembly build: Debian's headers (web/cmake/emscripten.cmake).
if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${NT_HOST_INCLUDE}")
endif()
set(nlohmann_json_FOUND TRUE)
