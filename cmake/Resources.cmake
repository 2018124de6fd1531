# kav_add_resources(<target> <register-function> NAME FILE [NAME FILE ...])
# Compiles each FILE into <target> as the named resource; <register-function>() enters them
# into the run-time resource table (called from the layer's registration function).
function(kav_add_resources target register_fn)
  set(pairs ${ARGN})
  list(LENGTH pairs n)
  math(EXPR odd "${n} % 2")
  if(odd)
    message(FATAL_ERROR "kav_add_resources: NAME FILE pairs expected")
  endif()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${register_fn}.cpp)
  set(files)
  set(args)
  while(pairs)
    list(POP_FRONT pairs name file)
    get_filename_component(file ${file} ABSOLUTE)
    list(APPEND files ${file})
    list(APPEND args "${name}=${file}")
  endwhile()
  string(REPLACE ";" "|" packed "${args}")
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out} -DFN=${register_fn} "-DPAIRS=${packed}"
            -P ${PROJECT_SOURCE_DIR}/cmake/EmbedResources.cmake
    DEPENDS ${files} ${PROJECT_SOURCE_DIR}/cmake/EmbedResources.cmake
    COMMENT "Embedding resources for ${register_fn}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
