# Run by the test "layering" (see Layering.cmake): every `#include "<folder>/..."` of a header of
# src/<folder> must be of a folder the including file's targets link. Fails listing every breach.
#
# Exceptions: a program that loads a library at run time includes that library's entry-point
# declarations without linking it.
cmake_minimum_required(VERSION 3.25)

set(EXCEPTIONS
    # kapro-host loads the module with dlopen; it shares only the exported signatures.
    "host/|entry/ProducaoExports.h"
    # The simulator tag library implements the entry points the reading thread loads at run time.
    "sim/|reading/TagClientAbi.h")

file(STRINGS ${LIST} entries)
set(breaches)
foreach(entry IN LISTS entries)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 file)
    list(LENGTH parts n)
    set(allowed)
    if(n GREATER 1)
        list(GET parts 1 allowed_text)
        string(REPLACE "," ";" allowed "${allowed_text}")
    endif()
    file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[^\"]+\"")
    foreach(line IN LISTS includes)
        string(REGEX REPLACE ".*\"([^\"]+)\".*" "\\1" header "${line}")
        if(NOT header MATCHES "^([^/]+)/" OR NOT EXISTS ${SOURCE_DIR}/src/${header})
            continue() # not a header of src/ (a test helper, a header beside the file)
        endif()
        set(folder ${CMAKE_MATCH_1})
        if(folder IN_LIST allowed)
            continue()
        endif()
        set(excepted FALSE)
        foreach(exception IN LISTS EXCEPTIONS)
            string(REPLACE "|" ";" ex "${exception}")
            list(GET ex 0 prefix)
            list(GET ex 1 allowed_header)
            string(FIND "${file}" "${prefix}" at)
            if(at EQUAL 0 AND header STREQUAL allowed_header)
                set(excepted TRUE)
            endif()
        endforeach()
        if(NOT excepted)
            list(JOIN allowed ", " linked)
            list(APPEND breaches "${file} includes ${header} but links only: ${linked}")
        endif()
    endforeach()
endforeach()
list(REMOVE_DUPLICATES breaches)
if(breaches)
    list(JOIN breaches "\n  " text)
    message(FATAL_ERROR "Includes of folders not linked:\n  ${text}")
endif()
list(LENGTH entries count)
message(STATUS "layering: ${count} file entries checked")
