# Installing and packaging: where the programs, the menu entry, the icons,
# the AppStream metainfo and the man pages go under the install prefix, and
# the Debian package CPack makes of them. Included last, once every program
# target exists. One reverse-DNS id names the desktop entry, the metainfo
# and the icon, so the desktop and software centres tie the three together.
include(GNUInstallDirs)

set(TARVELLO_APP_ID org.tarvello.Tarvello)
set(desktop_dir ${CMAKE_SOURCE_DIR}/resources/desktop)
set(man_dir ${CMAKE_INSTALL_MANDIR}/man1)
set(icon_sizes 16 32 48 64 128 256)

# Man pages are installed gzip-compressed, as Debian keeps them; -n leaves
# the name and time out, so the same page gives the same package.
set(man_pages)
function(tarvello_man_page source)
    get_filename_component(name ${source} NAME)
    set(compressed ${CMAKE_BINARY_DIR}/man/${name}.gz)
    add_custom_command(OUTPUT ${compressed}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
                       COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" sh ${source} ${compressed}
                       DEPENDS ${source} VERBATIM)
    install(FILES ${compressed} DESTINATION ${man_dir})
    set(man_pages ${man_pages} ${compressed} PARENT_SCOPE)
endfunction()

install(TARGETS tarvello tarvello-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
tarvello_man_page(${CMAKE_SOURCE_DIR}/shell/tarvello.1)
tarvello_man_page(${CMAKE_SOURCE_DIR}/cli/tarvello-cli.1)
add_custom_target(man_pages ALL DEPENDS ${man_pages})

install(FILES ${desktop_dir}/${TARVELLO_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size ${icon_sizes})
    install(FILES ${desktop_dir}/icons/${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${TARVELLO_APP_ID}.png)
endforeach()
install(FILES ${desktop_dir}/icons/scalable.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${TARVELLO_APP_ID}.svg)
install(FILES ${desktop_dir}/${TARVELLO_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# Debian names the documentation folder after the package and keeps the
# licence terms there as "copyright".
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${desktop_dir}/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tarvello)

# The install test: a fresh `cmake --install` into a folder of the test's
# own, compared file by file with the list the test itself holds (so a rule
# that goes missing is noticed); the menu entry and the metainfo are checked
# by their validators where they are installed.
find_program(TARVELLO_DESKTOP_VALIDATE desktop-file-validate)
find_program(TARVELLO_APPSTREAMCLI appstreamcli)
add_test(NAME install_files
         COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
                 -DPREFIX=${CMAKE_BINARY_DIR}/tests/install-root
                 -DBINDIR=${CMAKE_INSTALL_BINDIR} -DDATADIR=${CMAKE_INSTALL_DATADIR}
                 -DMANDIR=${CMAKE_INSTALL_MANDIR}
                 -DVERSION=${PROJECT_VERSION} -DAPP_ID=${TARVELLO_APP_ID}
                 -DDESKTOP_VALIDATE=${TARVELLO_DESKTOP_VALIDATE}
                 -DAPPSTREAMCLI=${TARVELLO_APPSTREAMCLI}
                 -P ${CMAKE_SOURCE_DIR}/tests/install/check_install.cmake)
set_tests_properties(install_files PROPERTIES TIMEOUT 60)

# The Debian package: `make package` (cpack -G DEB in the build folder).
# dpkg-shlibdeps finds the libraries the programs link; the fonts are named
# by hand, since the fixed layout of the windows is drawn in DejaVu Sans
# Mono and Liberation Sans, which no library dependency brings in.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvello)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tarvello developers")
set(CPACK_PACKAGE_CONTACT "The Tarvello developers <developers@tarvello.org>"
    CACHE STRING "Maintainer of the Debian package")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "EPROM programmer for a parallel-port board")
set(CPACK_PACKAGE_DESCRIPTION
    "Tarvello drives a small EPROM programming board on the PC's parallel printer port: it reads, \
blank-checks, programs and verifies 2764, 27128, 27256 and 27512 EPROMs, and has a hex editor \
for the 64 KB chip image. A simulated board lets it run without hardware.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://tarvello.org/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, fonts-liberation")
include(CPack)
