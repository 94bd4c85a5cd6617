# The station's Debian package (./run package): the programs a station runs, the module beside the
# host, the systemd user unit and the udev rules, depending only on the libraries they load at run
# time (worked out from the binaries by dpkg-shlibdeps). Tests, benchmarks and simulators stay out.
set(KAPRO_STATION_TARGETS kapro-host kapro-db producao kapro_db)
# What a station runs, built alone by ./run demo and ./run package (the demo adds its simulators).
add_custom_target(station)
add_dependencies(station ${KAPRO_STATION_TARGETS})

# Installed, the host still finds the module and the database layer in its own folder.
set_target_properties(${KAPRO_STATION_TARGETS} PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS ${KAPRO_STATION_TARGETS} RUNTIME DESTINATION opt/kapro/bin LIBRARY DESTINATION opt/kapro/bin)
install(FILES packaging/systemd/kapro-station.service DESTINATION usr/lib/systemd/user)
# Templates to edit: the unit's environment file (copied to ~/.config/kapro/) and the rules of the
# plant's own adapters (copied to /etc/udev/rules.d/).
install(FILES packaging/systemd/station.env packaging/udev/99-kapro-serial.rules DESTINATION usr/share/kapro)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kapro-station)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Kapro station maintainers <kapro@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Automated production station of the packing line")
set(CPACK_PACKAGING_INSTALL_PREFIX /)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip) # quick to build; the programs are small once stripped
include(CPack)
