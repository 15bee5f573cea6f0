# Run at install time (cmake --install, or CPack): the examples that name
# the installed programs, made from the prefix being installed to. The
# files are made in a directory of the build's own for this destination,
# so that installs to other places at the same time keep apart, and then
# installed as any file is (under DESTDIR too).
set(QSOTRAK_BINDIR "${CMAKE_INSTALL_PREFIX}/bin")
set(QSOTRAK_DOOR "${QSOTRAK_BINDIR}/qsotrak")
string(MD5 destination "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(stage "${QSOTRAK_STAGE_DIR}/${destination}")
foreach(example qsotrak-scores.service qsotrak-scores.cron frontends/qsotrak-node)
  get_filename_component(name ${example} NAME)
  configure_file("${QSOTRAK_SOURCE_DIR}/samples/${example}.in" "${stage}/${name}" @ONLY)
endforeach()
set(examples "${CMAKE_INSTALL_PREFIX}/share/doc/qsotrak/examples")
file(INSTALL "${stage}/qsotrak-scores.service" "${stage}/qsotrak-scores.cron" DESTINATION "${examples}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(INSTALL "${stage}/qsotrak-node" DESTINATION "${examples}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                      WORLD_EXECUTE)
