# The terminal machine's pure pieces: the key decoder, and the frame differ
# checked through a terminal emulator (libvterm). The pieces are compiled into
# the targets, so that the fuzzer sees their branches; the PC model (for the
# code page) needs a machine to link, and the virtual-time one is the smallest.
find_library(ZOLT_FUZZ_VTERM_LIBRARY vterm REQUIRED)
find_path(ZOLT_FUZZ_VTERM_INCLUDE_DIR vterm.h REQUIRED)
set(term_dir ${CMAKE_SOURCE_DIR}/src/machines/terminal/term)

zolt_fuzz_target(keys_fuzz keys_fuzz.cpp ${term_dir}/keys.cpp ${term_dir}/key_tables.cpp)

# The emulator's checks are the judge, not the fuzzed code: no coverage.
add_library(frame_fuzz_emulator OBJECT ${CMAKE_SOURCE_DIR}/tests/support/vterm_emulator.cpp)
target_include_directories(frame_fuzz_emulator PUBLIC ${CMAKE_SOURCE_DIR}/tests/support)
target_include_directories(frame_fuzz_emulator SYSTEM PUBLIC ${ZOLT_FUZZ_VTERM_INCLUDE_DIR})
target_link_libraries(frame_fuzz_emulator PUBLIC ${ZOLT_FUZZ_VTERM_LIBRARY})

zolt_fuzz_target(frame_fuzz frame_fuzz.cpp ${CMAKE_SOURCE_DIR}/src/outputs/frame/frame.cpp)
target_link_libraries(frame_fuzz PRIVATE frame_fuzz_emulator zolt_pc zolt_sim_machine zolt_logic)
