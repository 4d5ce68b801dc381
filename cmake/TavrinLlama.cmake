# llama.cpp and its ggml, built from the tree scripts/fetch-third-party puts in third_party/.
# Static, CPU only, for a portable x86-64 baseline (AVX2/FMA, not the build machine's own
# instruction set); only the libraries: no tests, tools, examples, server, common library,
# OpenSSL or curl. EXCLUDE_FROM_ALL: only what links `llama` is built.
set(TAVRIN_LLAMA_DIR "${PROJECT_SOURCE_DIR}/third_party/llama.cpp")
if(NOT EXISTS "${TAVRIN_LLAMA_DIR}/CMakeLists.txt")
  message(FATAL_ERROR "third_party/llama.cpp is missing: run scripts/fetch-third-party "
                      "(part of `make deps`)")
endif()

set(BUILD_SHARED_LIBS OFF CACHE BOOL "" FORCE)
set(GGML_NATIVE OFF CACHE BOOL "" FORCE)
set(GGML_BACKEND_DL OFF CACHE BOOL "" FORCE)
set(GGML_OPENMP ON CACHE BOOL "" FORCE)
set(GGML_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(GGML_BUILD_EXAMPLES OFF CACHE BOOL "" FORCE)
set(GGML_ALL_WARNINGS OFF CACHE BOOL "" FORCE)
set(LLAMA_ALL_WARNINGS OFF CACHE BOOL "" FORCE)
set(LLAMA_BUILD_COMMON OFF CACHE BOOL "" FORCE)
set(LLAMA_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(LLAMA_BUILD_TOOLS OFF CACHE BOOL "" FORCE)
set(LLAMA_BUILD_EXAMPLES OFF CACHE BOOL "" FORCE)
set(LLAMA_BUILD_SERVER OFF CACHE BOOL "" FORCE)
set(LLAMA_BUILD_APP OFF CACHE BOOL "" FORCE)
set(LLAMA_BUILD_MTMD OFF CACHE BOOL "" FORCE)
set(LLAMA_OPENSSL OFF CACHE BOOL "" FORCE)
set(LLAMA_CURL OFF CACHE BOOL "" FORCE)

# The third-party tree builds with its own warnings, not the project's, and line tables only.
get_directory_property(_tavrin_saved_options COMPILE_OPTIONS)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${TAVRIN_LINE_TABLES_ONLY}")
add_subdirectory("${TAVRIN_LLAMA_DIR}" "${PROJECT_BINARY_DIR}/third_party/llama.cpp"
                 EXCLUDE_FROM_ALL SYSTEM)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${_tavrin_saved_options}")
