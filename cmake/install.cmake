# Install rules and the Debian package (scripts/package).
#
# The program and its program-folder files live in a folder of their own
# (lib/orvessa); bin/orvessa is a relative link to the program. The program
# takes its folder from its own file (/proc/self/exe), not from the link, so
# it finds HAND-M.CUR, Splash/ and x/ beside itself.
include(GNUInstallDirs)

set(ORVESSA_INSTALL_PROGRAMDIR "lib/orvessa" CACHE STRING
    "Folder of the program and its program-folder files, under the prefix")
set(ORVESSA_APP_ID example.velmoran.Orvessa)
set(dist ${CMAKE_SOURCE_DIR}/dist)
set(staged ${CMAKE_BINARY_DIR}/install-staged)

install(TARGETS orvessa RUNTIME DESTINATION ${ORVESSA_INSTALL_PROGRAMDIR})
install(FILES resources/HAND-M.CUR DESTINATION ${ORVESSA_INSTALL_PROGRAMDIR})

# The link's target relative to the link, so the tree can be moved (DESTDIR).
file(RELATIVE_PATH link_target /prefix/${CMAKE_INSTALL_BINDIR}
     /prefix/${ORVESSA_INSTALL_PROGRAMDIR}/orvessa)
file(MAKE_DIRECTORY ${staged})
file(CREATE_LINK ${link_target} ${staged}/orvessa SYMBOLIC)
install(FILES ${staged}/orvessa DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${dist}/${ORVESSA_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${dist}/${ORVESSA_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${dist}/icons/hicolor
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${dist}/icons/orvessa.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Manual page and changelog (of a native package), compressed as Debian wants them
# (-n: no name or time stamp, so the package is reproducible).
find_program(GZIP_PROGRAM gzip REQUIRED)
foreach(pair "orvessa.1;orvessa.1.gz" "debian/changelog;changelog.gz")
  list(GET pair 0 from)
  list(GET pair 1 to)
  add_custom_command(OUTPUT ${staged}/${to}
    COMMAND ${GZIP_PROGRAM} -9n -c ${dist}/${from} > ${staged}/${to}
    DEPENDS ${dist}/${from} VERBATIM)
  list(APPEND compressed ${staged}/${to})
endforeach()
add_custom_target(orvessa_compressed_docs ALL DEPENDS ${compressed})
install(FILES ${staged}/orvessa.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${staged}/changelog.gz ${dist}/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/orvessa)

# --- the Debian package ---------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvessa)
set(CPACK_PACKAGE_VENDOR Velmoran)
set(CPACK_PACKAGE_CONTACT "Velmoran <orvessa@velmoran.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "export one table of a MySQL or MariaDB database as XML")
# CPack puts the summary first and indents these lines; an empty line
# separates paragraphs.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Orvessa is a small desktop wizard. It connects to a MySQL or MariaDB server
through ODBC with the five login values it remembers (server, user,
password, database, port), lists the tables of the database, reads every
row of the table you pick and turns it into XML under tag names you can
change. The XML is shown in an editable preview and written to the file
you choose.

The package registers MariaDB Connector/ODBC under the driver name
'MySQL ODBC 5.1 Driver' when no driver of that name exists.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.velmoran.example/orvessa/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# odbcinst: the maintainer scripts register the driver with it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "unixodbc, odbcinst, odbc-mariadb")
# qt6-wayland: a Wayland session without XWayland needs Qt's Wayland platform.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation2, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${dist}/debian/postinst ${dist}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
