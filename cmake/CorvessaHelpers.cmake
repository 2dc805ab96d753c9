# corvessa_area(<name> SOURCES ... [LIBS ...])
#   A static library corvessa_<name> of one area's commands, linked against the
#   command core and, automatically, into the program.
function(corvessa_area name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(corvessa_${name} STATIC ${A_SOURCES})
  target_link_libraries(corvessa_${name} PUBLIC corvessa_core ${A_LIBS})
  set_property(GLOBAL APPEND PROPERTY CORVESSA_AREA_LIBRARIES corvessa_${name})
endfunction()

# corvessa_host_test(<name> SOURCES ... [LIBS ...])
#   A GoogleTest executable (with gtest_main and the command harness of
#   src/lib/test_support) registered with CTest.
function(corvessa_host_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE corvessa_test_support ${T_LIBS} GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()
