#!/usr/bin/env bash
# The harness runs the engine, reads the message box it shows, presses OK and
# collects the exit code. The engine gets a stray argument, which it answers
# with a message box and exit code 1.
. "$BRISOLT_LIB"

start_engine stray
caption=$(box_caption "")
assert_success "a message box with a caption appears" test -n "$caption"
text=$(box_text "")
assert_success "the message box has a text" test -n "$text"
assert_success "OK closes the box" box_press "" 1
wait_exit "$BG_PID"
assert_eq 1 "$EXIT_CODE" "exit code after the box"
e2e_finish
