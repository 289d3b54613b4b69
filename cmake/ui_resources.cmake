# qr_resource_library(target FILE name SOURCES src...): a resource library of the dialog layer,
# a shared object in bin/ under exactly the file name the program looks for ("ShockresFR.dll").
# Its sources fill a ui::ResourceSet (QR_RESOURCE_LIBRARY in ui/resources.h); they use only the
# layer's headers, so the library links nothing.
function(qr_resource_library target)
  cmake_parse_arguments(A "" "FILE;OUTPUT_DIR" "SOURCES" ${ARGN})
  if(NOT A_FILE)
    message(FATAL_ERROR "qr_resource_library(${target}): FILE is required")
  endif()
  if(NOT A_OUTPUT_DIR)
    set(A_OUTPUT_DIR ${CMAKE_BINARY_DIR}/bin)
    set(installed ON)
  endif()
  string(REGEX REPLACE "\\.[^.]*$" "" base "${A_FILE}")
  string(REGEX MATCH "\\.[^.]*$" ext "${A_FILE}")
  add_library(${target} MODULE ${A_SOURCES})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME "${base}" SUFFIX "${ext}"
                        LIBRARY_OUTPUT_DIRECTORY ${A_OUTPUT_DIR})
  # Those built beside the programs are installed with them.
  if(installed)
    qr_install_unless_test(${target} LIBRARY)
  endif()
endfunction()
