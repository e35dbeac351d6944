# Builds dresk.chm from the pages in docs/help.
#
#   cmake -DSOURCE_DIR=<docs/help> -DWORK_DIR=<scratch dir> -DOUTPUT=<.../dresk.chm>
#         -DCHMCMD=<chmcmd> -DICONV=<iconv> -P BuildHelp.cmake
#
# The pages are kept in UTF-8, but the help viewers on Linux read a compiled help file the
# way the old Windows viewer did: the table of contents and the pages in the code page of the
# file's language, here Russian, that is CP1251. So the text files are converted and their
# charset declarations changed before they are compiled. A character that CP1251 lacks makes
# the build fail; write such a character as an HTML entity.
cmake_minimum_required(VERSION 3.25)

foreach(var SOURCE_DIR WORK_DIR OUTPUT CHMCMD ICONV)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "BuildHelp.cmake: ${var} is not set")
    endif()
endforeach()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

file(GLOB sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
foreach(name IN LISTS sources)
    if(IS_DIRECTORY "${SOURCE_DIR}/${name}")
        continue()
    endif()
    if(name MATCHES "\\.(html|hhc|hhk|hhp)$")
        execute_process(
            COMMAND "${ICONV}" -f UTF-8 -t CP1251 "${SOURCE_DIR}/${name}"
            OUTPUT_FILE "${WORK_DIR}/${name}.cp1251"
            ERROR_VARIABLE error
            RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
            message(FATAL_ERROR "docs/help/${name} cannot be written in CP1251: ${error}")
        endif()
        file(READ "${WORK_DIR}/${name}.cp1251" text)
        string(REPLACE "charset=utf-8" "charset=windows-1251" text "${text}")
        file(WRITE "${WORK_DIR}/${name}" "${text}")
        file(REMOVE "${WORK_DIR}/${name}.cp1251")
    else()
        file(COPY_FILE "${SOURCE_DIR}/${name}" "${WORK_DIR}/${name}")
    endif()
endforeach()

# chmcmd writes the compiled file into its current directory and answers 0 even when a page
# links to a file that does not exist; its warnings are therefore treated as errors.
execute_process(
    COMMAND "${CHMCMD}" dresk.hhp
    WORKING_DIRECTORY "${WORK_DIR}"
    OUTPUT_VARIABLE out
    ERROR_VARIABLE out
    RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR out MATCHES "(Warning|Error)[^\n]*")
    message(FATAL_ERROR "chmcmd could not build dresk.chm:\n${out}")
endif()
if(NOT EXISTS "${WORK_DIR}/dresk.chm")
    message(FATAL_ERROR "chmcmd wrote no dresk.chm:\n${out}")
endif()
file(COPY_FILE "${WORK_DIR}/dresk.chm" "${OUTPUT}")
