# Script mode: `make install` from SOURCE into a fresh PREFIX, the libraries built in TREE; then
# the package installed must be the Release build the README promises.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND make -C ${SOURCE} install PREFIX=${PREFIX} INSTALL_BUILD=${TREE} JOBS=4
                RESULT_VARIABLE installed)
if(installed)
  message(FATAL_ERROR "make install failed")
endif()
file(GLOB_RECURSE release_targets ${PREFIX}/*/KavSecurityTargets-release.cmake)
file(GLOB_RECURSE debug_targets ${PREFIX}/*/KavSecurityTargets-debug.cmake)
if(NOT release_targets OR debug_targets)
  message(FATAL_ERROR "the installed package is not only a Release build: ${release_targets} ${debug_targets}")
endif()
