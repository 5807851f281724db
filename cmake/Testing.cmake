# qb_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>])
# One test executable = one ctest entry. Labels select what the sanitizer runs cover:
#   threads  - exercises more than one thread (run under ThreadSanitizer)
#   decoder  - decodes outside input (network, files, scripts)
#   slow     - takes more than a few seconds
function(qb_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main qb_warnings)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    LABELS "${T_LABELS}"
    TIMEOUT 300
    ENVIRONMENT "QB_SOURCE_DIR=${PROJECT_SOURCE_DIR};QB_BINARY_DIR=${CMAKE_BINARY_DIR}")
endfunction()
