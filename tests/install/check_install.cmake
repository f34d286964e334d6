# Installs the build into PREFIX (made afresh) and checks that exactly the
# files listed below are there (under BINDIR, DATADIR and MANDIR as
# GNUInstallDirs gives them), that the programs find their libraries, that
# the metainfo's newest release, the Debian changelog's newest entry and
# both man pages name VERSION (the pages with RELEASE_DATE), and that the
# validators, when given, accept the desktop entry, the metainfo and the man
# pages (mandoc's lint at warning level, man-db's lexgrog for the NAME line
# that apropos and whatis read).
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

# Runs a validator that says nothing about a file it accepts; anything it
# says, or a failure, is a problem.
macro(expect_silence label)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT code EQUAL 0 OR out OR err)
        list(APPEND problems "${label}: ${out}${err}")
    endif()
endmacro()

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
    file(STRINGS ${SOURCE_DIR}/debian/changelog changelog LIMIT_COUNT 1)
    if(NOT changelog MATCHES "^tarvello \\(${VERSION}\\) ")
        list(APPEND problems "the newest entry in debian/changelog is not version ${VERSION}: "
                             "${changelog}")
    endif()
    foreach(name tarvello tarvello-cli)
        set(compressed ${PREFIX}/share/man/man1/${name}.1.gz)
        if(NOT EXISTS ${compressed})
            continue()
        endif()
        set(page ${PREFIX}/${name}.1)
        execute_process(COMMAND gzip -dc ${compressed} OUTPUT_FILE ${page})
        file(STRINGS ${page} title REGEX "^\\.TH ")
        string(TOUPPER ${name} upper)
        if(NOT title STREQUAL ".TH ${upper} 1 ${RELEASE_DATE} \"Tarvello ${VERSION}\" \"User Commands\"")
            list(APPEND problems "${name}.1 does not name version ${VERSION} of ${RELEASE_DATE}: ${title}")
        endif()
        if(MANDOC)
            expect_silence("mandoc -T lint ${name}.1" ${MANDOC} -T lint -W warning ${page})
        endif()
        if(LEXGROG)
            execute_process(COMMAND ${LEXGROG} ${page}
                            RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
            if(NOT code EQUAL 0 OR NOT out MATCHES ": \"${name} - ")
                list(APPEND problems "lexgrog ${name}.1: ${out}${err}")
            endif()
        endif()
        file(REMOVE ${page})
    endforeach()

    if(DESKTOP_VALIDATE)
        expect_silence(desktop-file-validate ${DESKTOP_VALIDATE}
                       ${PREFIX}/share/applications/${APP_ID}.desktop)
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
