# Script mode: configures and builds the example in BINARY from SOURCE with the extra ARGS.
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G ${GENERATOR} ${ARGS}
                RESULT_VARIABLE configured)
if(configured)
  message(FATAL_ERROR "configuring the example failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} RESULT_VARIABLE built)
if(built)
  message(FATAL_ERROR "building the example failed")
endif()
