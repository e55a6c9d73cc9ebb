# What every shipped Windows binary (the DLL and each tool) has in common.
#   zqk_windows_binary(<target> "<what it is, for the file's description>")

# The C and C++ runtimes are linked in, so each binary loads on a stock
# Windows with nothing but system DLLs beside it.
function(zqk_windows_binary target description)
  target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
  set_property(TARGET ${target} PROPERTY ZQK_FILE_DESCRIPTION "${description}")
endfunction()
