# whisper.cpp, built from the tree scripts/fetch-third-party puts in third_party/. Included after
# cmake/TavrinLlama.cmake: whisper.cpp then finds llama.cpp's `ggml` target and builds on it
# instead of its own copy, so one ggml is linked. Static, with the same portable CPU baseline and
# compiler cache; only the library: no tests, examples or server. EXCLUDE_FROM_ALL: only what
# links `whisper` is built.
set(TAVRIN_WHISPER_DIR "${PROJECT_SOURCE_DIR}/third_party/whisper.cpp")
if(NOT EXISTS "${TAVRIN_WHISPER_DIR}/CMakeLists.txt")
  message(FATAL_ERROR "third_party/whisper.cpp is missing: run scripts/fetch-third-party "
                      "(part of `make deps`)")
endif()
if(NOT TARGET ggml)
  message(FATAL_ERROR "cmake/TavrinWhisper.cmake needs llama.cpp's ggml: include "
                      "cmake/TavrinLlama.cmake first")
endif()

set(BUILD_SHARED_LIBS OFF CACHE BOOL "" FORCE)
set(GGML_NATIVE OFF CACHE BOOL "" FORCE)
set(WHISPER_USE_SYSTEM_GGML OFF CACHE BOOL "" FORCE)
set(WHISPER_ALL_WARNINGS OFF CACHE BOOL "" FORCE)
set(WHISPER_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(WHISPER_BUILD_EXAMPLES OFF CACHE BOOL "" FORCE)
set(WHISPER_BUILD_SERVER OFF CACHE BOOL "" FORCE)
set(WHISPER_CURL OFF CACHE BOOL "" FORCE)
set(WHISPER_SDL2 OFF CACHE BOOL "" FORCE)
set(WHISPER_COREML OFF CACHE BOOL "" FORCE)
set(WHISPER_OPENVINO OFF CACHE BOOL "" FORCE)

# The third-party tree builds with its own warnings, not the project's, with line tables only
# and without Qt's code generator (it has no Qt classes).
set(_tavrin_saved_automoc ${CMAKE_AUTOMOC})
set(CMAKE_AUTOMOC OFF)
get_directory_property(_tavrin_saved_options COMPILE_OPTIONS)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${TAVRIN_LINE_TABLES_ONLY}")
add_subdirectory("${TAVRIN_WHISPER_DIR}" "${PROJECT_BINARY_DIR}/third_party/whisper.cpp"
                 EXCLUDE_FROM_ALL SYSTEM)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${_tavrin_saved_options}")

# whisper.cpp's own command-line program, for the benchmarks only (bench/ makes `benchmarks`
# depend on it); never part of a plain build or of the tests. Built from the same tree and ggml
# as the program's engine, so the two are compared on equal terms.
find_package(Threads REQUIRED)
set(_tavrin_whisper_examples "${TAVRIN_WHISPER_DIR}/examples")
add_library(tavrin_whisper_cli_common STATIC EXCLUDE_FROM_ALL
  "${_tavrin_whisper_examples}/common.cpp"
  "${_tavrin_whisper_examples}/common-ggml.cpp"
  "${_tavrin_whisper_examples}/common-whisper.cpp"
  "${_tavrin_whisper_examples}/grammar-parser.cpp")
target_include_directories(tavrin_whisper_cli_common SYSTEM PUBLIC "${_tavrin_whisper_examples}")
target_link_libraries(tavrin_whisper_cli_common PUBLIC whisper ${CMAKE_DL_LIBS})
target_compile_options(tavrin_whisper_cli_common PRIVATE -w)
add_executable(whisper-cli EXCLUDE_FROM_ALL "${_tavrin_whisper_examples}/cli/cli.cpp")
target_link_libraries(whisper-cli PRIVATE tavrin_whisper_cli_common whisper Threads::Threads)
target_compile_options(whisper-cli PRIVATE -w)
set(CMAKE_AUTOMOC ${_tavrin_saved_automoc})
