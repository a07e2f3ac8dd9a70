# Regenerates the pinyin table into the build folder and compares it with the committed one.
execute_process(COMMAND ${PYTHON3} ${GENERATOR} ${INPUT} ${OUTPUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the pinyin table generator failed (${rc})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${COMMITTED} RESULT_VARIABLE diff)
if(NOT diff EQUAL 0)
  message(FATAL_ERROR "src/contact/ChineseToPinyinTable.cpp is stale: rerun tools/pinyin_table/make_pinyin_table.py")
endif()
