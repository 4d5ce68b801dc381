# The ground floor stays below the platform layer: nothing in src/common includes a header of
# src/platform, and tavrin_common links no platform library.
#   cmake -DCOMMON_DIR=<src/common> -DPLATFORM_DIR=<src/platform> -DCOMMON_LINKS=<a|b|...> -P LayerCheck.cmake

cmake_minimum_required(VERSION 3.16)

set(problems "")

string(REPLACE "|" ";" links "${COMMON_LINKS}")
foreach(link IN LISTS links)
  if(link MATCHES "tavrin_platform")
    list(APPEND problems "tavrin_common links ${link}")
  endif()
endforeach()

file(GLOB_RECURSE platform_headers RELATIVE "${PLATFORM_DIR}" "${PLATFORM_DIR}/*.h")
set(platform_names "")
foreach(header IN LISTS platform_headers)
  get_filename_component(name "${header}" NAME)
  list(APPEND platform_names "${name}")
endforeach()

file(GLOB_RECURSE common_files "${COMMON_DIR}/*.h" "${COMMON_DIR}/*.cpp")
foreach(file IN LISTS common_files)
  file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[^\"<]*[\"<]([^\">]*)[\">].*$" "\\1" included "${line}")
    get_filename_component(name "${included}" NAME)
    if(name IN_LIST platform_names AND NOT EXISTS "${COMMON_DIR}/${included}")
      file(RELATIVE_PATH shown "${COMMON_DIR}" "${file}")
      list(APPEND problems "${shown} includes ${included} of src/platform")
    endif()
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "src/common reaches into src/platform:\n  ${text}")
endif()
message(STATUS "src/common stays below src/platform")
