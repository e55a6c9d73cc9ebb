# The release's install rules besides the binaries (each shipped binary
# installs itself through zqk_windows_binary): the Windows user's guide and
# the changelog with CRLF line ends, the example settings byte for byte, and
# SHA256SUMS over everything installed before it. scripts/package zips the
# installed tree.

set(ZQK_PACKAGE_NAME "ZQK60OU_DD8-${PROJECT_VERSION}-win32")

configure_file(${PROJECT_SOURCE_DIR}/docs/README.txt.in ${CMAKE_BINARY_DIR}/package/README.txt
               @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/CHANGELOG.md ${CMAKE_BINARY_DIR}/package/CHANGELOG.txt
               @ONLY NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_BINARY_DIR}/package/README.txt ${CMAKE_BINARY_DIR}/package/CHANGELOG.txt
        DESTINATION .)

file(GLOB example_settings CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/examples/*.reg)
install(FILES ${example_settings} DESTINATION examples)

# CMAKE_INSTALL_MANIFEST_FILES holds what this install has written so far,
# so a file left in the prefix by an earlier install is not summed.
install(CODE [[
  set(zqk_root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  set(zqk_files "")
  foreach(zqk_installed IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
    file(RELATIVE_PATH zqk_relative "${zqk_root}" "${zqk_installed}")
    list(APPEND zqk_files "${zqk_relative}")
  endforeach()
  list(REMOVE_DUPLICATES zqk_files)
  list(SORT zqk_files)
  set(zqk_sums "")
  foreach(zqk_file IN LISTS zqk_files)
    file(SHA256 "${zqk_root}/${zqk_file}" zqk_hash)
    string(APPEND zqk_sums "${zqk_hash}  ${zqk_file}\n")
  endforeach()
  message(STATUS "Installing: ${zqk_root}/SHA256SUMS")
  file(WRITE "${zqk_root}/SHA256SUMS" "${zqk_sums}")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${zqk_root}/SHA256SUMS")
]])

# Every shipped binary, one path a line, for the checks in scripts/test;
# and one target that builds them all.
get_property(shipped_targets GLOBAL PROPERTY ZQK_SHIPPED_TARGETS)
set(shipped_paths "")
foreach(shipped IN LISTS shipped_targets)
  string(APPEND shipped_paths "$<TARGET_FILE:${shipped}>\n")
endforeach()
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/shipped-binaries.txt CONTENT "${shipped_paths}")
add_custom_target(zqk_shipped)
add_dependencies(zqk_shipped ${shipped_targets})
