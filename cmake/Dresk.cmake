# How the project's own targets are made: the warnings and hardening they are built with, and
# the layering the build enforces (the core folders know nothing of Qt, the windows or the
# application).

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
# Windows has no PIE: mingw-w64's linker makes every program relocatable for the address
# randomisation by itself (--dynamicbase), and CMake knows no PIE flags to check there.
if(NOT WIN32)
    include(CheckPIESupported)
    check_pie_supported(OUTPUT_VARIABLE dresk_pie_output LANGUAGES CXX)
    if(NOT CMAKE_CXX_LINK_PIE_SUPPORTED)
        message(WARNING "The linker cannot make position independent executables:\n"
                        "${dresk_pie_output}")
    endif()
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
    # RELRO and immediate binding are ELF's; Windows programs have no such thing to ask for
    # (mingw-w64's linker marks them for address randomisation and no-execute data itself).
    if(NOT WIN32)
        target_link_options(${target} PRIVATE $<${optimised}:-Wl,-z,relro,-z,now>)
    else()
        # mingw-w64 keeps the canaries' and the checked copies' code in libssp, which the
        # flag given to the linker brings in.
        target_link_options(${target} PRIVATE $<${optimised}:-fstack-protector-strong>)
    endif()
endfunction()

# The project's folders: those of its libraries (dresk_<folder>), gathered in DRESK_FOLDERS as
# the libraries are declared. The checks read them when the build is generated, so a library
# declared after a target still counts for that target's check. Building this target runs the
# check of every target.
add_custom_target(check_layering)

# Stops the build of target when one of its sources includes a header of a project folder that
# is not in FOLDERS (the target's own folder and those of the libraries it may use), or, with
# NO_QT, a Qt header. The rule stays on the target (DRESK_LAYERING_FOLDERS, DRESK_LAYERING_NO_QT)
# for the executables built over it and for tests/layering.
function(dresk_check_includes target)
    cmake_parse_arguments(ARG "NO_QT" "" "FOLDERS" ${ARGN})
    set_target_properties(${target} PROPERTIES
        DRESK_LAYERING_FOLDERS "${ARG_FOLDERS}" DRESK_LAYERING_NO_QT ${ARG_NO_QT})
    get_target_property(sources ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    set(files)
    foreach(source IN LISTS sources)
        if(source MATCHES "\\.(cpp|h)$")
            cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${dir}")
            # What the build writes (translations, resources) is not ours to check.
            cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${source}" generated)
            if(NOT generated)
                list(APPEND files "${source}")
            endif()
        endif()
    endforeach()
    set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.layering)
    add_custom_command(
        OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} "-DFILES=${files}" "-DFOLDERS=${ARG_FOLDERS}"
                "-DPROJECT_FOLDERS=$<TARGET_PROPERTY:check_layering,DRESK_FOLDERS>"
                -DROOT=${PROJECT_SOURCE_DIR} -DNO_QT=${ARG_NO_QT} -DTARGET=${target}
                -DSTAMP=${stamp} -P ${PROJECT_SOURCE_DIR}/cmake/CheckIncludes.cmake
        DEPENDS ${files} ${PROJECT_SOURCE_DIR}/cmake/CheckIncludes.cmake
        COMMENT "Checking what ${target} includes"
        VERBATIM)
    add_custom_target(${target}_layering DEPENDS ${stamp})
    add_dependencies(${target} ${target}_layering)
    add_dependencies(check_layering ${target}_layering)
endfunction()

# The layering of a library of ours, dresk_<folder>, which makes <folder> one of the project's:
# its sources may include the headers of its own folder, of the dresk libraries in USES, and
# whatever the library OVER may include (the application is built over the windows); with NO_QT
# no Qt header.
#   dresk_library_layering(dresk_ui USES dresk_base dresk_send ...)
#   dresk_library_layering(dresk_app OVER dresk_ui)
function(dresk_library_layering target)
    cmake_parse_arguments(ARG "NO_QT" "OVER" "USES" ${ARGN})
    set(folders)
    foreach(library IN ITEMS ${target} ${ARG_USES})
        if(NOT library MATCHES "^dresk_([A-Za-z0-9_]+)$")
            message(FATAL_ERROR "${library} is not a library of a folder (dresk_<folder>)")
        endif()
        list(APPEND folders ${CMAKE_MATCH_1})
    endforeach()
    list(GET folders 0 own)
    set_property(TARGET check_layering APPEND PROPERTY DRESK_FOLDERS ${own})
    if(ARG_OVER)
        get_target_property(over ${ARG_OVER} DRESK_LAYERING_FOLDERS)
        list(APPEND folders ${over})
    endif()
    list(REMOVE_DUPLICATES folders)
    if(ARG_NO_QT)
        dresk_check_includes(${target} NO_QT FOLDERS ${folders})
    else()
        dresk_check_includes(${target} FOLDERS ${folders})
    endif()
endfunction()

# An executable's own sources (its main) keep to the layering of the library it is built on.
function(dresk_executable_layering target library)
    get_target_property(folders ${library} DRESK_LAYERING_FOLDERS)
    get_target_property(no_qt ${library} DRESK_LAYERING_NO_QT)
    if(no_qt)
        dresk_check_includes(${target} NO_QT FOLDERS ${folders})
    else()
        dresk_check_includes(${target} FOLDERS ${folders})
    endif()
endfunction()

# A library of the core: plain C++ and POSIX, in the folder of the same name (dresk_<folder>).
# Its headers are included as "<folder>/<Name>.h". DEPENDS names the dresk libraries it uses: it
# links them, and may include their headers and no others, in either form of #include.
#   dresk_core_library(dresk_send SOURCES ... DEPENDS dresk_hatch ... PRIVATE LibArchive::...)
function(dresk_core_library target)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;PRIVATE" ${ARGN})
    add_library(${target} STATIC ${ARG_SOURCES})
    set_target_properties(${target} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE})
    dresk_warnings(${target})
    dresk_library_layering(${target} NO_QT USES ${ARG_DEPENDS})
endfunction()
