# Plain text from the command descriptions, for the help sources and the readmes: what a script
# writer reads in the HSP help browser or in Notepad on Windows 95/98 and NT. Included after
# descriptions.cmake.
#   to_plain(language text out)     a masked description text as plain text
#   column_lines(names texts indent separator out)   two aligned columns
#   write_text(language file text)  the text with CR LF line ends, Japanese as Shift_JIS (code page
#                                   932), English as plain ASCII

include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/version.cmake)

find_program(ICONV_PROGRAM iconv REQUIRED)

# Japanese words that the English descriptions quote (a face name, the messages some commands
# show, cycle names) in ASCII for the English files, which are read under any code page.
set(ascii_words
    "ＭＳ" "MS"
    "ゴシック" "Gothic"
    "×" "x"
    "子" "Ne"
    "亥" "I"
    "甲" "Kinoe"
    "癸" "Mizunoto"
    "フォルダの削除に失敗しました。" "(in Japanese: deleting the folder failed)"
    "ネットワーク切断にエラーが発生しました。" "(in Japanese: an error occurred while disconnecting)"
    "ネットワーク接続にエラーが発生しました。" "(in Japanese: an error occurred while connecting)")

string(ASCII 1 lowest_ascii)
string(ASCII 127 highest_ascii)
set(non_ascii_run "[^${lowest_ascii}-${highest_ascii}]+")

function(ascii_only text out)
    string(REGEX MATCHALL "${non_ascii_run}" runs "${text}")
    foreach(run IN LISTS runs)
        list(FIND ascii_words "${run}" found)
        math(EXPR odd "${found} % 2")
        if(found GREATER_EQUAL 0 AND odd EQUAL 0)
            math(EXPR found "${found} + 1")
            list(GET ascii_words ${found} replacement)
        else()
            message(WARNING "no ASCII form for \"${run}\" in an English description: add it to ascii_words "
                            "in cmake/plain_text.cmake")
            set(replacement "(Japanese text)")
        endif()
        string(REPLACE "${run}" "${replacement}" text "${text}")
    endforeach()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# `code` in a description: a single word (a command, a variable, a number) stays as it is, code with
# spaces is quoted so that it stands apart from the sentence.
function(to_plain language text out)
    while(text MATCHES "`([^`]*)`")
        set(code "${CMAKE_MATCH_1}")
        if(code MATCHES " " AND language STREQUAL "ja")
            # The brackets set the code apart; the spaces around it in the sentence go.
            string(REPLACE " `${code}` " "「${code}」" text "${text}")
            string(REPLACE " `${code}`" "「${code}」" text "${text}")
            string(REPLACE "`${code}` " "「${code}」" text "${text}")
            string(REPLACE "`${code}`" "「${code}」" text "${text}")
        elseif(code MATCHES " ")
            string(REPLACE "`${code}`" "'${code}'" text "${text}")
        else()
            string(REPLACE "`${code}`" "${code}" text "${text}")
        endif()
    endwhile()
    unmasked("${text}" text)
    if(NOT language STREQUAL "ja")
        ascii_only("${text}" text)
    endif()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(write_text language file text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    get_filename_component(folder "${file}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    if(language STREQUAL "ja")
        file(WRITE "${file}.utf-8" "${text}")
        execute_process(COMMAND ${ICONV_PROGRAM} -f UTF-8 -t CP932 "${file}.utf-8"
                        OUTPUT_FILE "${file}" RESULT_VARIABLE status ERROR_VARIABLE error)
        file(REMOVE "${file}.utf-8")
        if(NOT status EQUAL 0)
            file(REMOVE "${file}")
            message(FATAL_ERROR "${file}: a character has no Shift_JIS form: ${error}")
        endif()
    else()
        if(text MATCHES "${non_ascii_run}")
            message(FATAL_ERROR "${file}: not plain ASCII: ${CMAKE_MATCH_0}")
        endif()
        file(WRITE "${file}" "${text}")
    endif()
endfunction()


# Empty lines at the end of a list of lines.
macro(drop_trailing_empty list)
    while(${list})
        list(GET ${list} -1 drop_trailing_empty_last)
        if(NOT drop_trailing_empty_last STREQUAL "")
            break()
        endif()
        list(REMOVE_AT ${list} -1)
    endwhile()
endmacro()

# The script names under which the header declares commands for HSP 3 (#func NAME EXPORT with
# another NAME, inside its #ifdef __hsp30__ block): hsp3_name_<export>.
function(read_hsp3_names header)
    file(STRINGS "${header}" lines REGEX "^#func ")
    foreach(line IN LISTS lines)
        if(line MATCHES "^#func ([A-Za-z0-9_]+) ([A-Za-z0-9_]+) " AND NOT CMAKE_MATCH_1 STREQUAL CMAKE_MATCH_2)
            set(hsp3_name_${CMAKE_MATCH_2} "${CMAKE_MATCH_1}" PARENT_SCOPE)
        endif()
    endforeach()
endfunction()

# What the help and the readme say of a command declared under another name for HSP 3.
function(hsp3_name_note language name out)
    set(renamed "${hsp3_name_${name}}")
    if(language STREQUAL "ja")
        set(text "HSP 3 では ${name} が HSP 自身の命令なので、Ciswwra.as はこの命令を ${renamed} という名前で宣言します。スクリプトには ${renamed} と書きます。")
    else()
        set(text "Under HSP 3, where ${name} is a command of HSP itself, Ciswwra.as declares this command as ${renamed}: write ${renamed} in the script.")
    endif()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Lines of two columns: each name padded to the longest, then the separator and its text.
function(column_lines names texts indent separator out)
    set(width 0)
    foreach(name IN LISTS names)
        string(LENGTH "${name}" length)
        if(length GREATER width)
            set(width ${length})
        endif()
    endforeach()
    set(lines "")
    foreach(name text IN ZIP_LISTS names texts)
        string(LENGTH "${name}" length)
        math(EXPR padding "${width} - ${length}")
        string(REPEAT " " ${padding} spaces)
        string(APPEND lines "${indent}${name}${spaces}${separator}${text}\n")
    endforeach()
    set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# The hand-written parts of the readmes, docs/<language>/package.txt: sections "== install",
# "== licence", "== history" (newest release first, "VERSION  YYYY/MM/DD  what changed"), their
# lines kept as written: package_<language>_<section> (masked lines).
function(read_package_text language)
    set(file "${DOCS}/${language}/package.txt")
    read_masked_lines("${file}" lines)
    set(section "")
    foreach(section_name install licence history)
        set(package_${language}_${section_name} "")
    endforeach()
    foreach(line IN LISTS lines)
        if(line MATCHES "^== ([a-z]+) *$")
            set(section "${CMAKE_MATCH_1}")
            if(NOT section MATCHES "^(install|licence|history)$")
                message(FATAL_ERROR "${file}: unknown section ${section}")
            endif()
        elseif(section STREQUAL "")
            if(NOT line STREQUAL "")
                message(FATAL_ERROR "${file}: text before the first section: ${line}")
            endif()
        else()
            list(APPEND package_${language}_${section} "${line}")
        endif()
    endforeach()
    foreach(section_name install licence history)
        string(STRIP "${package_${language}_${section_name}}" text)
        if(text STREQUAL "")
            message(FATAL_ERROR "${file}: the section \"== ${section_name}\" is missing or empty")
        endif()
        # Blank lines at the section's ends are the file's layout, not the section's.
        drop_trailing_empty(package_${language}_${section_name})
        set(package_${language}_${section_name} "${package_${language}_${section_name}}" PARENT_SCOPE)
    endforeach()
    foreach(line IN LISTS package_${language}_history)
        if(line MATCHES "^[0-9.]+ +([0-9][0-9][0-9][0-9]/[0-9][0-9]/[0-9][0-9])")
            set(release_date_${language} "${CMAKE_MATCH_1}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
    message(FATAL_ERROR "${file}: the history's first entry needs a date (VERSION  YYYY/MM/DD  ...)")
endfunction()

# A sample script's lines as UTF-8 (the file is Shift_JIS), masked like a description file.
function(read_sample file out)
    get_filename_component(name "${file}" NAME)
    set(converted "${CMAKE_CURRENT_BINARY_DIR}/${name}.utf-8")
    execute_process(COMMAND ${ICONV_PROGRAM} -f CP932 -t UTF-8 "${file}" OUTPUT_FILE "${converted}"
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${file} is not Shift_JIS")
    endif()
    read_masked_lines("${converted}" lines)
    file(REMOVE "${converted}")
    drop_trailing_empty(lines)
    set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# The commands a sample calls: the first word of each statement (statements split at ":"), outside
# strings and comments. Sets sample_lines_<file name>, and samples_of_<command> (file names).
function(read_samples folder)
    file(GLOB files "${folder}/*.as")
    list(SORT files)
    set(sample_names "")
    foreach(file IN LISTS files)
        get_filename_component(sample "${file}" NAME)
        list(APPEND sample_names "${sample}")
        read_sample("${file}" lines)
        set(sample_lines_${sample} "${lines}" PARENT_SCOPE)
        foreach(line IN LISTS lines)
            string(REGEX REPLACE "\"[^\"]*\"" "\"\"" code "${line}")
            string(FIND "${code}" "${semicolon_mark}" comment)
            if(comment GREATER_EQUAL 0)
                string(SUBSTRING "${code}" 0 ${comment} code)
            endif()
            string(REPLACE ":" ";" statements "${code}")
            foreach(statement IN LISTS statements)
                if(statement MATCHES "^[ \t]*([a-z0-9_]+)" AND CMAKE_MATCH_1 IN_LIST commands)
                    set(command "${CMAKE_MATCH_1}")
                    if(NOT sample IN_LIST samples_of_${command})
                        list(APPEND samples_of_${command} "${sample}")
                        set(samples_of_${command} "${samples_of_${command}}" PARENT_SCOPE)
                    endif()
                endif()
            endforeach()
        endforeach()
    endforeach()
    set(sample_names "${sample_names}" PARENT_SCOPE)
endfunction()

# What the help sources and the readmes are made from besides the descriptions: the version, the
# author (the version resource's company), the header's HSP 3 names and the samples.
macro(read_package_inputs)
    version_of("${RC}" version_digits version)
    file(STRINGS "${RC}" company REGEX "VALUE +\"CompanyName\"")
    if(NOT company MATCHES "\"CompanyName\", *\"([^\"]*)\"")
        message(FATAL_ERROR "${RC}: no CompanyName")
    endif()
    set(author "${CMAKE_MATCH_1}")
    read_hsp3_names("${HEADER}")
    read_samples("${SAMPLES}")
endmacro()
