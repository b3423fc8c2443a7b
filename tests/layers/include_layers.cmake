# The layering of src/ (docs/architecture.md, "Layers") checked on the
# sources: every quoted include that names a folder of src/ ("data/settings.h")
# must point to the including file's own part or to one below it. Run by
# CTest as include_layers:
#   cmake -DSRC=<source tree>/src -P include_layers.cmake
# It prints every upward include (the file and what it includes) and fails when
# there is one. Includes of other roots (system and Firebird headers, the
# setup tool's "schema_version.h") are no layer of ours and are not checked.
#
# A part is a folder of src/, or one of its subfolders where the folder has
# parts of its own (web/common, web/server, web/page; pages/common,
# pages/registry, pages/agenda); web/app_handler.h is the part "web".

cmake_minimum_required(VERSION 3.25)

if(NOT SRC)
  message(FATAL_ERROR "usage: cmake -DSRC=<source tree>/src -P include_layers.cmake")
endif()

# What each part may include besides itself. The platform (rtl, db, web,
# report) knows nothing of clinics, and db, web and report use only rtl;
# inside web, server/ and page/ share common/ and the seam app_handler.h
# and never include each other. Above the platform, each layer may use the
# layers below it: printing_layout, data, printing, pages, host.
set(web_parts web web/common web/server web/page)
set(platform rtl db report ${web_parts})
set(allowed_rtl "")
set(allowed_db rtl)
set(allowed_report rtl)
set(allowed_web rtl)
set(allowed_web/common rtl web)
set(allowed_web/server rtl web web/common)
set(allowed_web/page rtl web web/common)
set(allowed_printing_layout ${platform})
set(allowed_data printing_layout ${platform})
set(allowed_printing data printing_layout ${platform})
# Pages use the page framework, never the server's insides (web/server).
set(below_pages printing data printing_layout rtl db report web web/common web/page)
set(allowed_pages/common ${below_pages})
set(allowed_pages/registry pages/common ${below_pages})
# The agenda opens the registry's pages (navigation): it may include their
# page headers (pages/registry/u*.h) and nothing else of the registry; the
# registry never includes the agenda.
set(allowed_pages/agenda pages/common ${below_pages})
set(allowed_host pages/agenda pages/registry pages/common printing data printing_layout
                 ${platform})

# Includes allowed to break the rules above, each named exactly as
# "<including file>><included header>" (none today); one no longer found is
# reported so that it is taken off the list.
set(known_exceptions)

set(folders rtl db report web printing_layout data printing pages host)
set(split_folders web pages)

# The part of a path relative to src/ ("web/server/x.h" -> "web/server"), or
# "" when its first folder is not one of src/.
function(part_of path out)
  set(result "")
  if(path MATCHES "^([^/]+)/(.*)$")
    set(first ${CMAKE_MATCH_1})
    set(rest ${CMAKE_MATCH_2})
    if(first IN_LIST folders)
      set(result ${first})
      if(first IN_LIST split_folders AND rest MATCHES "^([^/]+)/")
        set(result ${first}/${CMAKE_MATCH_1})
      endif()
    endif()
  endif()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

set(upward "")
set(used_exceptions "")
set(checked 0)
get_filename_component(SRC "${SRC}" ABSOLUTE)
file(GLOB_RECURSE sources RELATIVE ${SRC} ${SRC}/*.h ${SRC}/*.cpp)
if(NOT sources)
  message(FATAL_ERROR "No sources under ${SRC}")
endif()
list(SORT sources)
foreach(source ${sources})
  part_of(${source} from)
  if("${from}" STREQUAL "")
    continue()
  endif()
  file(STRINGS ${SRC}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${lines})
    if(NOT line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      continue()
    endif()
    set(header ${CMAKE_MATCH_1})
    part_of(${header} to)
    if("${to}" STREQUAL "" OR "${to}" STREQUAL "${from}")
      continue()
    endif()
    math(EXPR checked "${checked} + 1")
    set(ok FALSE)
    if(to IN_LIST allowed_${from})
      set(ok TRUE)
    elseif(from STREQUAL "pages/agenda" AND header MATCHES "^pages/registry/u[^/]*\\.h$")
      set(ok TRUE)
    endif()
    if(NOT ok)
      if("${source}>${header}" IN_LIST known_exceptions)
        list(APPEND used_exceptions "${source}>${header}")
      else()
        set(why "${from} may not include ${to}")
        if(from STREQUAL "pages/agenda" AND to STREQUAL "pages/registry")
          set(why "of pages/registry, pages/agenda includes only the page headers u*.h")
        endif()
        list(APPEND upward "${source}: #include \"${header}\" (${why})")
      endif()
    endif()
  endforeach()
endforeach()

foreach(exception ${known_exceptions})
  if(NOT exception IN_LIST used_exceptions)
    message(STATUS "No longer needed, take it off known_exceptions: ${exception}")
  endif()
endforeach()
if(upward)
  list(JOIN upward "\n  " text)
  message(FATAL_ERROR "Includes that point up a layer (docs/architecture.md, \"Layers\"):\n  ${text}")
endif()
message(STATUS "${checked} includes across parts checked: none points up")
