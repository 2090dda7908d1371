# Checks that every file under a tree of layers includes only its own layer
# and the layers below it (docs/design.md draws them):
#
#   cmake -DROOT=<the repository> [-DTREE=tools/krel_log] -P tests/check_layers.cmake
#
# A folder of the tree is a layer. The layers of each tree are listed here
# once, from the bottom up: src/ (krel's pipeline) and tools/krel_log/
# (krel-log's rooms, which stand on all of src/). A file of a layer may
# include a project header "layer/name.h" of that layer, of one before it
# in its tree's list, or of a tree the tree stands on. A quoted include
# that names no layer, a file outside the layers and an include of a layer
# above fail the check, one line each:
#
#   src/log/record.h:12: log includes "stats/accumulate.h", a layer above it
#
# CTest runs it on src/ as Layers.SourcesIncludeOnlyLayersBelow, on
# tools/krel_log/ as Layers.KrelLogRoomsIncludeOnlyRoomsBelow, and on
# tests/fixtures/layers as Layers.CheckFindsIncludesThatBreakTheLayers.
cmake_minimum_required(VERSION 3.25)

set(kSourceLayers time run config log stats report app)
# The text encodings; what every command stands on (options, outputs
# written whole, Krel's phases run for the figures); the log tools; the
# station's history; the exports; the page; the command list.
set(kKrelLogLayers text command logs history export page front)

if(NOT DEFINED ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<the repository> [-DTREE=src|tools/krel_log] -P check_layers.cmake")
endif()
if(NOT DEFINED TREE)
  set(TREE src)
endif()
if(TREE STREQUAL "src")
  set(kLayers ${kSourceLayers})
  set(kBelow "")
elseif(TREE STREQUAL "tools/krel_log")
  set(kLayers ${kKrelLogLayers})
  set(kBelow ${kSourceLayers})
else()
  message(FATAL_ERROR "check_layers.cmake: no layers for the tree ${TREE}")
endif()

file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/${TREE}/*.h" "${ROOT}/${TREE}/*.cc")
list(SORT sources)
set(faults 0)
foreach(source IN LISTS sources)
  string(REGEX REPLACE "^${TREE}/([^/]*)/.*$" "\\1" layer "${source}")
  list(FIND kLayers "${layer}" rank)
  if(rank EQUAL -1 OR layer STREQUAL source)
    message(NOTICE "${source}: lies in no layer of ${TREE}/")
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
    list(FIND kBelow "${included}" belowRank)
    if(includedRank EQUAL -1 AND NOT belowRank EQUAL -1)
      continue()
    elseif(includedRank EQUAL -1)
      message(NOTICE "${source}:${number}: includes \"${header}\", which lies in no layer of ${TREE}/")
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
message(STATUS "The ${count} files of ${TREE}/ include only their layers and those below")
