# Sourced by the Windows scripts: one Wine prefix and one Wine server for a whole run.
# Starting a server and the prefix's services (wineboot) for every program costs seconds
# each and, under load, makes a test listing overrun its time limit; so the server is
# started persistent first and wineboot has finished before the first program runs.
# Every program run under Wine here has a time limit (wine_run): a hang fails the step.

start_wine() {  # PREFIX
  export WINEPREFIX=$1
  export WINEDEBUG=-all
  # No Mono and no Gecko: nothing here needs them, and nothing may be downloaded.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  # Wine turns Windows file names into the build machine's by its locale: UTF-8, so that
  # Cyrillic file names stay Cyrillic.
  export LC_ALL=C.UTF-8
  # One virtual screen for the whole run, up before the prefix starts: Wine's desktop
  # process takes its display driver from the environment of the first program that makes
  # a window (the silent installer makes hidden ones) and keeps it, so a screen started
  # later for the window would never be used.
  unset DISPLAY
  start_xvfb 1024x768x24
  # The prefix is made (or brought up to date) first, with a server of wine's own, which is
  # then let go (a persistent server started on a folder not yet made a prefix left
  # wineboot waiting for minutes here); then the persistent server, and the prefix's
  # services started once more under it, which takes a second.
  wineserver -k 2>/dev/null || true  # a server left by an earlier run would never end
  timeout -k 10 600 wine wineboot --init >/dev/null 2>&1
  wineserver -w
  wineserver -p >/dev/null 2>&1  # it writes its object lists when told to end
  timeout -k 10 120 wine wineboot >/dev/null 2>&1
}

stop_wine() {
  wineserver -k 2>/dev/null || true
  stop_xvfb
}

wine_run() {  # SECONDS PROGRAM [ARGUMENTS...]: the program under Wine, killed at the limit
  local limit=$1; shift
  timeout -k 10 "$limit" wine "$@"
}

# A window program under Wine, in the background (its pid in $!), on the run's screen: the
# shipped programs carry only Qt's Windows platform, so the offscreen choice the test
# command makes for the Linux tests must not reach them.
wine_window() {  # PROGRAM [ARGUMENTS...]
  env -u QT_QPA_PLATFORM wine "$@" &
}

screenshot() {  # FILE.png: the run's virtual screen as it is
  xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$1" 2>/dev/null
}

# A Unix path as the Windows programs see it (Wine's Z: drive).
windows_path() { echo "Z:${1//\//\\}"; }

# A virtual X server of its own, for the windows: start_xvfb and stop_xvfb.
. "$(dirname "${BASH_SOURCE[0]}")/../xvfb.sh"

wait_for_window() {  # TITLE SECONDS: until a shown window's title holds TITLE
  local deadline=$((SECONDS + $2))
  while ((SECONDS < deadline)); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 && return 0
    sleep 0.5
  done
  return 1
}
