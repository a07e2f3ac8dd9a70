# Configures (once) and builds one test program with ThreadSanitizer, then runs the chosen
# cases; any race report fails the run. Called by ctest with -D SOURCE_DIR, BUILD_DIR,
# GENERATOR, C_COMPILER, CXX_COMPILER, TARGET, PROGRAM and FILTER.
foreach(var SOURCE_DIR BUILD_DIR GENERATOR TARGET PROGRAM FILTER)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "RunUnderTsan.cmake needs -D${var}=...")
  endif()
endforeach()

include(ProcessorCount)
ProcessorCount(jobs)
if(jobs EQUAL 0)
  set(jobs 2)
endif()

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message("${out}")
    message(FATAL_ERROR "${what} failed (${rc})")
  endif()
endfunction()

if(NOT EXISTS "${BUILD_DIR}/CMakeCache.txt")
  run("Configuring the ThreadSanitizer build"
      "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${BUILD_DIR}" -G "${GENERATOR}"
      "-DCMAKE_C_COMPILER=${C_COMPILER}" "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE_THREAD=ON -DSANITIZE=OFF -DPAVO_BUILD_BENCH=OFF)
endif()
run("Building ${TARGET} with ThreadSanitizer"
    "${CMAKE_COMMAND}" --build "${BUILD_DIR}" --target "${TARGET}" -j ${jobs})

set(ENV{TSAN_OPTIONS} "halt_on_error=1 second_deadlock_stack=1 exitcode=66")
execute_process(COMMAND "${BUILD_DIR}/${PROGRAM}" "--gtest_filter=${FILTER}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
message("${out}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} under ThreadSanitizer failed (${rc})")
endif()
if(NOT out MATCHES "\\[  PASSED  \\] [1-9]")
  message(FATAL_ERROR "${PROGRAM} ran no case for ${FILTER}")
endif()
