# Install rules and the Debian package (cmake --install BUILD [--prefix P]; cpack -G DEB in BUILD).
# Below the prefix: the program in bin/, the command-line tools in lib/hayateban/ (their names are too plain
# for the command path), the program folder's data in share/hayateban/ (platform/folders.cpp finds it there),
# the menu entry, its icon, the record types and the metainfo where the desktop looks for them.

install(TARGETS hayateban RUNTIME DESTINATION ${HAYATEBAN_INSTALL_BIN_DIR})

# Every tool of tools/ (tools/X builds X) but make-mode-data, which only lays the build's program folder out.
file(GLOB tool_lists RELATIVE ${CMAKE_SOURCE_DIR}/tools CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/*/CMakeLists.txt)
foreach(list IN LISTS tool_lists)
  get_filename_component(tool ${list} DIRECTORY)
  if(TARGET ${tool} AND NOT tool STREQUAL "make-mode-data")
    install(TARGETS ${tool} RUNTIME DESTINATION ${HAYATEBAN_INSTALL_TOOL_DIR})
  endif()
endforeach()
install(PROGRAMS ${CMAKE_SOURCE_DIR}/tools/make-voices/make-voices DESTINATION ${HAYATEBAN_INSTALL_TOOL_DIR})
if(BUILD_SHARED_LIBS)
  install(DIRECTORY ${CMAKE_BINARY_DIR}/lib/ DESTINATION ${HAYATEBAN_INSTALL_TOOL_DIR} FILES_MATCHING PATTERN "*.so")
endif()

# The data the build laid out in the program folder: the folders and files the rules that make them named
# (hayateban_program_data), without the build's stamps.
get_property(program_data GLOBAL PROPERTY HAYATEBAN_PROGRAM_DATA)
list(REMOVE_DUPLICATES program_data)
foreach(entry IN LISTS program_data)
  if(entry MATCHES "/$")
    install(DIRECTORY ${HAYATEBAN_PROGRAM_DIR}/${entry} DESTINATION ${HAYATEBAN_INSTALL_DATA_DIR}/${entry}
            PATTERN ".*made" EXCLUDE)
  else()
    get_filename_component(folder ${entry} DIRECTORY)
    install(FILES ${HAYATEBAN_PROGRAM_DIR}/${entry} DESTINATION ${HAYATEBAN_INSTALL_DATA_DIR}/${folder})
  endif()
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION share/doc/hayateban)

if(HAYATEBAN_GUI)
  set(desktop ${CMAKE_SOURCE_DIR}/data/desktop)
  install(FILES ${desktop}/${HAYATEBAN_APP_ID}.desktop DESTINATION share/applications)
  install(FILES ${desktop}/${HAYATEBAN_APP_ID}.metainfo.xml DESTINATION share/metainfo)
  install(FILES ${desktop}/${HAYATEBAN_APP_ID}.xml DESTINATION share/mime/packages)
  install(DIRECTORY ${HAYATEBAN_ICON_DIR}/ DESTINATION share/icons/hicolor PATTERN ".*made" EXCLUDE)
endif()

# cpack -G DEB: a package for /usr that apt installs with its libraries (found by dpkg-shlibdeps), the fonts
# the pictures and windows use and Qt's Japanese texts. Debian's own triggers refresh the menu, icon and
# record-type caches.
set(CPACK_PACKAGE_NAME hayateban)
set(CPACK_PACKAGE_VERSION 1.01)
set(CPACK_PACKAGE_CONTACT "Hayateban developers <hayateban@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "shogi (Japanese chess) application with its own engine")
set(CPACK_PACKAGE_DESCRIPTION "Play the built-in engine at graded strengths, analyse positions and game records,
study with problems, quizzes and lessons, and keep records in CSA and KIF.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic, fonts-ipafont-mincho, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hicolor-icon-theme")
set(CPACK_GENERATOR DEB)
include(CPack)
