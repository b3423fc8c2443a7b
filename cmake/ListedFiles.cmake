# Sources, test programs and test scripts are listed by name in their folder's
# CMakeLists.txt, never globbed, and a listed file that is missing fails the
# configure (add_executable and add_library check sources; require_files
# checks files no target compiles, such as the browser tests' scripts).
#
# require_listed(<pattern> <listed>...) fails the configure when a file of the
# current folder matching <pattern> is not among <listed>, so a file added or
# renamed without its listing is never left out of the build or of CTest
# quietly.
function(require_listed pattern)
  file(GLOB found RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${pattern})
  foreach(file ${found})
    if(NOT file IN_LIST ARGN)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${file} is not listed in its CMakeLists.txt")
    endif()
  endforeach()
endfunction()

function(require_files)
  foreach(file ${ARGN})
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${file})
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${file} is listed but does not exist")
    endif()
  endforeach()
endfunction()
