# ringshot_add_test_suite(NAME SOURCES ... [LABELS ...] [LIBRARIES ...] [COMMA_LOCALES])
# One gtest executable per suite. Label "unit" suites also run under the sanitizer build, and a
# second time (NAME_ru_RU, label "locale") with the whole process in the ru_RU.UTF-8 locale,
# which writes 1,5 for one and a half; "gl", "jvm" and "net" suites need an offscreen GL
# context, the JVM or loopback sockets. COMMA_LOCALES: the suite starts programs under the
# comma locales itself (RINGSHOT_LOCALE_DIR is their LOCPATH).
include(CTest)
find_package(GTest REQUIRED)

set(RINGSHOT_LOCALE_DIR ${CMAKE_BINARY_DIR}/locales)

# Made on the first suite, where the build's compile options are already set.
function(ringshot_add_test_support)
  if(TARGET ringshot_test_locale)
    return()
  endif()
  # The comma locales are compiled once per build folder, without root, before the suites that
  # use them (a ctest fixture).
  add_test(NAME comma_locales COMMAND ${CMAKE_SOURCE_DIR}/scripts/make-test-locales ${RINGSHOT_LOCALE_DIR})
  set_tests_properties(comma_locales PROPERTIES FIXTURES_SETUP comma_locales LABELS "locale")
  # Sets the process locale in the suites' second run (tests/LocaleEnvironment.cpp).
  add_library(ringshot_test_locale OBJECT ${CMAKE_SOURCE_DIR}/tests/LocaleEnvironment.cpp)
  target_link_libraries(ringshot_test_locale PRIVATE GTest::gtest)
  target_compile_options(ringshot_test_locale PRIVATE ${RINGSHOT_WARNINGS} -O0)
endfunction()

function(ringshot_add_test_suite name)
  cmake_parse_arguments(SUITE "COMMA_LOCALES" "" "SOURCES;LABELS;LIBRARIES" ${ARGN})
  if(NOT SUITE_LABELS)
    set(SUITE_LABELS unit)
  endif()
  if(RINGSHOT_SANITIZE AND NOT "unit" IN_LIST SUITE_LABELS)
    return()
  endif()
  ringshot_add_test_support()
  add_executable(${name} ${SUITE_SOURCES})
  # Test code is compiled without optimisation (the game library keeps its own): gtest-heavy
  # files build twice as fast, and the suites spend their time in the library anyway.
  target_compile_options(${name} PRIVATE ${RINGSHOT_WARNINGS} -O0)
  # Tests, benches and fuzzers sit above every layer: they see the whole source root.
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE game GTest::gtest GTest::gmock GTest::gtest_main ringshot_test_locale
    ${SUITE_LIBRARIES})
  set(environment "RINGSHOT_RESOURCES=${CMAKE_SOURCE_DIR}/Resources;RINGSHOT_SOURCE_DIR=${CMAKE_SOURCE_DIR};RINGSHOT_BUILD_DIR=${CMAKE_BINARY_DIR};RINGSHOT_LOCALE_DIR=${RINGSHOT_LOCALE_DIR};SDL_VIDEODRIVER=offscreen;ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS "${SUITE_LABELS}" ENVIRONMENT "${environment}" TIMEOUT 600)
  if(SUITE_COMMA_LOCALES)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED comma_locales)
  endif()
  # The sanitizer build runs each suite once; the comma locale is the plain build's concern.
  if("unit" IN_LIST SUITE_LABELS AND NOT RINGSHOT_SANITIZE)
    add_test(NAME ${name}_ru_RU COMMAND ${name})
    set_tests_properties(${name}_ru_RU PROPERTIES LABELS "locale" FIXTURES_REQUIRED comma_locales TIMEOUT 600
      ENVIRONMENT "${environment};LOCPATH=${RINGSHOT_LOCALE_DIR};LC_ALL=ru_RU.UTF-8;RINGSHOT_TEST_LOCALE=ru_RU.UTF-8")
  endif()
endfunction()
