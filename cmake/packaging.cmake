# Installing: where the programs, the menu entry, the icons, the AppStream
# metainfo and the man pages go under the install prefix. The Debian
# package (debian/, `make package`) installs through these rules. Included
# last, once every program target exists. One reverse-DNS id names the
# desktop entry, the metainfo and the icon, so the desktop and software
# centres tie the three together.
include(GNUInstallDirs)

set(TARVELLO_APP_ID org.tarvello.Tarvello)
set(desktop_dir ${CMAKE_SOURCE_DIR}/resources/desktop)
set(man_dir ${CMAKE_INSTALL_MANDIR}/man1)
set(icon_sizes 16 32 48 64 128 256)

# The date of this version is the date of the newest release in the
# metainfo (the install test holds that release to the project's version);
# the man pages' title lines take it from there, as YYYY-MM-DD, the form
# mandoc and man-db read.
file(READ ${desktop_dir}/${TARVELLO_APP_ID}.metainfo.xml metainfo_text)
string(REGEX MATCH "<release version=\"[^\"]*\" date=\"([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])\""
       newest_release "${metainfo_text}")
if(NOT newest_release)
    message(FATAL_ERROR "the newest <release> in the metainfo has no date in the form YYYY-MM-DD")
endif()
set(TARVELLO_RELEASE_DATE ${CMAKE_MATCH_1})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${desktop_dir}/${TARVELLO_APP_ID}.metainfo.xml)

# Man pages: the source's title line holds @TARVELLO_RELEASE_DATE@ and
# @PROJECT_VERSION@, filled in here; the page is installed gzip-compressed,
# as Debian keeps them (-n leaves the name and time out, so the same page
# gives the same package).
set(man_pages)
function(tarvello_man_page source)
    get_filename_component(name ${source} NAME)
    set(page ${CMAKE_BINARY_DIR}/man/${name})
    configure_file(${source} ${page} @ONLY)
    set(compressed ${page}.gz)
    add_custom_command(OUTPUT ${compressed}
                       COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" sh ${page} ${compressed}
                       DEPENDS ${page} VERBATIM)
    install(FILES ${compressed} DESTINATION ${man_dir})
    set(man_pages ${man_pages} ${compressed} PARENT_SCOPE)
endfunction()

install(TARGETS tarvello tarvello-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
tarvello_man_page(${CMAKE_SOURCE_DIR}/shell/tarvello.1)
tarvello_man_page(${CMAKE_SOURCE_DIR}/cli/tarvello-cli.1)
add_custom_target(man_pages ALL DEPENDS ${man_pages})

install(FILES ${desktop_dir}/${TARVELLO_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The image formats as MIME types, for the types the system's database
# lacks, so a file manager offers the menu entry for them. Debian's
# shared-mime-info rebuilds its cache from this folder by a trigger.
install(FILES ${desktop_dir}/${TARVELLO_APP_ID}.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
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
# licence terms there as "copyright", in its machine-readable form.
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tarvello)

# The install test: a fresh `cmake --install` into a folder of the test's
# own, compared file by file with the list the test itself holds (so a rule
# that goes missing is noticed); the menu entry, the MIME types, the
# metainfo and the man pages are checked by their validators where they are
# installed, and the
# version and date they carry against the project's and the Debian
# changelog's.
if(TARVELLO_TESTS)
    find_program(TARVELLO_DESKTOP_VALIDATE desktop-file-validate)
    find_program(TARVELLO_APPSTREAMCLI appstreamcli)
    find_program(TARVELLO_MANDOC mandoc)
    find_program(TARVELLO_LEXGROG lexgrog)
    find_program(TARVELLO_XMLLINT xmllint)
    find_program(TARVELLO_UPDATE_MIME update-mime-database)
    add_test(NAME install_files
             COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
                     -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
                     -DPREFIX=${CMAKE_BINARY_DIR}/tests/install-root
                     -DBINDIR=${CMAKE_INSTALL_BINDIR} -DDATADIR=${CMAKE_INSTALL_DATADIR}
                     -DMANDIR=${CMAKE_INSTALL_MANDIR}
                     -DVERSION=${PROJECT_VERSION} -DRELEASE_DATE=${TARVELLO_RELEASE_DATE}
                     -DAPP_ID=${TARVELLO_APP_ID}
                     -DDESKTOP_VALIDATE=${TARVELLO_DESKTOP_VALIDATE}
                     -DAPPSTREAMCLI=${TARVELLO_APPSTREAMCLI}
                     -DMANDOC=${TARVELLO_MANDOC} -DLEXGROG=${TARVELLO_LEXGROG}
                     -DXMLLINT=${TARVELLO_XMLLINT} -DUPDATE_MIME=${TARVELLO_UPDATE_MIME}
                     -P ${CMAKE_SOURCE_DIR}/tests/install/check_install.cmake)
    set_tests_properties(install_files PROPERTIES TIMEOUT 60)
endif()
