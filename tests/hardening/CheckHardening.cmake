cmake_minimum_required(VERSION 3.25)
# Run by the test Hardening (CMakeLists.txt here) on the programs of an optimised build: each of
# FILES must be a position independent executable whose relocations are read-only after start-up
# (GNU_RELRO) with every symbol bound at once (BIND_NOW), with stack canaries; with FORTIFY, the
# checked variants of the C library's copies must be in at least one of them (a program that
# makes no call the compiler can check, like dresk-describe, has none).
set(problems)
set(checked_copies)
foreach(file IN LISTS FILES)
    execute_process(COMMAND ${READELF} --wide --file-header --program-headers --dynamic
                            --dyn-syms ${file}
                    OUTPUT_VARIABLE elf RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        list(APPEND problems "${file}: readelf failed (${result})")
        continue()
    endif()
    if(NOT elf MATCHES "Type:[ \t]+DYN")
        list(APPEND problems "${file}: not position independent (ELF type is not DYN)")
    endif()
    if(NOT elf MATCHES "\n[ \t]*GNU_RELRO[ \t]")
        list(APPEND problems "${file}: no GNU_RELRO segment")
    endif()
    if(NOT elf MATCHES "\\(FLAGS\\)[^\n]*BIND_NOW" AND NOT elf MATCHES "\\(FLAGS_1\\)[^\n]*NOW")
        list(APPEND problems "${file}: symbols are bound lazily (no BIND_NOW)")
    endif()
    if(NOT elf MATCHES "__stack_chk_fail")
        list(APPEND problems "${file}: no stack canaries (__stack_chk_fail is not used)")
    endif()
    if(elf MATCHES "__[a-z0-9_]+_chk@")
        list(APPEND checked_copies "${file}")
    endif()
endforeach()
if(FORTIFY AND NOT checked_copies)
    list(APPEND problems "none of the programs calls a checked copy of _FORTIFY_SOURCE (__*_chk)")
endif()
if(problems)
    list(JOIN problems "\n  " text)
    message(FATAL_ERROR "Programs built without their hardening:\n  ${text}")
endif()
