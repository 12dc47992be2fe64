# Runs one program test of the application runtime: cmake -DOZM_APP=...
# -DLEVEL=1|4 -DPROGRAM=file.m -P run_app_program.cmake (see
# CMakeLists.txt). The program runs whole through ozm-app's eval, as code
# outside any instance; beside it .err, .errout and .out as for the
# language tests.
get_filename_component(dir ${PROGRAM} DIRECTORY)
get_filename_component(name ${PROGRAM} NAME_WE)
get_filename_component(area ${dir} NAME)
set(work ${CMAKE_CURRENT_BINARY_DIR}/app-work/${area}.${name}.m.O${LEVEL})
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
file(READ ${PROGRAM} text)
execute_process(COMMAND ${OZM_APP} -O${LEVEL} -e "${text}" WORKING_DIRECTORY ${work}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX REPLACE "VK memory expanded to [0-9.]+ [KM]B\n" "" shown "${err}")
include(${CMAKE_CURRENT_LIST_DIR}/../check_run.cmake)
ozm_check_run(${dir} ${name} "${status}" "${out}" "${err}" "${shown}")
