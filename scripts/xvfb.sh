# Sourced by every script and test that shows windows on a virtual X server of its own:
#
#   . scripts/xvfb.sh
#   start_xvfb 1024x768x24 "$work/xvfb.log" || exit 1   # exports DISPLAY; the pid in xvfb_pid
#   ...
#   stop_xvfb
#
# - The display: the server picks the first one no other server holds (-displayfd). It
#   binds the display's sockets itself, the abstract one first, so two servers starting at
#   once never share a number; a number chosen by the script (or by xvfb-run from the lock
#   files, which a -displayfd server does not write) can be another server's, and then every
#   client talks to that one.
# - Ready: the server writes the number only once its sockets listen, so the caller starts
#   its clients as soon as start_xvfb returns, waiting on nothing else.
# - No resets (-noreset): by default an X server resets whenever its last client leaves,
#   and drops every connection still being set up as it does. A window coming up while a
#   short-lived client (xprop, xwininfo, xdotool) leaves was refused with "could not connect
#   to display" about one run in fifteen, more on a busy machine.

start_xvfb() {  # SCREEN [LOG]: the server, its display exported once it takes clients
  local screen=$1 log=${2:-/dev/null} pipe display=
  pipe=$(mktemp -d)
  mkfifo "$pipe/display"
  Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 "$screen" 3>"$pipe/display" 2>"$log" &
  xvfb_pid=$!
  # The read ends with the number, or at once with nothing when the server exits first.
  read -r -t 30 display <"$pipe/display" || true
  rm -rf "$pipe"
  if [[ -z $display ]]; then
    echo "Xvfb did not start:" >&2
    [[ $log == /dev/null ]] || cat "$log" >&2
    stop_xvfb
    return 1
  fi
  export DISPLAY=:$display
}

stop_xvfb() {
  if [[ -n ${xvfb_pid:-} ]]; then
    kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true
  fi
  xvfb_pid=
  unset DISPLAY
}
