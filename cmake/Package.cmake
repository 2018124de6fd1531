# The libraries as the package `KavSecurity`: imported targets kav::rtl ... kav::design and
# kav::security (what a web application links), the headers under include/kav/, and a
# version file. The same kav:: names exist as aliases for a project that adds this folder.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(kav_libraries kav_rtl kav_db kav_iw kav_designide kav_forms kav_shell kav_core
                  kav_resources kav_runtime kav_design)
add_library(kav_security INTERFACE)
target_link_libraries(kav_security INTERFACE kav_runtime)
foreach(target ${kav_libraries} kav_security)
  string(REPLACE "kav_" "" short ${target})
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${short})
  add_library(kav::${short} ALIAS ${target})
endforeach()
# A project that uses the headers needs their language level too.
target_compile_features(kav_rtl PUBLIC cxx_std_20)

set(kav_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/KavSecurity)
install(TARGETS ${kav_libraries} kav_security EXPORT KavSecurityTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/kav DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.h")
install(EXPORT KavSecurityTargets NAMESPACE kav:: DESTINATION ${kav_package_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/KavSecurityConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/KavSecurityConfig.cmake
                              INSTALL_DESTINATION ${kav_package_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/KavSecurityConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/KavSecurityConfig.cmake
              ${PROJECT_BINARY_DIR}/KavSecurityConfigVersion.cmake
        DESTINATION ${kav_package_dir})
