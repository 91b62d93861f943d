# Run by cpack on the staged install before it packs it. For the Debian
# package: the game goes to /usr/games, and the documentation folder gets the
# changelog and the machine-readable copyright file (which carries the
# licence, so LICENSE itself goes), and the binary loses the sections Debian's
# own packaging strips too. The data folder keeps its
# place, so the path the binary finds it by is the same.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(root ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
file(MAKE_DIRECTORY ${root}/games)
file(RENAME ${root}/${CPACK_COGMIRE_BINDIR}/cogmire ${root}/games/cogmire)
file(GLOB left ${root}/${CPACK_COGMIRE_BINDIR}/*)
if(NOT left)
  file(REMOVE_RECURSE ${root}/${CPACK_COGMIRE_BINDIR})
endif()
file(COPY ${CPACK_COGMIRE_DEB_DIR}/changelog.gz ${CPACK_COGMIRE_DEB_DIR}/copyright
     DESTINATION ${root}/${CPACK_COGMIRE_DOCDIR})
file(REMOVE ${root}/${CPACK_COGMIRE_DOCDIR}/LICENSE)
execute_process(COMMAND ${CPACK_COGMIRE_STRIP} --remove-section=.comment --remove-section=.note
                        ${root}/games/cogmire COMMAND_ERROR_IS_FATAL ANY)
