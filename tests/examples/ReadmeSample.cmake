# Script mode: writes the README's complete application (the C++ block of "Using the dialogs
# in an application") with the example's CMakeLists.txt into BINARY/source, then builds it
# against the package installed in PREFIX.
file(READ ${README} readme)
string(FIND "${readme}" "## Using the dialogs in an application" section)
if(section EQUAL -1)
  message(FATAL_ERROR "the README has no section \"Using the dialogs in an application\"")
endif()
string(SUBSTRING "${readme}" ${section} -1 readme)
string(FIND "${readme}" "```cpp\n" start)
string(FIND "${readme}" "\n```\n" end)
if(start EQUAL -1 OR end LESS start)
  message(FATAL_ERROR "the section has no C++ block")
endif()
math(EXPR start "${start} + 7")
math(EXPR length "${end} + 1 - ${start}")
string(SUBSTRING "${readme}" ${start} ${length} sample)
file(WRITE ${BINARY}/source/main.cpp "${sample}")
configure_file(${EXAMPLE}/CMakeLists.txt ${BINARY}/source/CMakeLists.txt COPYONLY)
execute_process(COMMAND ${CMAKE_COMMAND} -DGENERATOR=${GENERATOR} -DSOURCE=${BINARY}/source
                        -DBINARY=${BINARY}/build -DARGS=-DCMAKE_PREFIX_PATH=${PREFIX}
                        -P ${CMAKE_CURRENT_LIST_DIR}/BuildExample.cmake
                RESULT_VARIABLE built)
if(built)
  message(FATAL_ERROR "the README's sample does not build as written")
endif()
