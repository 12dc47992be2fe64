# ozm-pack -L: the library the VK file uses is read from the folder given,
# wherever the packing runs, and the packed application carries it (its
# draw handler calls the library where no folder has it). Without the
# folder the packing fails with a message naming the library.
# cmake -DOZM_PACK=... -DOZM_APP=... -DDIR=<fixtures> -DWORK=<folder> -P pack_library.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/standin "a stand-in for the executable\n")

execute_process(COMMAND ${OZM_PACK} standin missing.app ${DIR}/uses.vk WORKING_DIRECTORY ${WORK}
                RESULT_VARIABLE status ERROR_VARIABLE err OUTPUT_QUIET)
if(NOT status EQUAL 1 OR NOT err MATCHES "Library not found 'doubling'")
    message(FATAL_ERROR "packing without -L: status ${status}\n${err}")
endif()

execute_process(COMMAND ${OZM_PACK} standin packed.app -L ${WORK} -L ${DIR}/lib ${DIR}/uses.vk
                WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status ERROR_VARIABLE err OUTPUT_QUIET)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "packing with -L: status ${status}\n${err}")
endif()

execute_process(COMMAND ${OZM_APP} --embedded packed.app -c "size 300 200"
                WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "42")
    message(FATAL_ERROR "the packed application: status ${status}\n${out}\n${err}")
endif()
