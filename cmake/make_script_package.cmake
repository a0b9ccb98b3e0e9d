# Writes what a script writer gets beside the DLL, from the command table and the hand-written
# command descriptions in docs/:
#   - the declaration header Ciswwra.as: #uselib and one #func line for every command of the table;
#   - the command reference in Japanese and English: one HTML page a family and an index by name.
#   cmake -DTABLE=frame/command_table.h -DDOCS=docs -DHEADER=bin/Ciswwra.as -DREFERENCE=reference
#         -P make_script_package.cmake
#
# Parameter kinds and HSP 2's #func type bits:
#   p1 window    $02  the runtime passes the current window's record; the script gives no argument
#   p1 variable  $83  the variable's record
#   p1 string, buffer  $01  the address of a variable's data: the script passes a variable
#   p2 string    $04  the runtime passes a copy of the script's string
#   p4 buffer    $10  the runtime's result-string buffer refstr, read by the script after the call
#   everything else is an integer. A kind the bits cannot carry (a buffer or string in p2..p4 beyond
#   the above) is declared as an integer, which the script fills with varptr(...).
# The description says how the script passes such a parameter in a "choice:" line, and likewise
# for refstr in p4 and for a string in p1 (which must be a variable, not a literal); a "choice:"
# line anywhere else is a fault, so descriptions follow the table when its kinds change.
#
# A command of the table without a description in either language fails the run; descriptions of
# commands that are not (yet) in the table are left out.

cmake_minimum_required(VERSION 3.21)

include(${CMAKE_CURRENT_LIST_DIR}/descriptions.cmake)

# HTML of a masked description text: markup escaped, `code` marked, the masked characters back.
function(to_html text out)
    string(REPLACE "&" "&amp;" text "${text}")
    string(REPLACE "<" "&lt;" text "${text}")
    string(REPLACE ">" "&gt;" text "${text}")
    string(REGEX REPLACE "`([^`]*)`" "<code>\\1</code>" text "${text}")
    unmasked("${text}" text)
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# ---------------------------------------------------------------------------------------------
# The declaration header, in table order, for HSP 2 and HSP 3 alike. Comment lines give each
# command's call form. A command whose name is one of HSP 3's own commands is declared there under
# another name (the HSP 3 compiler defines __hsp30__); it binds the same export.
set(hsp3_name_objcolor exobjcolor)  # objcolor is a built-in command of HSP 3

set(header "; Ciswwra.dll - declarations of its ${command_count} commands for HSP 2 and HSP 3\r\n")
string(APPEND header "; Generated from the plugin's command table; see the command reference for each command.\r\n")
string(APPEND header "#uselib \"Ciswwra.dll\"\r\n")
foreach(name IN LISTS commands)
    call_form(en ${name} form)
    string(REPLACE "${backslash_mark}" "\\" form "${form}")
    if(DEFINED hsp3_name_${name})
        set(renamed "${hsp3_name_${name}}")
        if(renamed IN_LIST commands)
            message(FATAL_ERROR "${name}: its HSP 3 name ${renamed} is another command of the table")
        endif()
        string(REGEX REPLACE "^${name}" "${renamed}" renamed_form "${form}")
        string(APPEND header "#ifdef __hsp30__\r\n")
        string(APPEND header "; ${renamed_form}\r\n#func ${renamed} ${name} ${bits_${name}}\r\n")
        string(APPEND header "#else\r\n")
        string(APPEND header "; ${form}\r\n#func ${name} ${name} ${bits_${name}}\r\n")
        string(APPEND header "#endif\r\n")
    else()
        string(APPEND header "; ${form}\r\n#func ${name} ${name} ${bits_${name}}\r\n")
    endif()
endforeach()

get_filename_component(header_folder "${HEADER}" DIRECTORY)
file(MAKE_DIRECTORY "${header_folder}")
file(WRITE "${HEADER}" "${header}")

# ---------------------------------------------------------------------------------------------
# The reference pages

set(label_ja_parameters "引数")
set(label_en_parameters "Parameters")
set(label_ja_declaration "宣言と書き方")
set(label_en_declaration "Declaration and call")
set(label_ja_result "結果 (stat)")
set(label_en_result "Result (stat)")
set(label_ja_rejected "拒否されたとき")
set(label_en_rejected "Rejected calls")
set(label_ja_choice "宣言の選択")
set(label_en_choice "Declaration choice")
set(label_ja_window "カレントウィンドウの情報。ランタイムが渡すので、スクリプトは書かない")
set(label_en_window "the current window's record; the runtime passes it, the script writes no argument for it")
set(label_ja_refstr "ランタイムの結果文字列バッファ refstr。スクリプトは書かず、命令の後で refstr を読む")
set(label_en_refstr "the runtime's result-string buffer refstr; the script writes no argument and reads refstr after the call")
set(label_ja_unused "使われない")
set(label_en_unused "ignored")
set(label_ja_unused_given "使われない。0 を書く")
set(label_en_unused_given "ignored; write 0")
set(label_ja_index "命令一覧")
set(label_en_index "Command index")
set(label_ja_title "Ciswwra 命令リファレンス")
set(label_en_title "Ciswwra command reference")
set(label_ja_family "分類")
set(label_en_family "Family")
set(label_ja_command "命令")
set(label_en_command "Command")
set(label_ja_summary "内容")
set(label_en_summary "What it does")
set(label_ja_choices "宣言に選択が要った命令")
set(label_en_choices "Commands whose declaration needed a choice")
set(label_ja_type "型")
set(label_en_type "Type")
set(label_ja_other "English")
set(label_en_other "日本語")
set(other_ja en)
set(other_en ja)
set(kind_ja_mismatch "数値 (アドレス)")
set(kind_en_mismatch "number (an address)")

string(CONCAT style
    "body{font-family:sans-serif;max-width:60em;margin:1em auto;padding:0 1em;line-height:1.5}"
    "code,pre{font-family:monospace;background:#f4f4f4}pre{padding:.5em}"
    "table{border-collapse:collapse}"
    "td,th{border:1px solid #ccc;padding:.2em .5em;vertical-align:top;text-align:left}"
    "h2{border-bottom:1px solid #999;margin-top:2em}dt{font-weight:bold}")

function(page_start language title out)
    set(html "<!DOCTYPE html>\n<html lang=\"${language}\">\n<head>\n<meta charset=\"UTF-8\">\n")
    string(APPEND html "<title>${title}</title>\n<style>${style}</style>\n</head>\n<body>\n")
    set(${out} "${html}" PARENT_SCOPE)
endfunction()

# Paragraphs of an introduction: blank lines separate them.
function(paragraphs text out)
    string(STRIP "${text}" text)
    string(REGEX REPLACE "\n\n+" "${paragraph_mark}" text "${text}")
    string(REPLACE "\n" " " text "${text}")
    to_html("${text}" text)
    string(REPLACE "${paragraph_mark}" "</p>\n<p>" text "${text}")
    string(STRIP "${text}" text)
    if(text STREQUAL "")
        set(${out} "" PARENT_SCOPE)
    else()
        set(${out} "<p>${text}</p>\n" PARENT_SCOPE)
    endif()
endfunction()

foreach(language IN LISTS languages)
    set(folder "${REFERENCE}/${language}")
    file(REMOVE_RECURSE "${folder}")
    file(MAKE_DIRECTORY "${folder}")
    set(index_rows "")
    set(choice_rows "")
    set(family_links "")
    set(index_names "")
    foreach(family IN LISTS families_${language})
        set(present "")
        foreach(name IN LISTS described_${language}_${family})
            if(name IN_LIST commands)
                list(APPEND present "${name}")
            endif()
        endforeach()
        if(NOT present)
            continue()
        endif()
        to_html("${title_${language}_${family}}" family_title)
        page_start(${language} "${family_title} - ${label_${language}_title}" html)
        string(APPEND html "<p><a href=\"index.html\">${label_${language}_index}</a> | "
                           "<a href=\"../${other_${language}}/${family}.html\">${label_${language}_other}</a></p>\n")
        string(APPEND html "<h1>${family_title}</h1>\n")
        paragraphs("${intro_${language}_${family}}" intro)
        string(APPEND html "${intro}")
        string(APPEND family_links "<li><a href=\"${family}.html\">${family_title}</a></li>\n")
        foreach(name IN LISTS present)
            to_html("${doc_${language}_${name}_summary}" summary)
            call_form(${language} ${name} form)
            to_html("${form}" form)
            string(APPEND html "<h2 id=\"${name}\">${name}</h2>\n<p>${summary}</p>\n")
            string(APPEND html "<h3>${label_${language}_declaration}</h3>\n")
            string(APPEND html "<pre>#func ${name} ${name} ${bits_${name}}\n${form}</pre>\n")
            string(APPEND html "<h3>${label_${language}_parameters}</h3>\n<table>\n")
            foreach(position 1 2 3 4)
                set(kind "${kind${position}_${name}}")
                set(give "${give${position}_${name}}")
                set(text "")
                if(DEFINED doc_${language}_${name}_p${position})
                    to_html("${doc_${language}_${name}_p${position}}" text)
                endif()
                if(give STREQUAL "runtime" AND position EQUAL 1)
                    set(what "${label_${language}_window}")
                    set(argument "")
                elseif(give STREQUAL "runtime")
                    set(what "${label_${language}_refstr}")
                    set(argument "refstr")
                elseif(kind STREQUAL "unused")
                    set(what "${label_${language}_unused}")
                    set(argument "")
                    foreach(later RANGE ${position} 4)
                        if(NOT kind${later}_${name} STREQUAL "unused" AND NOT give${later}_${name} STREQUAL "runtime")
                            set(what "${label_${language}_unused_given}")
                        endif()
                    endforeach()
                else()
                    set(what "${kind_${language}_${give}}")
                    to_html("${doc_${language}_${name}_p${position}_name}" argument)
                endif()
                if(NOT text STREQUAL "")
                    set(what "${what}: ${text}")
                endif()
                if(NOT argument STREQUAL "")
                    set(argument "<code>${argument}</code>")
                endif()
                string(APPEND html "<tr><th>p${position}</th><td>${argument}</td><td>${what}</td></tr>\n")
            endforeach()
            string(APPEND html "</table>\n<dl>\n")
            foreach(field result rejected writes notes hsp3 choice)
                if(DEFINED doc_${language}_${name}_${field})
                    to_html("${doc_${language}_${name}_${field}}" text)
                    string(APPEND html "<dt>${label_${language}_${field}}</dt><dd>${text}</dd>\n")
                endif()
            endforeach()
            string(APPEND html "</dl>\n")
            list(APPEND index_names "${name}")
            set(index_row_${name} "<tr><td><a href=\"${family}.html#${name}\"><code>${name}</code></a></td><td>${family_title}</td><td>${summary}</td></tr>\n")
            if(DEFINED doc_${language}_${name}_choice)
                to_html("${doc_${language}_${name}_choice}" text)
                string(APPEND choice_rows "<tr><td><a href=\"${family}.html#${name}\"><code>${name}</code></a></td><td><code>${bits_${name}}</code></td><td>${text}</td></tr>\n")
            endif()
        endforeach()
        string(APPEND html "</body>\n</html>\n")
        file(WRITE "${folder}/${family}.html" "${html}")
    endforeach()

    # The index: all commands by name, the families, the declaration choices.
    page_start(${language} "${label_${language}_title}" html)
    string(APPEND html "<p><a href=\"../${other_${language}}/index.html\">${label_${language}_other}</a></p>\n")
    string(APPEND html "<h1>${label_${language}_title}</h1>\n")
    if(EXISTS "${DOCS}/${language}/index.txt")
        read_masked_lines("${DOCS}/${language}/index.txt" lines)
        list(JOIN lines "\n" text)
        paragraphs("${text}" intro)
        string(APPEND html "${intro}")
    endif()
    string(APPEND html "<h2>${label_${language}_family}</h2>\n<ul>\n${family_links}</ul>\n")
    # What differs on the HSP 3 runtime: docs/<language>/hsp3.txt, plain paragraphs.
    if(EXISTS "${DOCS}/${language}/hsp3.txt")
        read_masked_lines("${DOCS}/${language}/hsp3.txt" lines)
        list(JOIN lines "\n" text)
        paragraphs("${text}" section)
        string(APPEND html "<h2 id=\"hsp3\">${label_${language}_hsp3}</h2>\n${section}")
    endif()
    list(LENGTH index_names count)
    string(APPEND html "<h2>${label_${language}_index} (${count})</h2>\n<table>\n")
    string(APPEND html "<tr><th>${label_${language}_command}</th><th>${label_${language}_family}</th><th>${label_${language}_summary}</th></tr>\n")
    list(SORT index_names)
    foreach(name IN LISTS index_names)
        string(APPEND html "${index_row_${name}}")
    endforeach()
    string(APPEND html "</table>\n<h2>${label_${language}_choices}</h2>\n<table>\n")
    string(APPEND html "<tr><th>${label_${language}_command}</th><th>${label_${language}_type}</th><th>${label_${language}_choice}</th></tr>\n")
    string(APPEND html "${choice_rows}</table>\n</body>\n</html>\n")
    file(WRITE "${folder}/index.html" "${html}")
endforeach()
