# Writes the release package, a zip archive of what a script writer installs:
#   Ciswwra.dll, Ciswwra.as, Ciswwra.hs, Ciswwra_en.hs, readme.txt, readme_en.txt,
#   reference/ja/, reference/en/ (the command reference) and samples/.
#   cmake -DBIN=bin -DREFERENCE=reference -DREADME=readme -DSAMPLES=samples -DOUTPUT=package/ciswwraNNN.zip
#         -P make_package.cmake
# The files are staged beside the archive and zipped from there, so that the archive holds them
# under these names and nothing else.

cmake_minimum_required(VERSION 3.21)

get_filename_component(folder "${OUTPUT}" DIRECTORY)
set(stage "${folder}/stage")
file(REMOVE_RECURSE "${stage}")
file(MAKE_DIRECTORY "${stage}")
# An archive of an earlier version left here would be taken for this one.
file(GLOB earlier "${folder}/ciswwra*.zip")
if(earlier)
    file(REMOVE ${earlier})
endif()

foreach(file Ciswwra.dll Ciswwra.as Ciswwra.hs Ciswwra_en.hs)
    file(COPY "${BIN}/${file}" DESTINATION "${stage}")
endforeach()
file(COPY "${README}/readme.txt" "${README}/readme_en.txt" DESTINATION "${stage}")
file(COPY "${REFERENCE}/ja" "${REFERENCE}/en" DESTINATION "${stage}/reference")
file(GLOB samples "${SAMPLES}/*.as")
file(COPY ${samples} DESTINATION "${stage}/samples")

file(GLOB_RECURSE members RELATIVE "${stage}" "${stage}/*")
list(SORT members)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf "${OUTPUT}" --format=zip ${members}
                WORKING_DIRECTORY "${stage}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "could not write ${OUTPUT}")
endif()
