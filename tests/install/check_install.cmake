# Installs the build into PREFIX (made afresh) and checks that exactly the
# EXPECTED files ("|"-separated, relative to PREFIX) are there, that the
# metainfo's newest release and the man page name VERSION, and that the
# validators, when given, accept the desktop entry and the metainfo.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${code}):\n${out}${err}")
endif()

string(REPLACE "|" ";" expected "${EXPECTED}")
list(SORT expected)
file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE ${PREFIX} ${PREFIX}/*)
list(SORT found)
set(missing ${expected})
list(REMOVE_ITEM missing ${found})
set(extra ${found})
list(REMOVE_ITEM extra ${expected})
if(missing OR extra)
    message(FATAL_ERROR "installed files differ\nmissing: ${missing}\nnot expected: ${extra}")
endif()
foreach(program bin/tarvello bin/tarvello-cli)
    if(EXISTS ${PREFIX}/${program} AND NOT IS_DIRECTORY ${PREFIX}/${program})
        file(GET_RUNTIME_DEPENDENCIES EXECUTABLES ${PREFIX}/${program}
             UNRESOLVED_DEPENDENCIES_VAR unresolved)
        if(unresolved)
            message(FATAL_ERROR "${program} needs libraries that are not found: ${unresolved}")
        endif()
    endif()
endforeach()

set(metainfo ${PREFIX}/share/metainfo/${APP_ID}.metainfo.xml)
file(READ ${metainfo} text)
string(REGEX MATCH "<release version=\"([^\"]*)\"" release "${text}")
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
    message(FATAL_ERROR "the newest release in the metainfo is '${CMAKE_MATCH_1}', "
                        "the project is ${VERSION}: add a release for it")
endif()
if(text MATCHES "@[A-Z_]+@")
    message(FATAL_ERROR "the metainfo has a variable left unfilled")
endif()
execute_process(COMMAND gzip -dc ${PREFIX}/share/man/man1/tarvello.1.gz OUTPUT_VARIABLE page)
string(REGEX MATCH "\n?\\.TH [^\n]*" title "${page}")
if(NOT title MATCHES "Tarvello ${VERSION}\"")
    message(FATAL_ERROR "tarvello.1 does not name version ${VERSION}: ${title}")
endif()

if(DESKTOP_VALIDATE)
    execute_process(COMMAND ${DESKTOP_VALIDATE} ${PREFIX}/share/applications/${APP_ID}.desktop
                    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT code EQUAL 0 OR out OR err)
        message(FATAL_ERROR "desktop-file-validate: ${out}${err}")
    endif()
endif()
if(APPSTREAMCLI)
    execute_process(COMMAND ${APPSTREAMCLI} validate --no-net ${metainfo}
                    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT code EQUAL 0)
        message(FATAL_ERROR "appstreamcli validate: ${out}${err}")
    endif()
endif()
file(REMOVE_RECURSE ${PREFIX})
