# The engine's folders from the bottom up: a file of one folder includes only its own folder and those before
# it. platform/ is the Linux layer under everything; mate/ and book/ know nothing of each other's callers;
# search/ calls into both; learn/ fits and teaches on top of the search. Every other folder of the project
# (records/, game/ and the window subsystems) stands above the engine, so none of them is included here either.
# Run as: cmake -DROOT=<source folder> -P include_order.cmake; fails naming every include against the order.
cmake_minimum_required(VERSION 3.25)
set(order platform core mate book search learn)
set(above records game analysis app display play training viewing res tools tests bench fuzz data scripts)

set(faults "")
list(LENGTH order levels)
math(EXPR last "${levels} - 1")
foreach(level RANGE ${last})
  list(GET order ${level} folder)
  # A folder may include itself and the folders before it.
  math(EXPR next "${level} + 1")
  set(forbidden ${above})
  if(next LESS levels)
    list(SUBLIST order ${next} -1 higher)
    list(APPEND forbidden ${higher})
  endif()
  file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp)
  foreach(source ${sources})
    file(STRINGS ${ROOT}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    foreach(line ${includes})
      string(REGEX REPLACE "^[^\"]*\"([^\"/]+)/.*$" "\\1" top "${line}")
      if(top STREQUAL line)
        continue()  # a file beside it
      endif()
      # platform/gui is the Qt half of the platform layer: no engine folder may include it.
      if(line MATCHES "\"platform/gui/" AND NOT folder STREQUAL "platform")
        list(APPEND faults "${source}: ${line}")
      elseif(top IN_LIST forbidden)
        list(APPEND faults "${source}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "includes against the order ${order}:\n  ${text}")
endif()
message(STATUS "include order ${order}: kept")
