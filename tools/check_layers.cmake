# Fails when a source file includes a header of a higher layer, or refers
# to a symbol weakly (in a static library a weak reference does not pull in
# its object, so the symbol can silently be null: modules register
# explicitly instead).
#   cmake -DSRC=<checkout>/src -P tools/check_layers.cmake
#
# The layers, lowest first; a file may include its own layer and the ones
# below it, never one above:
#   0 types      zytypes.h and the platform interface (platform/*.h)
#   1 base       base/: error log, guarded allocation, messages, profiler
#                marks, module resets
#   2 machine    the core (the files directly in src/, with osd.h, the one
#                interface of the host that the core calls) and its parts:
#                formats/, graphics/, cpu/, sndchips/, devices/
#   3 boardvideo boardvideo/: a board's video hardware
#   4 drivers    drivers/
#   5 ui         ui/
#   6 host       host/: start-up, options, front end and osd.h's implementation
#   7 back ends  platform/*.cpp and platform/sdl/: the operating-system back ends
# A driver and its video hardware share the video's header; outside the two
# folders only the registration of the games (host/modules.cpp) may include
# either.
# Includes are written from src/ ("graphics/gfx.h").

if(NOT SRC)
  message(FATAL_ERROR "usage: cmake -DSRC=<checkout>/src -P check_layers.cmake")
endif()

get_filename_component(SRC "${SRC}" ABSOLUTE)
set(layer_names types base machine boardvideo drivers ui host backends)

# Sets ${out} to the layer number of a path relative to src/.
function(layer_of path out)
  if(path MATCHES "^base/")
    set(n 1)
  elseif(path MATCHES "^(formats|graphics|cpu|sndchips|devices)/")
    set(n 2)
  elseif(path MATCHES "^boardvideo/")
    set(n 3)
  elseif(path MATCHES "^drivers/")
    set(n 4)
  elseif(path MATCHES "^ui/")
    set(n 5)
  elseif(path MATCHES "^host/")
    set(n 6)
  elseif(path MATCHES "^platform/[^/]+\\.h$")
    set(n 0)
  elseif(path MATCHES "^platform/")
    set(n 7)
  elseif(path STREQUAL "zytypes.h")
    set(n 0)
  elseif(NOT path MATCHES "/")
    set(n 2)
  else()
    message(FATAL_ERROR "${path}: in no layer; add its folder to tools/check_layers.cmake")
  endif()
  set(${out} ${n} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE ${SRC} ${SRC}/*.h ${SRC}/*.cpp)
list(SORT sources)
set(faults 0)
foreach(file ${sources})
  layer_of(${file} from)
  file(STRINGS ${SRC}/${file} weak REGEX "__attribute__[ \t]*\\(\\([ \t]*weak|#[ \t]*pragma[ \t]+weak")
  if(weak)
    message("${file}: a weak symbol reference")
    math(EXPR faults "${faults} + 1")
  endif()
  file(STRINGS ${SRC}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" target "${line}")
    if(NOT EXISTS ${SRC}/${target})
      message("${file}: includes \"${target}\", which is not under src/")
      math(EXPR faults "${faults} + 1")
      continue()
    endif()
    layer_of(${target} to)
    list(GET layer_names ${from} from_name)
    list(GET layer_names ${to} to_name)
    if(to GREATER from)
      message("${file} (${from_name}) includes ${target} (${to_name}), a higher layer")
      math(EXPR faults "${faults} + 1")
    elseif((to EQUAL 3 OR to EQUAL 4) AND NOT (from EQUAL 3 OR from EQUAL 4)
           AND NOT file STREQUAL "host/modules.cpp")
      message("${file} includes ${target}: only the game registration names a board")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()

list(LENGTH sources count)
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} fault(s): includes across a forbidden edge or weak references")
endif()
message("${count} files: every include points down, no weak references")
