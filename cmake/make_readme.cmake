# Writes the readmes of the release package, readme.txt (Japanese, Shift_JIS) and readme_en.txt
# (English, plain ASCII), both with CR LF line ends, from the command table, the descriptions in
# docs/ and the hand-written parts in docs/<language>/package.txt (installation, licence, history):
#   cmake -DTABLE=frame/command_table.h -DDOCS=docs -DHEADER=bin/Ciswwra.as -DSAMPLES=samples
#         -DRC=frame/version.rc -DOUTPUT=readme -P make_readme.cmake
# The readme names every file of the package; the package test holds it to that.

cmake_minimum_required(VERSION 3.21)

include(${CMAKE_CURRENT_LIST_DIR}/descriptions.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/plain_text.cmake)

read_package_inputs()

set(file_ja readme.txt)
set(file_en readme_en.txt)
set(title_ja "Ciswwra.dll  HSP 拡張プラグイン  バージョン")
set(title_en "Ciswwra.dll  HSP extension plugin  version")
set(section_ja_what "これは何か")
set(section_en_what "What it is")
set(section_ja_files "ファイル")
set(section_en_files "Files")
set(section_ja_install "インストール")
set(section_en_install "Installation")
set(section_ja_commands "命令一覧（分類ごと）")
set(section_en_commands "Commands by family")
set(section_ja_notes "この実装での決めごと")
set(section_en_notes "What this implementation decided")
set(section_ja_hsp3 "HSP 3 で使うとき")
set(section_en_hsp3 "Using it from HSP 3")
set(section_ja_licence "ライセンス")
set(section_en_licence "Licence")
set(section_ja_history "履歴")
set(section_en_history "History")
set(mark_ja "■ ")
set(mark_en "== ")
set(family_mark_ja "◆ ")
set(family_mark_en "-- ")
set(files_ja
    "Ciswwra.dll" "プラグイン本体（32 ビット Windows の DLL）"
    "Ciswwra.as" "命令の宣言。スクリプトの先頭で #include する"
    "Ciswwra.hs" "HSP のヘルプブラウザ用のヘルプ（日本語）"
    "Ciswwra_en.hs" "同じヘルプの英語版"
    "readme.txt" "この説明"
    "readme_en.txt" "この説明の英語版"
    "reference/ja/index.html" "命令リファレンス（日本語）の索引。分類ごとのページは命令一覧に"
    "reference/en/index.html" "命令リファレンス（英語）の索引")
set(files_en
    "Ciswwra.dll" "the plugin (a 32-bit Windows DLL)"
    "Ciswwra.as" "the command declarations: #include it at the top of a script"
    "Ciswwra.hs" "help for the HSP help browser, in Japanese"
    "Ciswwra_en.hs" "the same help in English"
    "readme.txt" "this text in Japanese"
    "readme_en.txt" "this text"
    "reference/ja/index.html" "the command reference in Japanese, its index (the family pages are listed with the commands)"
    "reference/en/index.html" "the command reference in English, its index")
set(sample_label_ja "サンプル")
set(sample_label_en "sample")
set(list_separator_ja "、")
set(list_separator_en ", ")
set(hsp3_none_ja "HSP 3 でも Ciswwra.as を include して、HSP 2 と同じように使います（インストールの節）。")
set(hsp3_none_en "Under HSP 3 too the script includes Ciswwra.as and calls the commands as under HSP 2 (see Installation).")

# Masked lines as written, `code` rendered.
function(plain_lines language lines out)
    set(text "")
    foreach(line IN LISTS lines)
        to_plain(${language} "${line}" line)
        string(APPEND text "${line}\n")
    endforeach()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Paragraphs of a text file (blank lines between them), one line each.
function(file_paragraphs language file out)
    read_masked_lines("${file}" lines)
    set(text "")
    set(paragraph "")
    foreach(line IN LISTS lines ITEMS "")
        if(line STREQUAL "")
            if(NOT paragraph STREQUAL "")
                to_plain(${language} "${paragraph}" paragraph)
                string(APPEND text "${paragraph}\n\n")
            endif()
            set(paragraph "")
        elseif(paragraph STREQUAL "")
            set(paragraph "${line}")
        else()
            string(APPEND paragraph " ${line}")
        endif()
    endforeach()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

foreach(language IN LISTS languages)
    read_package_text(${language})
    set(mark "${mark_${language}}")
    set(text "${title_${language}} ${version} (${release_date_${language}})\n")
    plain_lines(${language} "${package_${language}_licence}" licence)
    string(APPEND text "${licence}\n")

    string(APPEND text "${mark}${section_${language}_what}\n\n")
    file_paragraphs(${language} "${DOCS}/${language}/index.txt" what)
    string(APPEND text "${what}")

    # Every file of the package; the family pages of the reference follow in the command list.
    string(APPEND text "${mark}${section_${language}_files}\n\n")
    set(names "")
    set(texts "")
    set(pairs "${files_${language}}")
    while(pairs)
        list(POP_FRONT pairs name description)
        list(APPEND names "${name}")
        masked("${description}" description)
        list(APPEND texts "${description}")
    endwhile()
    foreach(sample IN LISTS sample_names)
        # What it shows: the families of the commands it calls.
        set(shown "")
        foreach(family IN LISTS families_${language})
            foreach(name IN LISTS described_${language}_${family})
                if(sample IN_LIST samples_of_${name})
                    list(APPEND shown "${title_${language}_${family}}")
                    break()
                endif()
            endforeach()
        endforeach()
        list(JOIN shown "${list_separator_${language}}" shown)
        list(APPEND names "samples/${sample}")
        list(APPEND texts "${sample_label_${language}}: ${shown}")
    endforeach()
    column_lines("${names}" "${texts}" "" "  " files)
    to_plain(${language} "${files}" files)
    string(APPEND text "${files}\n")

    string(APPEND text "${mark}${section_${language}_install}\n\n")
    plain_lines(${language} "${package_${language}_install}" install)
    string(APPEND text "${install}\n")

    string(APPEND text "${mark}${section_${language}_commands}\n\n")
    set(notes_names "")
    set(notes_text "")
    set(hsp3_text "")
    foreach(family IN LISTS families_${language})
        set(present "")
        set(summaries "")
        foreach(name IN LISTS described_${language}_${family})
            if(name IN_LIST commands)
                list(APPEND present "${name}")
                list(APPEND summaries "${doc_${language}_${name}_summary}")
            endif()
        endforeach()
        if(NOT present)
            continue()
        endif()
        to_plain(${language} "${title_${language}_${family}}" family_title)
        string(APPEND text "${family_mark_${language}}${family_title}  reference/ja/${family}.html  reference/en/${family}.html\n")
        column_lines("${present}" "${summaries}" "  " "  " lines)
        to_plain(${language} "${lines}" lines)
        string(APPEND text "${lines}\n")
        foreach(name IN LISTS present)
            if(DEFINED doc_${language}_${name}_notes)
                to_plain(${language} "${doc_${language}_${name}_notes}" note)
                string(APPEND notes_text "${name}: ${note}\n")
            endif()
            if(DEFINED doc_${language}_${name}_hsp3)
                to_plain(${language} "${doc_${language}_${name}_hsp3}" note)
                string(APPEND hsp3_text "${name}: ${note}\n")
            elseif(DEFINED hsp3_name_${name})
                hsp3_name_note(${language} ${name} note)
                string(APPEND hsp3_text "${name}: ${note}\n")
            endif()
        endforeach()
    endforeach()

    string(APPEND text "${mark}${section_${language}_notes}\n\n${notes_text}\n")

    string(APPEND text "${mark}${section_${language}_hsp3}\n\n")
    set(hsp3_general "")
    if(EXISTS "${DOCS}/${language}/hsp3.txt")
        file_paragraphs(${language} "${DOCS}/${language}/hsp3.txt" hsp3_general)
    endif()
    if(hsp3_general STREQUAL "" AND hsp3_text STREQUAL "")
        string(APPEND text "${hsp3_none_${language}}\n\n")
    else()
        string(APPEND text "${hsp3_general}${hsp3_text}\n")
    endif()

    string(APPEND text "${mark}${section_${language}_licence}\n\n${licence}\n")
    string(APPEND text "${mark}${section_${language}_history}\n\n")
    plain_lines(${language} "${package_${language}_history}" history)
    string(APPEND text "${history}")
    write_text(${language} "${OUTPUT}/${file_${language}}" "${text}")
endforeach()
