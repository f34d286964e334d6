# Installs the build into PREFIX (made afresh) and checks that exactly the
# files listed below are there (under BINDIR, DATADIR and MANDIR as
# GNUInstallDirs gives them), that the programs find their libraries, that
# the metainfo's newest release and the man page name VERSION, and that the
# validators, when given, accept the desktop entry and the metainfo.
# Whatever the outcome, PREFIX is removed and the build folder's install
# manifest is left as it was, so the run leaves nothing behind.
set(manifest ${BUILD_DIR}/install_manifest.txt)
set(had_manifest FALSE)
if(EXISTS ${manifest})
    set(had_manifest TRUE)
    file(READ ${manifest} old_manifest)
endif()
set(problems)

# What a desktop needs of the program: both programs, their manual pages,
# the menu entry, the metainfo, the icon at the hicolor theme's sizes and as
# SVG, under the one id; the README and the licence terms for Debian.
set(expected
    ${BINDIR}/tarvello
    ${BINDIR}/tarvello-cli
    ${MANDIR}/man1/tarvello.1.gz
    ${MANDIR}/man1/tarvello-cli.1.gz
    ${DATADIR}/applications/${APP_ID}.desktop
    ${DATADIR}/metainfo/${APP_ID}.metainfo.xml
    ${DATADIR}/icons/hicolor/scalable/apps/${APP_ID}.svg
    ${DATADIR}/doc/tarvello/README.md
    ${DATADIR}/doc/tarvello/copyright)
foreach(size 16 32 48 64 128 256)
    list(APPEND expected ${DATADIR}/icons/hicolor/${size}x${size}/apps/${APP_ID}.png)
endforeach()

function(check_installed)
    execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT code EQUAL 0)
        set(problems "cmake --install failed (${code}):\n${out}${err}" PARENT_SCOPE)
        return()
    endif()

    file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE ${PREFIX} ${PREFIX}/*)
    set(missing ${expected})
    list(REMOVE_ITEM missing ${found})
    set(extra ${found})
    list(REMOVE_ITEM extra ${expected})
    if(missing OR extra)
        list(APPEND problems "installed files differ\n  missing: ${missing}\n  not expected: ${extra}")
    endif()
    foreach(program bin/tarvello bin/tarvello-cli)
        if(EXISTS ${PREFIX}/${program})
            file(GET_RUNTIME_DEPENDENCIES EXECUTABLES ${PREFIX}/${program}
                 UNRESOLVED_DEPENDENCIES_VAR unresolved)
            if(unresolved)
                list(APPEND problems "${program} needs libraries that are not found: ${unresolved}")
            endif()
        endif()
    endforeach()

    set(metainfo ${PREFIX}/share/metainfo/${APP_ID}.metainfo.xml)
    file(READ ${metainfo} text)
    string(REGEX MATCH "<release version=\"([^\"]*)\"" release "${text}")
    if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
        list(APPEND problems "the newest release in the metainfo is '${CMAKE_MATCH_1}', the "
                             "project is ${VERSION}: add a release for it")
    endif()
    execute_process(COMMAND gzip -dc ${PREFIX}/share/man/man1/tarvello.1.gz OUTPUT_VARIABLE page)
    string(REGEX MATCH "\\.TH [^\n]*" title "${page}")
    if(NOT title MATCHES "Tarvello ${VERSION}\"")
        list(APPEND problems "tarvello.1 does not name version ${VERSION}: ${title}")
    endif()

    if(DESKTOP_VALIDATE)
        execute_process(COMMAND ${DESKTOP_VALIDATE} ${PREFIX}/share/applications/${APP_ID}.desktop
                        RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
        if(NOT code EQUAL 0 OR out OR err)
            list(APPEND problems "desktop-file-validate: ${out}${err}")
        endif()
    endif()
    if(APPSTREAMCLI)
        execute_process(COMMAND ${APPSTREAMCLI} validate --no-net ${metainfo}
                        RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
        if(NOT code EQUAL 0)
            list(APPEND problems "appstreamcli validate: ${out}${err}")
        endif()
    endif()
    set(problems ${problems} PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${PREFIX})
check_installed()
file(REMOVE_RECURSE ${PREFIX})
if(had_manifest)
    file(WRITE ${manifest} "${old_manifest}")
else()
    file(REMOVE ${manifest})
endif()
if(problems)
    string(JOIN "\n" report ${problems})
    message(FATAL_ERROR "${report}")
endif()
