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
# A fresh working folder per program and level, for the files it writes.
set(work ${CMAKE_CURRENT_BINARY_DIR}/lang-work/${area}.${name}.O${LEVEL})
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
# -DSTACK_KB=n runs ozm with an n KB machine stack.
set(command ${OZM})
if(STACK_KB)
    set(command sh -c "ulimit -s ${STACK_KB} && exec \"$0\" \"$@\"" ${OZM})
endif()
execute_process(COMMAND ${command} ${args} ${PROGRAM} WORKING_DIRECTORY ${work}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(report "status ${status}\n--- standard output:\n${out}\n--- standard error:\n${err}")

if(EXISTS ${dir}/${name}.err)
    if(NOT status EQUAL 1)
        message(FATAL_ERROR "expected to fail with status 1\n${report}")
    endif()
    # Each expected line must appear; ';' is no list separator here.
    file(READ ${dir}/${name}.err expected)
    string(REPLACE ";" "<semicolon>" expected "${expected}")
    string(REPLACE ";" "<semicolon>" shown "${err}")
    string(REPLACE "\n" ";" lines "${expected}")
    foreach(line IN LISTS lines)
        if(NOT line STREQUAL "")
            string(FIND "${shown}" "${line}" at)
            if(at EQUAL -1)
                message(FATAL_ERROR "standard error lacks: ${line}\n${report}")
            endif()
        endif()
    endforeach()
elseif(EXISTS ${dir}/${name}.errout)
    # A passing program whose standard error is exactly this text.
    file(READ ${dir}/${name}.errout expected_err)
    if(NOT status EQUAL 0 OR NOT err STREQUAL expected_err)
        message(FATAL_ERROR "failed, or standard error differs from ${name}.errout\n${report}")
    endif()
else()
    if(NOT status EQUAL 0 OR NOT err STREQUAL "")
        message(FATAL_ERROR "failed\n${report}")
    endif()
endif()

if(EXISTS ${dir}/${name}.out)
    file(READ ${dir}/${name}.out expected_out)
    if(NOT out STREQUAL expected_out)
        message(FATAL_ERROR "standard output differs from ${name}.out\n${report}")
    endif()
elseif(NOT out STREQUAL "")
    message(FATAL_ERROR "a passing program prints nothing\n${report}")
endif()
