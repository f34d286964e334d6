# Installs the build into PREFIX (made afresh) and checks that exactly the
# files listed below are there (under BINDIR, DATADIR and MANDIR as
# GNUInstallDirs gives them), that the programs find their libraries, that
# the metainfo's newest release, the Debian changelog's newest entry and
# both man pages name VERSION (the pages with RELEASE_DATE), and that the
# validators, when given, accept the desktop entry, the metainfo and the man
# pages (mandoc's lint at warning level, man-db's lexgrog for the NAME line
# that apropos and whatis read). The MIME package is checked as the
# desktop's database would take it: well-formed, compiled by
# update-mime-database into a folder of its own with each glob under its
# type, claiming no extension the system's database already gives a type,
# and covering every type the menu entry names.
# Whatever the outcome, PREFIX is removed and the build folder's install
# manifest is left as it was, so the run leaves nothing behind.
# if(IN_LIST) and the other rules of the project's CMake.
cmake_policy(VERSION 3.25)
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
    ${DATADIR}/mime/packages/${APP_ID}.xml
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

# The globs of the installed MIME package as update-mime-database writes
# them to globs2 ("50:text/x-hex:*.hex"), and its types.
function(read_mime_package package globs_var types_var)
    file(STRINGS ${package} lines)
    set(globs)
    set(types)
    set(type)
    foreach(line ${lines})
        if(line MATCHES "<mime-type type=\"([^\"]+)\"")
            set(type ${CMAKE_MATCH_1})
            list(APPEND types ${type})
        endif()
        string(REGEX MATCHALL "<glob [^>]*>" line_globs "${line}")
        foreach(glob ${line_globs})
            string(REGEX MATCH "pattern=\"([^\"]+)\"" pattern "${glob}")
            set(pattern ${CMAKE_MATCH_1})
            set(weight 50)
            if(glob MATCHES "weight=\"([0-9]+)\"")
                set(weight ${CMAKE_MATCH_1})
            endif()
            list(APPEND globs "${weight}:${type}:${pattern}")
        endforeach()
    endforeach()
    set(${globs_var} ${globs} PARENT_SCOPE)
    set(${types_var} ${types} PARENT_SCOPE)
endfunction()

function(check_mime_types)
    set(package ${PREFIX}/${DATADIR}/mime/packages/${APP_ID}.xml)
    if(NOT EXISTS ${package})
        return()
    endif()
    read_mime_package(${package} globs types)
    if(NOT globs)
        list(APPEND problems "the MIME package declares no globs")
    endif()
    if(XMLLINT)
        expect_silence(xmllint ${XMLLINT} --noout ${package})
    endif()
    if(UPDATE_MIME)
        set(database ${PREFIX}-mime)
        file(REMOVE_RECURSE ${database})
        file(COPY ${package} DESTINATION ${database}/packages)
        # It names the folder as not searched by the desktop: only its
        # result counts.
        execute_process(COMMAND ${UPDATE_MIME} ${database} RESULT_VARIABLE code
                        OUTPUT_VARIABLE out ERROR_VARIABLE err)
        if(NOT code EQUAL 0 OR err MATCHES "[Ee]rror|[Ww]arning|[Uu]nknown")
            list(APPEND problems "update-mime-database: ${out}${err}")
        elseif(EXISTS ${database}/globs2)
            file(STRINGS ${database}/globs2 compiled REGEX "^[0-9]")
            foreach(glob ${globs})
                if(NOT glob IN_LIST compiled)
                    list(APPEND problems "update-mime-database did not keep the glob ${glob}")
                endif()
            endforeach()
        else()
            list(APPEND problems "update-mime-database wrote no globs2")
        endif()
        file(REMOVE_RECURSE ${database})
    endif()
    # Only the types the system lacks are ours to declare; an extension the
    # system already types would be taken from its type.
    set(system_package /usr/share/mime/packages/freedesktop.org.xml)
    if(EXISTS ${system_package})
        file(READ ${system_package} system_text)
        foreach(glob ${globs})
            string(REGEX REPLACE "^[0-9]+:[^:]+:" "" pattern "${glob}")
            string(FIND "${system_text}" "<glob pattern=\"${pattern}\"" at)
            if(at GREATER -1)
                list(APPEND problems "the system's MIME database already types ${pattern}")
            endif()
        endforeach()
    endif()
    file(STRINGS ${PREFIX}/${DATADIR}/applications/${APP_ID}.desktop mime_line REGEX "^MimeType=")
    string(REGEX REPLACE "^MimeType=" "" named "${mime_line}")
    # file(STRINGS) keeps a line's semicolons escaped, as one list item.
    string(REPLACE "\\;" ";" named "${named}")
    foreach(type ${named})
        if(type AND NOT type IN_LIST types)
            if(NOT DEFINED system_text OR NOT system_text MATCHES "<mime-type type=\"${type}\"")
                list(APPEND problems "the menu entry names ${type}, which no MIME package declares")
            endif()
        endif()
    endforeach()
    if(NOT named)
        list(APPEND problems "the menu entry names no MIME types")
    endif()
    set(problems ${problems} PARENT_SCOPE)
endfunction()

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
    check_mime_types()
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
