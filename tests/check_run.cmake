# Checks a run of a test program against the files beside it, for the
# language and application tests: <name>.err makes it a run that must fail
# with status 1 and show each line of the file on standard error (`shown`,
# standard error as far as it counts); <name>.errout makes it a run that must
# succeed and show exactly that text; otherwise it must succeed and show
# nothing. <name>.out is the exact standard output expected, else there must
# be none.
function(ozm_check_run dir name status out err shown)
    set(report "status ${status}\n--- standard output:\n${out}\n--- standard error:\n${err}")
    if(EXISTS ${dir}/${name}.err)
        if(NOT status EQUAL 1)
            message(FATAL_ERROR "expected to fail with status 1\n${report}")
        endif()
        # Each expected line must appear; ';' is no list separator here.
        file(READ ${dir}/${name}.err expected)
        string(REPLACE ";" "<semicolon>" expected "${expected}")
        string(REPLACE ";" "<semicolon>" shown "${shown}")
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
        file(READ ${dir}/${name}.errout expected_err)
        if(NOT status EQUAL 0 OR NOT shown STREQUAL expected_err)
            message(FATAL_ERROR "failed, or standard error differs from ${name}.errout\n${report}")
        endif()
    elseif(NOT status EQUAL 0 OR NOT shown STREQUAL "")
        message(FATAL_ERROR "failed\n${report}")
    endif()

    if(EXISTS ${dir}/${name}.out)
        file(READ ${dir}/${name}.out expected_out)
        if(NOT out STREQUAL expected_out)
            message(FATAL_ERROR "standard output differs from ${name}.out\n${report}")
        endif()
    elseif(NOT out STREQUAL "")
        message(FATAL_ERROR "no output expected\n${report}")
    endif()
endfunction()
