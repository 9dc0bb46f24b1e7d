# The terminal machine's pure pieces: the key decoder, and the frame differ
# checked through the tests' terminal emulator (libvterm). The pieces are compiled into
# the targets, so that the fuzzer sees their branches; the PC model (for the
# code page) needs a machine to link, and the virtual-time one is the smallest.
set(term_dir ${CMAKE_SOURCE_DIR}/src/machines/terminal/term)

zolt_fuzz_target(keys_fuzz keys_fuzz.cpp ${term_dir}/keys.cpp ${term_dir}/key_tables.cpp)

zolt_fuzz_target(frame_fuzz frame_fuzz.cpp ${CMAKE_SOURCE_DIR}/src/outputs/frame/frame.cpp)
target_link_libraries(frame_fuzz PRIVATE zolt_vterm_testlib zolt_pc zolt_sim_machine zolt_logic)
