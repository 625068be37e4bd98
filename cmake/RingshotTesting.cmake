# ringshot_add_test_suite(NAME SOURCES ... [LABELS ...] [LIBRARIES ...])
# One gtest executable per suite. Label "unit" suites also run under the sanitizer build;
# "gl", "jvm" and "net" suites need an offscreen GL context, the JVM or loopback sockets.
include(CTest)
find_package(GTest REQUIRED)

function(ringshot_add_test_suite name)
  cmake_parse_arguments(SUITE "" "" "SOURCES;LABELS;LIBRARIES" ${ARGN})
  if(NOT SUITE_LABELS)
    set(SUITE_LABELS unit)
  endif()
  if(RINGSHOT_SANITIZE AND NOT "unit" IN_LIST SUITE_LABELS)
    return()
  endif()
  add_executable(${name} ${SUITE_SOURCES})
  # Test code is compiled without optimisation (the game library keeps its own): gtest-heavy
  # files build twice as fast, and the suites spend their time in the library anyway.
  target_compile_options(${name} PRIVATE ${RINGSHOT_WARNINGS} -O0)
  # Tests, benches and fuzzers sit above every layer: they see the whole source root.
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE game GTest::gtest GTest::gmock GTest::gtest_main ${SUITE_LIBRARIES})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS "${SUITE_LABELS}"
    ENVIRONMENT "RINGSHOT_RESOURCES=${CMAKE_SOURCE_DIR}/Resources;RINGSHOT_SOURCE_DIR=${CMAKE_SOURCE_DIR};RINGSHOT_BUILD_DIR=${CMAKE_BINARY_DIR};SDL_VIDEODRIVER=offscreen;ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    TIMEOUT 600)
endfunction()
