# Runs ozm-app with ARGS (a list separated by '|') in a fresh folder that
# holds the folders dir.vk and dir.vkd, and expects it to fail with status
# 1 and exactly EXPECT (a line) on standard error: a growth of the block,
# which ozm-app tells there, makes it fail too.
set(work ${CMAKE_CURRENT_BINARY_DIR}/app-work/failure.${NAME})
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work}/dir.vk ${work}/dir.vkd)
string(REPLACE "|" ";" args "${ARGS}")
execute_process(COMMAND ${OZM_APP} ${args} WORKING_DIRECTORY ${work}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 1 OR NOT err STREQUAL "${EXPECT}\n")
    message(FATAL_ERROR "expected status 1 and: ${EXPECT}\n"
                        "status ${status}\n--- standard output:\n${out}\n--- standard error:\n${err}")
endif()
