#!/bin/sh
# Proves the README's commands and the Debian package on a clean minimal Debian 12, as a new user
# would meet them. Needs root (debootstrap, chroot, mounts); run it with sudo otherwise.
#
# A minimal root (debootstrap --variant=minbase bookworm) is made once and kept in the cache
# directory (VARMOTIS_ROOT_CACHE, /var/cache/varmotis-clean-root by default); it is made anew
# when missing. Every configuration below runs in a throw-away copy of it (an overlay, or a
# plain copy where overlays cannot be mounted), with a fresh clone of the committed HEAD in
# /root/varmotis, as root, with no terminal, no standard input and an environment holding only
# HOME and PATH:
#   minimal  the README's run command, `sh scripts/setup.sh && ./build/varmotis` in the
#            no-terminal mode (keys from standard input, status 0), then its test command,
#            `sh scripts/test.sh`, then the package: `sh scripts/package.sh`
#   desktop  the same two commands with a desktop's sound stack added first (libasound2-plugins,
#            pulseaudio)
#   package  the package built by `minimal`, installed with apt-get (which pulls its
#            dependencies), run as `varmotis` from the home directory, its manual page found
#            by man (naming /usr/libexec/varmotis), its README without links to files it does
#            not ship, and purged: no file of it may be left
#   user     the test command as a user with sudo, not root (the set-up installs through
#            sudo), with a desktop's sound stack and an ALSA default device that leaves a file
#            when a program opens it: afterwards nothing may be new in the user's home (the
#            clone apart), /tmp or /var/tmp, and the default device must never have opened
# minimal, desktop and user run side by side. Each outcome is reported on a line of its own, the logs
# are kept in build-clean-root/, and the exit status is 0 only when every step passed.
#   sh scripts/clean-root.sh                run all four
#   sh scripts/clean-root.sh desktop ...    only those named (package needs minimal)
# VARMOTIS_ROOT_JOBS=N makes nproc say N inside the roots (the scripts build and test with as
# many jobs as nproc says); by default it says what it says here.
set -eu

cd "$(dirname "$0")/.."
repo=$(pwd)
if [ "$(id -u)" -ne 0 ]; then
  echo "clean-root.sh needs root (debootstrap, chroot, mounts): sudo sh scripts/clean-root.sh" >&2
  exit 1
fi

configs=${*:-minimal desktop package user}
for c in $configs; do
  case "$c" in minimal | desktop | package | user) ;; *) echo "unknown configuration: $c" >&2; exit 2 ;; esac
done
case " $configs " in *" package "*)
  case " $configs " in *" minimal "*) ;; *) echo "package needs minimal, which builds it" >&2; exit 2 ;; esac
esac

cache=${VARMOTIS_ROOT_CACHE:-/var/cache/varmotis-clean-root}
mirror=${VARMOTIS_DEBIAN_MIRROR:-http://deb.debian.org/debian}
logs="$repo/build-clean-root"
rootJobs=${VARMOTIS_ROOT_JOBS:-$(nproc 2>/dev/null || echo 2)}
export LC_ALL=C  # for sort and comm, which compare the roots' file lists
timeStart=$(date +%s)

. scripts/packages.sh
# What this script calls outside Debian's essential set: git (the clone), mount (the roots'
# file systems), debootstrap (the base root).
install_missing git mount debootstrap
commit=$(git rev-parse HEAD)
mkdir -p "$cache" "$logs"
rm -f "$logs"/*.log "$logs"/*.result
work=$(mktemp -d "$cache/run.XXXXXX")
minimalPid=""
desktopPid=""
userPid=""
mounts="$work/mounts"  # every mount point made, one a line, unmounted last first
: >"$mounts"

cleanup() {
  status=$?
  trap - EXIT INT TERM HUP
  # What still runs in the roots first (its own sessions: not our process group), so that
  # nothing holds the mounts.
  for p in /proc/[0-9]*; do
    r=$(readlink "$p/root" 2>/dev/null) || continue
    case "$r" in "$work"/*) kill -9 "${p#/proc/}" 2>/dev/null || true ;; esac
  done
  for pid in $minimalPid $desktopPid $userPid; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  tac "$mounts" | while IFS= read -r m; do
    umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null || echo "could not unmount $m" >&2
  done
  if ! grep -q " $work/" /proc/self/mounts; then rm -rf "$work"; fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

elapsed() { echo "$(($(date +%s) - $1)) s"; }

# The base root, made under a lock so that two runs on one machine do not make it at once.
base="$cache/bookworm-minbase"
(
  flock 9
  if [ ! -e "$base/.complete" ]; then
    echo "== making the minimal Debian 12 root in $base"
    rm -rf "$base" "$base.new"
    debootstrap --variant=minbase bookworm "$base.new" "$mirror" >"$logs/debootstrap.log" 2>&1 ||
      { echo "debootstrap failed: see $logs/debootstrap.log" >&2; exit 1; }
    touch "$base.new/.complete"
    mv "$base.new" "$base"
  fi
) 9>"$cache/lock"

mountAt() {  # mountAt TARGET MOUNT-ARGS...: mounts and remembers it
  target=$1
  shift
  mount "$@" "$target"
  printf '%s\n' "$target" >>"$mounts"
}

# Makes $work/NAME, a writable copy of the base root, with /proc, /sys, a /dev of its own
# (the usual device nodes, a new instance of /dev/pts for pseudo-terminals, /dev/shm) and the
# host's name resolution; prints its path.
makeRoot() {
  root="$work/$1"
  mkdir -p "$root" "$work/$1.upper" "$work/$1.work"
  if mount -t overlay overlay -o "lowerdir=$base,upperdir=$work/$1.upper,workdir=$work/$1.work" \
    "$root" 2>/dev/null; then
    printf '%s\n' "$root" >>"$mounts"
  else
    cp -a "$base/." "$root/"
  fi
  mountAt "$root/proc" -t proc proc
  mountAt "$root/sys" -t sysfs sysfs
  mountAt "$root/dev" -t tmpfs -o mode=755,nosuid tmpfs
  for node in null zero full random urandom tty; do
    touch "$root/dev/$node"
    mountAt "$root/dev/$node" --bind "/dev/$node"
  done
  mkdir -p "$root/dev/pts" "$root/dev/shm"
  mountAt "$root/dev/pts" -t devpts -o newinstance,ptmxmode=0666,mode=620 devpts
  ln -s pts/ptmx "$root/dev/ptmx"
  mountAt "$root/dev/shm" -t tmpfs -o mode=1777,nosuid,nodev tmpfs
  ln -s /proc/self/fd "$root/dev/fd"
  ln -s /proc/self/fd/0 "$root/dev/stdin"
  ln -s /proc/self/fd/1 "$root/dev/stdout"
  ln -s /proc/self/fd/2 "$root/dev/stderr"
  rm -f "$root/etc/resolv.conf"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  printf '%s\n' "$root"
}

# Runs a shell command inside ROOT as a CI job would: no terminal (a session of its own), no
# standard input, only HOME and PATH (and nproc's limit), from the home directory.
inRoot() {  # inRoot ROOT COMMAND
  setsid -w chroot "$1" /usr/bin/env -i HOME=/root \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin OMP_NUM_THREADS="$rootJobs" \
    /bin/sh -c "cd /root && $2" </dev/null
}

cloneInto() {
  git clone -q --no-checkout "$repo" "$1/root/varmotis"
  git -C "$1/root/varmotis" checkout -q --detach "$commit"
}

# step CONFIG NAME COMMAND...: runs a step, its output to the configuration's log; records and
# prints its outcome; fails when it fails.
step() {
  config=$1
  name=$2
  shift 2
  started=$(date +%s)
  echo "== $config: $name" >>"$logs/$config.log"
  if "$@" >>"$logs/$config.log" 2>&1; then
    line="$config: $name: ok ($(elapsed "$started"))"
    rc=0
  else
    rc=$?
    line="$config: $name: FAILED, status $rc ($(elapsed "$started")); see build-clean-root/$config.log"
  fi
  echo "$line"
  echo "$line" >>"$logs/$config.result"
  return "$rc"
}

# The tests that failed in CONFIG, by name, from the test script's closing lines.
failures() {  # failures CONFIG
  grep '^failed: ' "$logs/$1.log" | sed "s/^/$1: /" | tee -a "$logs/$1.result" || true
}

readmeRun='sh scripts/setup.sh && printf "k1.80 70\no" | timeout 60 setsid -w ./build/varmotis'

# The two README commands in ROOT, from the clone.
readmeCommands() {  # readmeCommands CONFIG ROOT
  step "$1" "the run command (status 0 without a terminal)" \
    inRoot "$2" "cd varmotis && $readmeRun" || return 1
  testsRc=0
  step "$1" "the test command" inRoot "$2" "cd varmotis && timeout 3600 sh scripts/test.sh" ||
    testsRc=1
  # The test script's closing summary, for the report.
  summary=$(grep '^tests: ' "$logs/$1.log" | tail -n 1)
  echo "$1: ${summary:-tests: no summary}"
  echo "$1: ${summary:-tests: no summary}" >>"$logs/$1.result"
  failures "$1"
  return "$testsRc"
}

minimalRun() {
  root=$(makeRoot minimal)
  cloneInto "$root"
  readmeCommands minimal "$root" || return 1
  step minimal "the package build (sh scripts/package.sh)" \
    inRoot "$root" "cd varmotis && sh scripts/package.sh" || return 1
  cp "$root"/root/varmotis/build-deb/varmotis_*.deb "$work/"
}

desktopRun() {
  root=$(makeRoot desktop)
  step desktop "a desktop's sound stack (libasound2-plugins, pulseaudio)" inRoot "$root" \
    "apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends libasound2-plugins pulseaudio" ||
    return 1
  cloneInto "$root"
  readmeCommands desktop "$root"
}

# The user's places that a test must leave alone, the clone apart, and the mark sudo leaves in
# the home of a member of group sudo at its first use (the set-up installing the packages).
userPlaces='find /home/newcomer /tmp /var/tmp -xdev \( -path /home/newcomer/varmotis \
  -o -path /home/newcomer/.sudo_as_admin_successful \) -prune -o -print | sort'
# Every program that opens ALSA's default device leaves a file in this directory.
loudAlsa='# The default device: a null device that leaves a file behind when a program opens it.
pcm.!default { type file slave.pcm "null" file "/var/lib/alsa-default-opened/opened" format "raw" }
'

userRun() {
  root=$(makeRoot user)
  step user "sudo, a desktop's sound stack and the user newcomer, with sudo" inRoot "$root" \
    "apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends sudo libasound2-plugins pulseaudio && useradd -m -s /bin/sh -G sudo newcomer" ||
    return 1
  echo 'newcomer ALL=(ALL) NOPASSWD: ALL' >"$root/etc/sudoers.d/newcomer"
  printf '%s' "$loudAlsa" >"$root/etc/asound.conf"
  mkdir -m 1777 "$root/var/lib/alsa-default-opened"
  git clone -q --no-checkout "$repo" "$root/home/newcomer/varmotis"
  git -C "$root/home/newcomer/varmotis" checkout -q --detach "$commit"
  inRoot "$root" "chown -R newcomer: /home/newcomer/varmotis"
  inRoot "$root" "$userPlaces" >"$work/user-before"
  testsRc=0
  step user "the test command, as newcomer" inRoot "$root" \
    "runuser -l newcomer -w OMP_NUM_THREADS -c 'cd varmotis && timeout 3600 sh scripts/test.sh'" ||
    testsRc=1
  summary=$(grep '^tests: ' "$logs/user.log" | tail -n 1)
  echo "user: ${summary:-tests: no summary}" | tee -a "$logs/user.result"
  failures user
  inRoot "$root" "$userPlaces" >"$work/user-after"
  step user "nothing new in the home directory, /tmp or /var/tmp" \
    sh -c "new=\$(comm -13 '$work/user-before' '$work/user-after'); [ -z \"\$new\" ] || { printf 'new:\n%s\n' \"\$new\"; false; }" ||
    testsRc=1
  step user "no test opened the default device" \
    sh -c "[ -z \"\$(ls -A '$root/var/lib/alsa-default-opened')\" ]" || testsRc=1
  # The program itself does open it: the device above does leave its file.
  step user "the program opens it (the check can fail)" inRoot "$root" \
    "runuser -l newcomer -c 'cd varmotis && printf \"k1.80 70\\\\no\" | timeout 60 setsid -w ./build/varmotis' && test -e /var/lib/alsa-default-opened/opened" ||
    testsRc=1
  return "$testsRc"
}

# What the root holds, apart from apt's and dpkg's own records, logs and caches.
snapshot='find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /root -o -path /tmp \
  -o -path /run -o -path /var/cache -o -path /var/log -o -path /var/lib/apt -o -path /var/lib/dpkg \) \
  -prune -o -print | sort'
# Every path some installed package owns.
owned='cat /var/lib/dpkg/info/*.list | sort -u'

packageRun() {
  root=$(makeRoot package)
  deb=$(basename "$work"/varmotis_*.deb)
  cp "$work/$deb" "$root/root/"
  step package "man-db, for man" inRoot "$root" \
    "apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends man-db" ||
    return 1
  inRoot "$root" "$snapshot" >"$work/before"
  step package "apt-get install ./$deb" inRoot "$root" \
    "DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends ./$deb" ||
    return 1
  step package "varmotis from the home directory (status 0 without a terminal)" inRoot "$root" \
    'command -v varmotis && printf "k1.80 70\no" | timeout 60 setsid -w varmotis' || return 1
  step package "man varmotis" inRoot "$root" \
    'man -w varmotis && man varmotis 2>/dev/null | grep -q "body-mass index"' || return 1
  step package "the manual page names /usr/libexec/varmotis" inRoot "$root" \
    'man varmotis 2>/dev/null | grep -q "^ */usr/libexec/varmotis/\$"' ||
    return 1
  step package "the README links to nothing the package lacks" inRoot "$root" \
    '! zcat /usr/share/doc/varmotis/README.md.gz | grep -n "\](\(docs\|scripts\|tests\|bench\)/"' ||
    return 1
  inRoot "$root" 'dpkg -L varmotis' >"$work/files"
  step package "apt-get purge varmotis" inRoot "$root" \
    "DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq varmotis" || return 1
  inRoot "$root" "$snapshot" >"$work/after"
  inRoot "$root" "$owned" >"$work/owned"
  step package "nothing of it left after the purge" leftOver "$root" || return 1
}

# Fails, naming them, when files of the package, or files no package owns that were not there
# before it was installed, are still there after the purge.
leftOver() {
  root=$1
  if ! grep -qx /usr/bin/varmotis "$work/files"; then
    echo "dpkg -L varmotis, before the purge, did not list /usr/bin/varmotis"
    return 1
  fi
  left=$(while IFS= read -r f; do
    case "$f" in /. | /usr | /usr/bin | /usr/libexec | /usr/share | /usr/share/doc | /usr/share/man | \
      /usr/share/man/man1) ;; *) [ -e "$root$f" ] && echo "$f" ;; esac
  done <"$work/files")
  new=$(comm -13 "$work/before" "$work/after" | comm -23 - "$work/owned")
  state=$(inRoot "$root" "dpkg-query -W -f='\${Status}' varmotis 2>/dev/null" || true)
  [ -z "$left$new" ] && [ -z "$state" ] && { echo "no file left"; return 0; }
  [ -z "$left" ] || printf 'still there:\n%s\n' "$left"
  [ -z "$new" ] || printf 'new, owned by no package:\n%s\n' "$new"
  [ -z "$state" ] || echo "dpkg still knows it: $state"
  return 1
}

echo "== clean roots: $configs (HEAD $commit, $rootJobs jobs each; logs in build-clean-root/)"
[ -z "$(git status --porcelain --untracked-files=no)" ] ||
  echo "note: the work tree has uncommitted changes; the roots test the committed HEAD"

failed=0
case " $configs " in *" minimal "*) minimalRun & minimalPid=$! ;; esac
case " $configs " in *" desktop "*) desktopRun & desktopPid=$! ;; esac
case " $configs " in *" user "*) userRun & userPid=$! ;; esac
if [ -n "$minimalPid" ]; then
  wait "$minimalPid" || failed=1
  case " $configs " in *" package "*)
    if [ "$failed" -eq 0 ]; then packageRun || failed=1; else
      echo "package: not tried, minimal did not build it" | tee -a "$logs/package.result"
    fi
  esac
fi
if [ -n "$desktopPid" ]; then wait "$desktopPid" || failed=1; fi
if [ -n "$userPid" ]; then wait "$userPid" || failed=1; fi

echo "== outcomes"
cat "$logs"/*.result
echo "clean roots: $([ "$failed" -eq 0 ] && echo passed || echo FAILED) in $(elapsed "$timeStart")"
exit "$failed"
