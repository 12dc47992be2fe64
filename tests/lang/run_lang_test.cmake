# Runs one language test: cmake -DOZM=... -DLEVEL=1|4 -DPROGRAM=file.m
# -DLIBDIR=folder -DSHAREDLIB=folder [-DOPTIONS=ozm options] [-DSTACK_KB=n]
# -P run_lang_test.cmake (see CMakeLists.txt).
# Beside a program: .err (it fails, standard error holds each line), .errout
# (it passes, standard error is exactly that text), .out (standard output).
set(args -O${LEVEL} ${OPTIONS})
foreach(dir ${LIBDIR} ${SHAREDLIB})
    if(IS_DIRECTORY ${dir})
        list(APPEND args -L ${dir})
    endif()
endforeach()
get_filename_component(dir ${PROGRAM} DIRECTORY)
get_filename_component(name ${PROGRAM} NAME_WE)
get_filename_component(area ${dir} NAME)
# A fresh working folder per program, level and stack, for the files it
# writes: the runs of one program may go side by side.
set(work ${CMAKE_CURRENT_BINARY_DIR}/lang-work/${area}.${name}.O${LEVEL})
if(STACK_KB)
    string(APPEND work .stack${STACK_KB})
endif()
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
# -DSTACK_KB=n runs ozm with an n KB machine stack.
set(command ${OZM})
if(STACK_KB)
    set(command sh -c "ulimit -s ${STACK_KB} && exec \"$0\" \"$@\"" ${OZM})
endif()
execute_process(COMMAND ${command} ${args} ${PROGRAM} WORKING_DIRECTORY ${work}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
include(${CMAKE_CURRENT_LIST_DIR}/../check_run.cmake)
ozm_check_run(${dir} ${name} "${status}" "${out}" "${err}" "${err}")
