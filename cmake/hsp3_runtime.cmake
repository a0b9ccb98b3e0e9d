# The real HSP 3 runtime beside the repository (../shared/hsp3, from the public OpenHSP source):
# its build script makes the compiler hspcmp and the runtime hsp3.exe in build/hsp3. With it, the
# build fails when the generated header no longer compiles under HSP 3, and the HSP 3 script tests
# (tests/hsp3) run. Without it (a checkout on its own) both are skipped, and everything else builds.
set(CISWWRA_HSP3_SOURCE ${CMAKE_SOURCE_DIR}/../shared/hsp3)
set(CISWWRA_HSP3 ${CMAKE_BINARY_DIR}/hsp3)
if(EXISTS ${CISWWRA_HSP3_SOURCE}/build.sh)
    set(CISWWRA_HSP3_AVAILABLE TRUE)
    # build.sh rebuilds only when its inputs change (a few seconds on many cores), so it runs each time.
    add_custom_target(hsp3_runtime ALL
        COMMAND ${CISWWRA_HSP3_SOURCE}/build.sh ${CISWWRA_HSP3}
        BYPRODUCTS ${CISWWRA_HSP3}/hspcmp ${CISWWRA_HSP3}/hsp3.exe
        COMMENT "The HSP 3 compiler and runtime (../shared/hsp3)")
    set(check_folder ${CMAKE_BINARY_DIR}/hsp3-header)
    add_custom_command(
        OUTPUT ${check_folder}/header_compiles.ax
        COMMAND ${CMAKE_COMMAND} -E make_directory ${check_folder}
        COMMAND ${CMAKE_COMMAND} -E copy ${CISWWRA_HEADER} ${CMAKE_SOURCE_DIR}/tests/hsp3/header_compiles.hsp
                ${check_folder}
        COMMAND ${CISWWRA_HSP3}/hspcmp -d -oheader_compiles.ax header_compiles.hsp
        WORKING_DIRECTORY ${check_folder}
        DEPENDS ${CISWWRA_HEADER} ${CMAKE_SOURCE_DIR}/tests/hsp3/header_compiles.hsp ${CISWWRA_HSP3}/hspcmp hsp3_runtime
        COMMENT "The script header under the HSP 3 compiler")
    add_custom_target(hsp3_header_check ALL DEPENDS ${check_folder}/header_compiles.ax)
else()
    set(CISWWRA_HSP3_AVAILABLE FALSE)
    message(STATUS "HSP 3 runtime not found at ${CISWWRA_HSP3_SOURCE}: the header's HSP 3 compile check is "
                   "skipped, and the HSP 3 script tests report SKIPPED")
endif()
