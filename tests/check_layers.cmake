# Checks that every file under src/ includes only its own layer and the
# layers below it (docs/design.md draws them):
#
#   cmake -DROOT=<the repository> -P tests/check_layers.cmake
#
# A folder of src/ is a layer; `kLayers` lists them from the bottom up, and
# a file of a layer may include a project header "layer/name.h" of that
# layer or of one before it in the list. A quoted include that names no
# layer, a file outside the layers and an include of a layer above fail
# the check, one line each:
#
#   src/log/record.h:12: log includes "stats/accumulate.h", a layer above it
#
# CTest runs it on the tree as Layers.SourcesIncludeOnlyLayersBelow, and on
# tests/fixtures/layers as Layers.CheckFindsIncludesThatBreakTheLayers.
cmake_minimum_required(VERSION 3.25)

set(kLayers time run config log stats report app)

if(NOT DEFINED ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<the repository> -P check_layers.cmake")
endif()

file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/src/*.h" "${ROOT}/src/*.cc")
list(SORT sources)
set(faults 0)
foreach(source IN LISTS sources)
  string(REGEX REPLACE "^src/([^/]*)/.*$" "\\1" layer "${source}")
  list(FIND kLayers "${layer}" rank)
  if(rank EQUAL -1 OR layer STREQUAL source)
    message(NOTICE "${source}: lies in no layer of src/")
    math(EXPR faults "${faults} + 1")
    continue()
  endif()
  # One list element a line: the characters that CMake's lists treat
  # apart are replaced first (none of them matters to an include).
  file(READ "${ROOT}/${source}" text)
  foreach(special "[" "]" ";" "\\")
    string(REPLACE "${special}" "_" text "${text}")
  endforeach()
  string(REPLACE "\n" ";" lines "${text}")
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\"")
      continue()
    endif()
    set(header "${CMAKE_MATCH_1}")
    set(included "")
    if(header MATCHES "^([^/]+)/")
      set(included "${CMAKE_MATCH_1}")
    endif()
    list(FIND kLayers "${included}" includedRank)
    if(includedRank EQUAL -1)
      message(NOTICE "${source}:${number}: includes \"${header}\", which lies in no layer of src/")
      math(EXPR faults "${faults} + 1")
    elseif(includedRank GREATER rank)
      message(NOTICE "${source}:${number}: ${layer} includes \"${header}\", a layer above it")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()

list(LENGTH sources count)
if(faults GREATER 0)
  list(JOIN kLayers " < " order)
  set(places "places break")
  if(faults EQUAL 1)
    set(places "place breaks")
  endif()
  message(FATAL_ERROR "${faults} ${places} the layers (${order})")
endif()
message(STATUS "The ${count} files of src/ include only their layers and those below")
