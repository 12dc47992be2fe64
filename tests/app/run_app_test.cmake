# Runs one application test: cmake -DOZM_APP=... -DVARIANT=O1|O4|moving
# -DSCRIPT=file.script -P run_app_test.cmake (see CMakeLists.txt). With
# -DEXPECT=DIR the expected files lie in DIR rather than beside the script,
# and with -DWORKDIR=DIR the run starts there.
get_filename_component(dir ${SCRIPT} DIRECTORY)
get_filename_component(name ${SCRIPT} NAME_WE)
get_filename_component(area ${dir} NAME)
set(expect_dir ${dir})
if(DEFINED EXPECT)
    set(expect_dir ${EXPECT})
endif()
if(VARIANT STREQUAL "O1")
    set(args -O1)
elseif(VARIANT STREQUAL "O4")
    set(args -O4)
else()
    set(args -O4 --mem 65536 --always-move)
endif()
if(EXISTS ${dir}/${name}.vk)
    list(APPEND args ${dir}/${name}.vk)
endif()
if(DEFINED WORKDIR)
    set(work ${WORKDIR})
else()
    set(work ${CMAKE_CURRENT_BINARY_DIR}/app-work/${area}.${name}.${VARIANT})
    file(REMOVE_RECURSE ${work})
    file(MAKE_DIRECTORY ${work})
endif()
execute_process(COMMAND ${OZM_APP} ${args} -s ${SCRIPT} WORKING_DIRECTORY ${work}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
# Growth is told on standard error; it is no failure.
string(REGEX REPLACE "VK memory expanded to [0-9.]+ [KM]B\n" "" shown "${err}")
include(${CMAKE_CURRENT_LIST_DIR}/../check_run.cmake)
ozm_check_run(${expect_dir} ${name} "${status}" "${out}" "${err}" "${shown}")
