#!/usr/bin/env bash
# Makes the Debian package and proves it on a system that has never seen the source:
# lintian, desktop-file-validate and appstreamcli on the package; then a clean Debian 12
# (debootstrap --variant=minbase, from the mirror this machine's apt uses) into which the
# package is installed with apt-get, and inside it: the versions, the simulated device on a
# pseudo-terminal with brimsel-cli ls and put against it, the window started offscreen until
# it has shown itself (it opens the device's port and asks for the directory) and then
# closed, the manual page, and a purge that leaves nothing but the user's settings.
#
# The bare system is kept as a tarball in $BRIMSEL_PACKAGE_CACHE (default
# /var/cache/brimsel/package-test), with the packages apt downloaded into it, so a later
# run on the same machine unpacks it afresh instead of bootstrapping; it is made anew when
# older than 30 days. Every step is bounded in time. Prints how long each step took.
set -euo pipefail
cd "$(dirname "$0")/.."

. scripts/install-missing.sh
install_missing debootstrap debian-archive-keyring lintian desktop-file-utils appstream util-linux tar

started=$SECONDS
step() { printf '== %s (%d s)\n' "$1" $((SECONDS - started)); }
fail() {
  echo "test-package.sh: $*" >&2
  exit 1
}

step "package"
deb=$(timeout 3600 bash scripts/package.sh | tail -n 1)
[ -f "$deb" ] || fail "no package made"
version=$(dpkg-deb -f "$deb" Version)
project_version=$(sed -n 's/^project(Brimsel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ "$version" = "$project_version" ] || fail "package version $version is not the project's $project_version"

work=$(mktemp -d /var/tmp/brimsel-package-test.XXXXXX)
root=$work/root
mounts=()
cleanup() {
  local pid m
  # Whatever still runs inside the test system (a simulator left by a failed step).
  for pid in $(ls /proc | grep -E '^[0-9]+$'); do
    [ "$(readlink "/proc/$pid/root" 2>/dev/null)" = "$root" ] && kill -9 "$pid" 2>/dev/null || true
  done
  for ((m = ${#mounts[@]} - 1; m >= 0; m--)); do
    umount -l "${mounts[m]}" 2>/dev/null || true
  done
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

step "validators"
mkdir -p "$work/contents"
dpkg-deb -x "$deb" "$work/contents"
# No errors and no warnings; its notes at info and pedantic level are printed.
said=$(timeout 600 lintian --fail-on error,warning --display-info --pedantic "$deb" 2>&1) ||
  { echo "$said" >&2; fail "lintian"; }
grep -v 'running with root privileges' <<<"$said" || true
timeout 60 desktop-file-validate "$work"/contents/usr/share/applications/*.desktop || fail "desktop-file-validate"
timeout 60 appstreamcli validate --no-net "$work"/contents/usr/share/metainfo/*.metainfo.xml || fail "appstreamcli"

# The mirror this machine's apt uses for bookworm, in deb822 or one-line form.
mirror() {
  local uri
  uri=$(awk 'BEGIN { RS = ""; FS = "\n" }
    /(^|\n)Types:[^\n]*(^|[ \t])deb([ \t]|$)/ && /(^|\n)Suites:[^\n]*bookworm/ {
      for (i = 1; i <= NF; i++) if ($i ~ /^URIs:/) { split($i, f, /[ \t]+/); print f[2]; exit }
    }' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n 1)
  if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
    uri=$(awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { if ($(i + 1) == "bookworm") print $i; break } }' \
      /etc/apt/sources.list | head -n 1)
  fi
  echo "${uri:-http://deb.debian.org/debian}"
}

cache=${BRIMSEL_PACKAGE_CACHE:-/var/cache/brimsel/package-test}
base=$cache/bookworm-minbase.tar
mkdir -p "$cache/archives/partial"
# The tarball and the package archive are shared: a second test run on the machine waits
# for this one (its apt would find the archive locked).
exec 8>"$cache/.lock"
flock 8
if [ -f "$base" ] && [ -z "$(find "$base" -mtime +30)" ]; then
  step "clean Debian 12 from the cached tarball"
  mkdir "$root"
  timeout 600 tar -C "$root" -xpf "$base"
else
  step "clean Debian 12 by debootstrap from $(mirror)"
  timeout 1800 debootstrap --variant=minbase bookworm "$root" "$(mirror)" >"$work/debootstrap.log" 2>&1 ||
    { tail -n 30 "$work/debootstrap.log" >&2; fail "debootstrap"; }
  timeout 600 tar -C "$root" -cpf "$base.new" . && mv "$base.new" "$base"
fi

bind() { # bind SOURCE TARGET-IN-ROOT
  mount --bind "$1" "$root$2"
  mounts+=("$root$2")
}
mount -t proc proc "$root/proc"
mounts+=("$root/proc")
# A pseudo-terminal instance of the test system's own, so its ptys are no one else's.
mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts "$root/dev/pts"
mounts+=("$root/dev/pts")
[ -e "$root/dev/ptmx" ] || touch "$root/dev/ptmx"
bind "$root/dev/pts/ptmx" /dev/ptmx
bind "$cache/archives" /var/cache/apt/archives
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
cp "$deb" "$root/tmp/"

inside() { # inside SECONDS COMMAND...: runs a shell command in the test system, bounded
  local limit=$1
  shift
  timeout --kill-after=10 "$limit" chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive /bin/bash -euo pipefail -c "$*"
}

step "apt-get install ./$(basename "$deb")"
inside 900 "apt-get -qq update && apt-get install -y -qq --no-install-recommends /tmp/$(basename "$deb") man-db >/dev/null"
inside 60 "dpkg-query -W -f='\${Status} \${Version}\n' brimsel | grep -qx 'install ok installed $version'"

step "versions"
for program in brimsel-cli brimsel-sim; do
  said=$(inside 30 "$program --version")
  [[ $said =~ ^$program\ $version( \(commit [0-9a-f]+\))?$ ]] || fail "$program --version said: $said"
done
said=$(inside 30 "QT_QPA_PLATFORM=offscreen brimsel --version")
[[ $said =~ ^brimsel\ $version( \(commit [0-9a-f]+\))?$ ]] || fail "brimsel --version said: $said"

step "brimsel-sim with brimsel-cli ls and put"
# The simulator traces the frames, so the window's first showing can be seen on the line.
inside 30 "(setsid brimsel-sim --samples --link /tmp/console --trace >/tmp/sim.out 2>/tmp/sim.trace </dev/null & echo \$! >/tmp/sim.pid)
           for i in \$(seq 100); do [ -e /tmp/console ] && exit 0; sleep 0.1; done; exit 1" || fail "brimsel-sim did not start"
listing=$(inside 120 "brimsel-cli --port /tmp/console --device console ls")
echo "$listing"
printf 'plan of the year' >"$root/tmp/PLAN.YPL"
inside 120 "brimsel-cli --port /tmp/console --device console --quiet put /tmp/PLAN.YPL" || fail "put"
inside 120 "brimsel-cli --port /tmp/console --device console ls --json" | grep -q '"name":"/tmp/PLAN.YPL' ||
  fail "the file put is not in the listing"

step "brimsel offscreen"
# The settings a technician left from an earlier run: the simulator's port, the console.
inside 30 "mkdir -p /root/.config/Tarvelon && printf '[General]\nComPort=/tmp/console\nDevice=0\n' >/root/.config/Tarvelon/Brimsel.conf"
: >"$root/tmp/sim.trace"
inside 30 "(QT_QPA_PLATFORM=offscreen setsid sh -c 'brimsel >/tmp/window.log 2>&1 & echo \$! >/tmp/window.pid; wait \$!; echo \$? >/tmp/window.exit' </dev/null >/dev/null 2>&1 &)"
# Shown: the show handler opened the port and the directory request went out.
shown=0
for _ in $(seq 300); do
  if grep -q 'directory request' "$root/tmp/sim.trace" 2>/dev/null; then
    shown=1
    break
  fi
  sleep 0.1
done
[ $shown = 1 ] || { cat "$root/tmp/window.log" "$root/tmp/sim.trace" >&2; fail "the window never asked for the directory"; }
# Closed as a session's end closes it: SIGTERM, after which it saves and ends with 0.
inside 30 "pid=\$(cat /tmp/window.pid); kill -TERM \$pid; for i in \$(seq 100); do [ -s /tmp/window.exit ] && exit 0; sleep 0.1; done; exit 1" ||
  fail "the window did not close"
status=$(cat "$root/tmp/window.exit")
[ "$status" = 0 ] || { cat "$root/tmp/window.log" >&2; fail "the window ended with $status"; }
inside 30 "pid=\$(cat /tmp/sim.pid); kill -TERM \$pid; for i in \$(seq 50); do kill -0 \$pid 2>/dev/null || exit 0; sleep 0.1; done; exit 1" ||
  fail "brimsel-sim did not stop"

step "man brimsel-cli"
page=$(inside 60 "MANWIDTH=80 man --warnings -E UTF-8 brimsel-cli 2>/tmp/man.err; ! [ -s /tmp/man.err ] || { cat /tmp/man.err >&2; exit 1; }") ||
  fail "man brimsel-cli warned"
grep -q 'EXIT STATUS' <<<"$page" || fail "man brimsel-cli shows no exit status"

step "purge"
inside 300 "apt-get purge -y -qq brimsel >/dev/null"
inside 30 "rm -f /tmp/$(basename "$deb") /tmp/console /tmp/PLAN.YPL /tmp/*.out /tmp/*.trace /tmp/*.log /tmp/*.pid /tmp/*.exit /tmp/man.err"
left=$(inside 120 "find / -xdev \\( -iname '*brimsel*' -o -iname '*tarvelon*' \\) -print | sort")
expected=$'/root/.config/Tarvelon\n/root/.config/Tarvelon/Brimsel.conf'
[ "$left" = "$expected" ] || fail "after the purge, left behind: $left"

step "done: the package installs, runs and goes on a clean Debian 12"
