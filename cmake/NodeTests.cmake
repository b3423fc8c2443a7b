# Test files run by node's test runner: add_node_tests registers each listed
# <name>.test.js of the current folder as the CTest test <PREFIX>_<name>,
# run from the source tree against executables of this build (APP_DIR is the
# application folder, BUILD_DIR the build folder for test-only executables).
# Listed files must exist, and every *.test.js of the folder must be listed
# (in NAMES, or in ALSO_LISTED when another folder registers it).
#
#   add_node_tests(PREFIX browser TIMEOUT 600 NAMES agenda registry)
#   add_node_tests(PREFIX reliability TIMEOUT 300 LABELS reliability NAMES load)
function(add_node_tests)
  cmake_parse_arguments(NT "" "PREFIX;TIMEOUT;LABELS" "NAMES;ALSO_LISTED" ${ARGN})
  find_program(NODE_EXECUTABLE node REQUIRED)
  list(TRANSFORM NT_NAMES APPEND .test.js OUTPUT_VARIABLE files)
  require_files(${files})
  require_listed(*.test.js ${files} ${NT_ALSO_LISTED})
  foreach(test_name ${NT_NAMES})
    add_test(NAME ${NT_PREFIX}_${test_name}
             COMMAND ${NODE_EXECUTABLE} --test ${CMAKE_CURRENT_SOURCE_DIR}/${test_name}.test.js
             WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
    set_tests_properties(${NT_PREFIX}_${test_name} PROPERTIES
      ENVIRONMENT "APP_DIR=${APP_DIR};BUILD_DIR=${CMAKE_BINARY_DIR};FIREBIRD=${APP_DIR}/firebird"
      TIMEOUT ${NT_TIMEOUT})
    if(NT_LABELS)
      set_tests_properties(${NT_PREFIX}_${test_name} PROPERTIES LABELS ${NT_LABELS})
    endif()
  endforeach()
endfunction()
