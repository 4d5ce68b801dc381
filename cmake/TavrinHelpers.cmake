# tavrin_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [WRAPPER <script>] [LABELS <labels>])
# One GoogleTest executable per test file. WRAPPER names a script in tests/scripts that starts
# the service the test needs (Xvfb, a private keyring) and runs the test inside it.
function(tavrin_add_test)
  cmake_parse_arguments(T "" "NAME;WRAPPER" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(T_WRAPPER)
    add_test(NAME ${T_NAME}
             COMMAND ${PROJECT_SOURCE_DIR}/tests/scripts/${T_WRAPPER} $<TARGET_FILE:${T_NAME}>)
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  endif()
  set_tests_properties(${T_NAME} PROPERTIES
    # Emptied session variables: a test run from a Wayland desktop still tests an X11 session.
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=Europe/Zurich;LC_ALL=C.UTF-8;WAYLAND_DISPLAY=;XDG_SESSION_TYPE="
    TIMEOUT 300)
  if(T_LABELS)
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

# Line tables only (-g1) where nobody steps through variables: the third-party trees and the
# tests. Full debug info with optimisation makes GCC track every variable's location, which more
# than doubles the compile time of a heavy test file; backtraces keep their file and line.
set(TAVRIN_LINE_TABLES_ONLY "$<$<CONFIG:RelWithDebInfo>:-g1>")

# tavrin_add_qml(<target> PREFIX <resource folder> [BASE <folder>] FILES <files...>)
# Puts QML files (and a folder's qmldir among them) into the target's resources at
# <PREFIX>/<path relative to BASE, default the current source folder>, as qt_add_resources
# would, and compiles the .qml ahead of time with qmlcachegen: loading a window's QML then runs
# the stored byte code instead of parsing and compiling the text at its first show. The text
# stays in the resources beside it. A target may take several calls with different prefixes.
# Untyped QML compiles to byte code only, with a warning at build time; nothing fails from it.
function(tavrin_add_qml target)
  cmake_parse_arguments(Q "" "PREFIX;BASE" "FILES" ${ARGN})
  get_target_property(uri ${target} QT_QML_MODULE_URI)
  if(NOT uri)
    # One QML module per target, only as the frame the compiler needs: nothing imports it by
    # name, every file is reached by its resource path, and a folder's qmldir is the one among
    # FILES. Its own generated qmldir lies apart, under /qt/qml.
    string(REPLACE "_" "." uri "${target}")
    string(REPLACE "." "/" uri_path "${uri}")
    qt_add_qml_module(${target}
      URI ${uri}
      VERSION 1.0
      RESOURCE_PREFIX /qt/qml
      OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/qml/${uri_path}
      NO_PLUGIN
      NO_GENERATE_QMLTYPES
      NO_IMPORT_SCAN
      NO_LINT
    )
  endif()
  if(Q_BASE)
    get_filename_component(base ${Q_BASE} ABSOLUTE)
  else()
    set(base ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(qml_files)
  set(other_files)
  foreach(file IN LISTS Q_FILES)
    get_filename_component(absolute ${file} ABSOLUTE)
    file(RELATIVE_PATH alias ${base} ${absolute})
    set_source_files_properties(${file} PROPERTIES QT_RESOURCE_ALIAS ${alias})
    if(file MATCHES "\\.(qml|js|mjs)$")
      list(APPEND qml_files ${file})
    else()
      list(APPEND other_files ${file})
    endif()
  endforeach()
  qt_target_qml_sources(${target} PREFIX ${Q_PREFIX} NO_QMLDIR_TYPES
    QML_FILES ${qml_files}
    RESOURCES ${other_files}
  )
endfunction()
