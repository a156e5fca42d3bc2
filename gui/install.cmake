# cmake --install: the program and everything it reaches in one folder, PREFIX/lib/orvanta (the program, the
# engine, the COM runtime, regsvr, the player's files, Skins/, Langs/), each finding the others beside itself;
# PREFIX/bin/orvanta links to the program. The engine is then registered in the COM registry store of the user
# who installs (COMRT_REGISTRY, else ~/.config/comrt/registry), and a desktop entry with an icon is added.
# A staged install (DESTDIR) registers nothing: the packaged program's first user runs regsvr.
include(GNUInstallDirs)
set(ORVANTA_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/orvanta)

set_target_properties(orvanta tarnwick regsvr PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS orvanta regsvr RUNTIME DESTINATION ${ORVANTA_INSTALL_DIR})
install(TARGETS tarnwick comrt LIBRARY DESTINATION ${ORVANTA_INSTALL_DIR})
install(DIRECTORY ${ORVANTA_PLAYER_DIR}/ DESTINATION ${ORVANTA_INSTALL_DIR}/ruffle)
install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/Skins/ DESTINATION ${ORVANTA_INSTALL_DIR}/Skins)
install(FILES ${ORVANTA_ENGLISH_FILE} DESTINATION ${ORVANTA_INSTALL_DIR}/Langs)
# The help command opens it where no help file is installed.
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${ORVANTA_INSTALL_DIR})
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/desktop/orvanta.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

install(CODE "set(ORVANTA_DIR \"${ORVANTA_INSTALL_DIR}\")
set(ORVANTA_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
set(ORVANTA_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
set(ORVANTA_DESKTOP_TEMPLATE \"${CMAKE_CURRENT_SOURCE_DIR}/desktop/orvanta.desktop.in\")")
install(CODE [[
set(stage "$ENV{DESTDIR}")
set(program "${CMAKE_INSTALL_PREFIX}/${ORVANTA_DIR}/orvanta")
# PREFIX/bin/orvanta: a link to the program, which finds its files beside its own real path.
set(link "${stage}${CMAKE_INSTALL_PREFIX}/${ORVANTA_BINDIR}/orvanta")
file(MAKE_DIRECTORY "${stage}${CMAKE_INSTALL_PREFIX}/${ORVANTA_BINDIR}")
file(RELATIVE_PATH target "${CMAKE_INSTALL_PREFIX}/${ORVANTA_BINDIR}" "${program}")
file(CREATE_LINK "${target}" "${link}" SYMBOLIC)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${link}")
message(STATUS "Installing: ${link} -> ${target}")

# The desktop entry starts the installed program.
set(ORVANTA_BIN "${CMAKE_INSTALL_PREFIX}/${ORVANTA_BINDIR}/orvanta")
set(ORVANTA_ICON "${CMAKE_INSTALL_PREFIX}/${ORVANTA_DATADIR}/icons/hicolor/scalable/apps/orvanta.svg")
set(entry "${stage}${CMAKE_INSTALL_PREFIX}/${ORVANTA_DATADIR}/applications/orvanta.desktop")
configure_file("${ORVANTA_DESKTOP_TEMPLATE}" "${entry}" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${entry}")
message(STATUS "Installing: ${entry}")

if(stage STREQUAL "")
  set(engine "${CMAKE_INSTALL_PREFIX}/${ORVANTA_DIR}/libtarnwick.so")
  execute_process(COMMAND "${CMAKE_INSTALL_PREFIX}/${ORVANTA_DIR}/regsvr" "${engine}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "The engine could not be registered: ${CMAKE_INSTALL_PREFIX}/${ORVANTA_DIR}/regsvr ${engine}")
  endif()
else()
  message(STATUS "Not registering the engine in a staged install: once installed, run "
                 "${CMAKE_INSTALL_PREFIX}/${ORVANTA_DIR}/regsvr ${CMAKE_INSTALL_PREFIX}/${ORVANTA_DIR}/libtarnwick.so")
endif()
]])
