# docs.names: cmake -DDOC_NAMES=... -DEXPECT=docs/names.md -DOUT=FILE -P
# check_names.cmake fails when the committed list differs from the tables.
execute_process(COMMAND ${DOC_NAMES} OUTPUT_FILE ${OUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "doc_names failed: ${status}")
endif()
file(READ ${OUT} made)
file(READ ${EXPECT} committed)
if(NOT made STREQUAL committed)
    message(FATAL_ERROR "docs/names.md is stale: run bash scripts/doc-names.sh "
                        "(the tables give ${OUT})")
endif()
