# The Direct3D 8 runtimes the Windows tests that drive the DLL run on: Wine's
# own, and those found in ZQK_RUNTIMES_DIR (test fixtures kept outside the
# repository, beside the source tree).
#   zqk_add_runtime_tests(<name> COMMAND <target> [<argument>...]
#                         [BESIDE <path>...] [TIMEOUT <seconds>])
# adds the test <name>_<runtime> for each runtime present, labelled with the
# runtime. cmake/wine-run.sh runs it: Wine's own where the program is, the
# others from a scratch folder holding the program, the runtime's DLLs and
# the BESIDE paths (relative to the program's folder: what it loads or runs
# from its own folder).

set(ZQK_RUNTIMES_DIR ${PROJECT_SOURCE_DIR}/../shared/runtimes CACHE PATH
    "Folder of the Direct3D 8 runtimes the Windows tests also run on (d3d8to9/, dxvk-2.6.2/)")
get_filename_component(zqk_runtimes_dir "${ZQK_RUNTIMES_DIR}" ABSOLUTE)

# Each runtime's folder in ZQK_RUNTIMES_DIR, as cmake/wine-run.sh names it.
set(zqk_runtime_folder_d3d8to9 d3d8to9)
set(zqk_runtime_folder_dxvk dxvk-2.6.2)

set(ZQK_TEST_RUNTIMES wine)
set(zqk_missing_runtimes "")
foreach(runtime d3d8to9 dxvk)
  if(EXISTS "${zqk_runtimes_dir}/${zqk_runtime_folder_${runtime}}/d3d8.dll")
    list(APPEND ZQK_TEST_RUNTIMES ${runtime})
  else()
    list(APPEND zqk_missing_runtimes ${zqk_runtime_folder_${runtime}})
  endif()
endforeach()
list(JOIN ZQK_TEST_RUNTIMES ", " zqk_runtime_names)
if(zqk_missing_runtimes)
  list(JOIN zqk_missing_runtimes "/, " zqk_missing_runtimes)
  message(STATUS "Direct3D 8 runtimes of the Windows tests: ${zqk_runtime_names} "
                 "(no ${zqk_missing_runtimes}/ in ${zqk_runtimes_dir})")
else()
  message(STATUS "Direct3D 8 runtimes of the Windows tests: ${zqk_runtime_names}")
endif()

function(zqk_add_runtime_tests name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TIMEOUT" "COMMAND;BESIDE")
  list(JOIN arg_BESIDE ":" beside)
  foreach(runtime IN LISTS ZQK_TEST_RUNTIMES)
    add_test(NAME ${name}_${runtime} COMMAND ${arg_COMMAND})
    if(runtime STREQUAL "wine")
      set(environment "ZQK_WINE_RUNTIME=wine")
    else()
      set(environment "ZQK_WINE_RUNTIME=${runtime}" "ZQK_WINE_RUNTIMES_DIR=${zqk_runtimes_dir}"
                      "ZQK_WINE_BESIDE=${beside}")
    endif()
    set_tests_properties(${name}_${runtime} PROPERTIES LABELS ${runtime}
                         ENVIRONMENT "${environment}")
    if(arg_TIMEOUT)
      set_tests_properties(${name}_${runtime} PROPERTIES TIMEOUT ${arg_TIMEOUT})
    endif()
  endforeach()
endfunction()
