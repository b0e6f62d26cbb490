# Helpers shared by the folders' CMakeLists.txt files.

# Adds every subfolder of the current folder that has a CMakeLists.txt, in name order.
function(hayateban_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# hayateban_test(NAME SOURCES a.cpp b.cpp LIBS hb_core [LABEL unit|gui|e2e])
# One GoogleTest executable is one CTest test, built into the build's tests/; it runs with the program folder as
# its working folder, and that folder is its program folder.
function(hayateban_test name)
  cmake_parse_arguments(T "" "LABEL" "SOURCES;LIBS" ${ARGN})
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} hb_built_program_folder GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE HAYATEBAN_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data/"
                                             HAYATEBAN_TEST_OUTPUT="${CMAKE_BINARY_DIR}/test-output/")
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${HAYATEBAN_PROGRAM_DIR})
  # A test that hangs fails after ten minutes instead of holding up the whole run.
  set_tests_properties(${name} PROPERTIES LABELS ${T_LABEL} TIMEOUT 600)
  # Qt loads system libraries whose caches live until exit: their leaks are suppressed for window tests.
  set(lsan "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan_qt.supp")
  if(T_LABEL STREQUAL "gui")
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${lsan}")
  elseif(T_LABEL STREQUAL "e2e")
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${lsan}")
  endif()
endfunction()

# hayateban_benchmark(NAME SOURCES a.cpp LIBS hb_core): built into the build's bench/, reading the build's program
# folder.
function(hayateban_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} hb_built_program_folder benchmark::benchmark benchmark::benchmark_main)
endfunction()

# hayateban_program_data(ENTRY...): folders (named with a trailing '/') and files that a build rule lays out in
# the program folder; cmake/install.cmake installs each to share/hayateban/.
function(hayateban_program_data)
  set_property(GLOBAL APPEND PROPERTY HAYATEBAN_PROGRAM_DATA ${ARGN})
endfunction()

# hayateban_remove_from_program_folder(FOLDER): removes from the program folder the executables of FOLDER's
# targets (and its subfolders'), which builds made before they moved to tests/ and bench/ left there, so that
# the program folder holds only what a user runs.
function(hayateban_remove_from_program_folder folder)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE" AND EXISTS ${HAYATEBAN_PROGRAM_DIR}/${target})
      file(REMOVE ${HAYATEBAN_PROGRAM_DIR}/${target})
    endif()
  endforeach()
  get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(subfolder IN LISTS subfolders)
    hayateban_remove_from_program_folder(${subfolder})
  endforeach()
endfunction()
