# Runs one golden simulator script; see tests/CMakeLists.txt.
get_filename_component(dir ${SCRIPT} DIRECTORY)
get_filename_component(name ${SCRIPT} NAME_WE)
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
file(COPY ${FIXTURES}/ DESTINATION ${SCRATCH}/fixtures)
# Every script also checks the board's picture of each scan against the frame.
set(ENV{LAMPGRID_SIM_CHECK_BOARD} 1)
# Work kept on the way out goes into the scratch folder, not the home of whoever runs the tests.
set(ENV{XDG_STATE_HOME} ${SCRATCH}/state)
# <case>.args: the simulator's own arguments, one a line (--input URL ...).
set(args)
if(EXISTS ${dir}/${name}.args)
  file(STRINGS ${dir}/${name}.args args)
endif()
execute_process(COMMAND ${SIM} ${args} ${SCRIPT}
                WORKING_DIRECTORY ${SCRATCH}
                OUTPUT_FILE ${SCRATCH}/actual.out
                ERROR_VARIABLE err
                RESULT_VARIABLE status)
if(err MATCHES "board check failed")
  message(FATAL_ERROR "${name}: the board's picture differs from the frame\n${err}")
endif()
set(expected_status 0)
if(EXISTS ${dir}/${name}.status)
  file(STRINGS ${dir}/${name}.status expected_status LIMIT_COUNT 1)
endif()
if(NOT "${status}" STREQUAL "${expected_status}")
  message(FATAL_ERROR "${name}: exit status ${status}, expected ${expected_status}\n${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SCRATCH}/actual.out ${dir}/${name}.out
                RESULT_VARIABLE differ)
if(differ)
  execute_process(COMMAND diff -u ${dir}/${name}.out ${SCRATCH}/actual.out OUTPUT_VARIABLE d)
  message(FATAL_ERROR "${name}: output differs\n${d}")
endif()
# A script with a .err file also has its standard error checked, line for line.
# The scratch folder is written SCRATCH there, wherever the build is.
if(EXISTS ${dir}/${name}.err)
  string(REPLACE "${SCRATCH}" "SCRATCH" err "${err}")
  file(WRITE ${SCRATCH}/actual.err "${err}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SCRATCH}/actual.err ${dir}/${name}.err
                  RESULT_VARIABLE err_differ)
  if(err_differ)
    execute_process(COMMAND diff -u ${dir}/${name}.err ${SCRATCH}/actual.err OUTPUT_VARIABLE d)
    message(FATAL_ERROR "${name}: standard error differs\n${d}")
  endif()
endif()
if(IS_DIRECTORY ${dir}/${name}.files)
  file(GLOB_RECURSE expected_files RELATIVE ${dir}/${name}.files ${dir}/${name}.files/*)
  foreach(f IN LISTS expected_files)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SCRATCH}/${f} ${dir}/${name}.files/${f}
                    RESULT_VARIABLE fdiffer)
    if(fdiffer)
      message(FATAL_ERROR "${name}: file ${f} differs from the expected one")
    endif()
  endforeach()
endif()
