# cmake -DPROGRAM=... -DOBJDUMP=... -P shared_libraries.cmake: fails when the program
# needs a shared C++ library (the C++ runtime, or a C++ library that would bring it in),
# which would cost every start of it the loading and relocating of that runtime.
execute_process(COMMAND "${OBJDUMP}" -p "${PROGRAM}" OUTPUT_VARIABLE _headers RESULT_VARIABLE _status)
if(NOT _status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${PROGRAM} failed (${_status})")
endif()
string(REGEX MATCHALL "NEEDED +[^\n]+" _needed "${_headers}")
if(NOT _needed)
  message(FATAL_ERROR "${PROGRAM}: no NEEDED entries found in:\n${_headers}")
endif()
set(_allowed "^NEEDED +(libc|libm|libdl|libpthread|ld-linux-x86-64|ld-linux-aarch64)\\.so")
foreach(_entry IN LISTS _needed)
  if(NOT _entry MATCHES "${_allowed}")
    message(FATAL_ERROR "${PROGRAM} needs a library beyond the C library's: ${_entry}")
  endif()
endforeach()
message(STATUS "${PROGRAM}: ${_needed}")
