# The plugin's version, from the FILEVERSION of its version resource (2,3,0,0 is version 2.30,
# which koexver hands back as 230):
#   version_of(rc out_digits out_dotted)   "230" and "2.30"
include_guard(GLOBAL)

function(version_of rc out_digits out_dotted)
    file(STRINGS "${rc}" lines REGEX "^ *FILEVERSION +[0-9]+ *, *[0-9]+ *, *[0-9]+")
    if(NOT lines MATCHES "FILEVERSION +([0-9]+) *, *([0-9]+) *, *([0-9]+)")
        message(FATAL_ERROR "${rc}: no FILEVERSION line")
    endif()
    set(${out_digits} "${CMAKE_MATCH_1}${CMAKE_MATCH_2}${CMAKE_MATCH_3}" PARENT_SCOPE)
    set(${out_dotted} "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}${CMAKE_MATCH_3}" PARENT_SCOPE)
endfunction()
