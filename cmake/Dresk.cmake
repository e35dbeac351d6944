# How the project's own targets are made: the warnings they are built with, and the layering
# the build enforces (the core folders know nothing of Qt, the windows or the application).

# The warnings of every target of ours; errors in the sanitizer build (DRESK_WERROR). Every
# target of ours passes here, so this is also where it gets its hardening.
function(dresk_warnings target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
        $<$<BOOL:${DRESK_WERROR}>:-Werror>)
    dresk_hardening(${target})
endfunction()

# Position independent code everywhere: executables are linked as PIE (-fPIE, -pie), libraries
# are built with -fPIC. Qt's headers refuse -fPIE, as Qt is built with reduce-relocations;
# Qt6::Core adds -fPIC after our flags, and code built with -fPIC links into a PIE as well.
include(CheckPIESupported)
check_pie_supported(OUTPUT_VARIABLE dresk_pie_output LANGUAGES CXX)
if(NOT CMAKE_CXX_LINK_PIE_SUPPORTED)
    message(WARNING "The linker cannot make position independent executables:\n"
                    "${dresk_pie_output}")
endif()

# What an optimised build (Release, RelWithDebInfo) of a program that reads files from strangers
# should carry: canaries on the stack, the checked variants of the C library's copies (which
# work only when optimising, and which the sanitizers replace with their own: not with
# DRESK_SANITIZE or DRESK_FUZZ), relocations read-only after start-up with every symbol bound
# at once, and PIE for the address randomisation. tests/hardening checks the programs built.
function(dresk_hardening target)
    set(optimised "$<CONFIG:Release,RelWithDebInfo>")
    set(fortify "$<AND:${optimised},$<NOT:$<BOOL:${DRESK_SANITIZE}>>,$<NOT:$<BOOL:${DRESK_FUZZ}>>>")
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_compile_options(${target} PRIVATE $<${optimised}:-fstack-protector-strong>)
    target_compile_definitions(${target} PRIVATE $<${fortify}:_FORTIFY_SOURCE=2>)
    target_link_options(${target} PRIVATE $<${optimised}:-Wl,-z,relro,-z,now>)
endfunction()

# Stops the build of target when one of its sources includes a header of a folder that is not
# in FOLDERS (the library's own folder and those of the libraries it links), or, with NO_QT,
# a Qt header.
function(dresk_check_includes target)
    cmake_parse_arguments(ARG "NO_QT" "" "FOLDERS" ${ARGN})
    get_target_property(sources ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    set(files)
    foreach(source IN LISTS sources)
        if(source MATCHES "\\.(cpp|h)$")
            cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${dir}")
            list(APPEND files "${source}")
        endif()
    endforeach()
    set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.layering)
    add_custom_command(
        OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} "-DFILES=${files}" "-DFOLDERS=${ARG_FOLDERS}"
                -DNO_QT=${ARG_NO_QT} -DTARGET=${target} -DSTAMP=${stamp}
                -P ${PROJECT_SOURCE_DIR}/cmake/CheckIncludes.cmake
        DEPENDS ${files} ${PROJECT_SOURCE_DIR}/cmake/CheckIncludes.cmake
        COMMENT "Checking what ${target} includes"
        VERBATIM)
    add_custom_target(${target}_layering DEPENDS ${stamp})
    add_dependencies(${target} ${target}_layering)
endfunction()

# A library of the core: plain C++ and POSIX, in the folder of the same name (dresk_<folder>).
# Its headers are included as "<folder>/<Name>.h". DEPENDS names the dresk libraries it uses:
# it links them, and may include their headers and no others.
#   dresk_core_library(dresk_send SOURCES ... DEPENDS dresk_hatch ... PRIVATE LibArchive::...)
function(dresk_core_library target)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;PRIVATE" ${ARGN})
    add_library(${target} STATIC ${ARG_SOURCES})
    set_target_properties(${target} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE})
    dresk_warnings(${target})
    set(folders)
    foreach(library IN ITEMS ${target} ${ARG_DEPENDS})
        string(REGEX REPLACE "^dresk_" "" folder "${library}")
        list(APPEND folders ${folder})
    endforeach()
    dresk_check_includes(${target} NO_QT FOLDERS ${folders})
endfunction()
