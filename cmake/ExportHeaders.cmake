# qvx_export_headers(<target>): the include path the target gives to itself and
# to whatever links it. It is a folder of the build tree holding links to the
# target's own headers (those listed among its sources) under the names they
# are included by, such as "extract/ExtractionRun.h". The source root is on no
# include path, so a library sees only the headers of the libraries it links:
# including anything else fails to compile (tests/layers proves it).
function(qvx_export_headers target)
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  # Made afresh at each configuration, so that a header taken off the list is gone.
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/${folder})
  get_target_property(sources ${target} SOURCES)
  foreach(source ${sources})
    if(source MATCHES "\\.h$")
      get_filename_component(name ${source} NAME)
      file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${source} ${root}/${folder}/${name} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
endfunction()
