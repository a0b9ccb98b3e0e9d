# Writes the module-definition file of the plugin from the command table.
#   cmake -DTABLE=frame/command_table.h -DOUTPUT=Ciswwra.def -P make_def.cmake
# Each X(name, ...) of the table becomes the export "_name@16" of the stdcall function name@16.
file(READ "${TABLE}" table)
string(REGEX MATCHALL "X\\([a-z0-9_]+, *(status|value|handle|error) *," entries "${table}")
set(body "LIBRARY Ciswwra.dll\nEXPORTS\n")
set(count 0)
foreach(entry IN LISTS entries)
    string(REGEX REPLACE "X\\(([a-z0-9_]+),.*" "\\1" name "${entry}")
    string(APPEND body "    _${name}@16 = ${name}@16\n")
    math(EXPR count "${count} + 1")
endforeach()
if(count EQUAL 0)
    message(FATAL_ERROR "no commands found in ${TABLE}")
endif()
# Rewrite only on change, so that an unchanged table does not relink the DLL.
set(previous "")
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" previous)
endif()
if(NOT previous STREQUAL body)
    file(WRITE "${OUTPUT}" "${body}")
endif()
