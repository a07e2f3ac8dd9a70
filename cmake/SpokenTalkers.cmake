# Talkers spoken by espeak-ng when the tree is built (never kept as audio): Chinese and
# English, each in a man's voice and a woman's, and a German man, at 8000 Hz, mono, 16-bit, their peaks 6 dB below full scale, from the texts
# in tests/engine_media/data. The echo bench and the room tests with peer clients talk
# with them beside the recorded pair. sox dithers what it converts with a random seed
# unless told to repeat itself (-R): so the talkers, and the figures on them, are the same
# every build. Without espeak-ng or sox (Debian's run list) the target makes nothing, and
# those who would use them say so.
find_program(PAVO_ESPEAK_NG espeak-ng)
find_program(PAVO_SOX sox)
set(PAVO_SPOKEN_DIR "${CMAKE_BINARY_DIR}/spoken")
set(spoken_files "")
if(PAVO_ESPEAK_NG AND PAVO_SOX)
  foreach(talker "zh;cmn;170;zh" "en;en-us;150;en" "zh_woman;cmn+f3;170;zh" "en_woman;en-us+f4;150;en" "de;de;150;de")
    list(GET talker 0 name)
    list(GET talker 1 voice)
    list(GET talker 2 speed)
    list(GET talker 3 words)
    set(text "${CMAKE_SOURCE_DIR}/tests/engine_media/data/talker_${words}.txt")
    set(out "${PAVO_SPOKEN_DIR}/talker_${name}.wav")
    add_custom_command(OUTPUT "${out}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${PAVO_SPOKEN_DIR}"
      COMMAND ${PAVO_ESPEAK_NG} -v ${voice} -s ${speed} -f "${text}" -w "${PAVO_SPOKEN_DIR}/talker_${name}_raw.wav"
      COMMAND ${PAVO_SOX} -R "${PAVO_SPOKEN_DIR}/talker_${name}_raw.wav" -r 8000 -c 1 -b 16 "${out}" gain -n -6
      COMMAND ${CMAKE_COMMAND} -E remove "${PAVO_SPOKEN_DIR}/talker_${name}_raw.wav"
      DEPENDS "${text}"
      COMMENT "Speaking talker_${name}.wav with espeak-ng"
      VERBATIM)
    list(APPEND spoken_files "${out}")
  endforeach()
else()
  message(STATUS "espeak-ng or sox missing: no spoken talkers (the echo bench and the room tests use the recorded pair only)")
endif()
add_custom_target(spoken_talkers DEPENDS ${spoken_files})
