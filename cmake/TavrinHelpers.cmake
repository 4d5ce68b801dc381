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
