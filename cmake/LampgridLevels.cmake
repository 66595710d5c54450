# The levels of the program, as the build sees them. Each level is a target
# whose include root is a folder of the build tree holding links to exactly
# the headers that level offers, at their paths below src/. Sources include
# "animation/led_format.h" as before; a source that includes a header of a
# higher level finds nothing and fails to compile.

# lampgrid_include_root(TARGET HEADERS h...): makes the include root of
# TARGET from the headers named (paths below src/) and hands it to every
# target that links TARGET.
function(lampgrid_include_root target)
  cmake_parse_arguments(ARG "" "" "HEADERS" ${ARGN})
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  file(REMOVE_RECURSE ${root})
  foreach(header IN LISTS ARG_HEADERS)
    get_filename_component(dir ${root}/${header} DIRECTORY)
    file(MAKE_DIRECTORY ${dir})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${header} ${root}/${header} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
  set_property(TARGET ${target} PROPERTY LAMPGRID_HEADERS ${ARG_HEADERS})
endfunction()

# lampgrid_standard_only(TARGET FILES f...): the files (paths below src/) may
# include nothing from outside the program but the C++ standard library.
# Checked before TARGET compiles, so a system or Qt header there fails the
# build; each header named is also compiled on its own, which shows that it
# includes what it needs.
function(lampgrid_standard_only target)
  cmake_parse_arguments(ARG "" "" "FILES" ${ARGN})
  set(paths)
  set(checks)
  foreach(file IN LISTS ARG_FILES)
    list(APPEND paths ${PROJECT_SOURCE_DIR}/src/${file})
    if(file MATCHES "\\.h$")
      string(MAKE_C_IDENTIFIER ${file} id)
      set(check ${CMAKE_BINARY_DIR}/header_check/${target}/${id}.cpp)
      file(CONFIGURE OUTPUT ${check} CONTENT "#include \"${file}\"\n")
      list(APPEND checks ${check})
    endif()
  endforeach()
  set(stamp ${CMAKE_BINARY_DIR}/header_check/${target}.stamp)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} "-DFILES=${paths}" -DSTAMP=${stamp}
            -P ${PROJECT_SOURCE_DIR}/cmake/check_standard_includes.cmake
    DEPENDS ${paths} ${PROJECT_SOURCE_DIR}/cmake/check_standard_includes.cmake
    COMMENT "Checking that ${target} includes the C++ standard library only"
    VERBATIM)
  add_custom_target(${target}_standard_only DEPENDS ${stamp})
  add_dependencies(${target} ${target}_standard_only)
  if(checks)
    add_library(${target}_headers_alone OBJECT ${checks})
    target_link_libraries(${target}_headers_alone PRIVATE ${target})
    add_dependencies(${target}_headers_alone ${target}_standard_only)
  endif()
endfunction()
