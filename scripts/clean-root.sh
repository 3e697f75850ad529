#!/bin/sh
# Proves the README's commands and the Debian package on a clean minimal Debian 12, as a new user
# would meet them. Needs root (debootstrap, chroot, mounts); run it with sudo otherwise.
#
# A minimal root (debootstrap --variant=minbase bookworm) is made once and kept in the cache
# directory (VARMOTIS_ROOT_CACHE, /var/cache/varmotis-clean-root by default); it is made anew
# when missing. Its packages come from the Debian 12 archive that this machine's own apt sources
# name (/etc/apt/sources.list and the *.list and *.sources files of sources.list.d/, in the
# one-line or the deb822 form), its bookworm suites all, or from VARMOTIS_DEBIAN_MIRROR when set.
# Every configuration below runs in a throw-away copy of it (an overlay, or a plain copy where
# overlays cannot be mounted), as root, with no terminal, no standard input and an environment
# holding only HOME and PATH. Each proves what its difference from the others is, and shares the
# rest:
#   minimal  from nothing, with a fresh clone of the committed HEAD in /root/varmotis: the README's
#            run command, `sh scripts/setup.sh && ./build/varmotis` in the no-terminal mode (keys
#            from standard input, status 0), then its test command, `sh scripts/test.sh`, but for
#            the unused-function check (VARMOTIS_TEST_STAGES="gcc clang sanitize fuzz bench"),
#            which needs nothing the set-up would not install for the build and whose verdict
#            is the machine's own run's, then the package: `sh scripts/package.sh`
#   desktop  the minimal root as it ended (its packages, clone and built trees) with a desktop's
#            sound stack added (libasound2-plugins, pulseaudio): the run command, and the test
#            command for the sound stack's tests, those labelled pc/sound, in each of the three
#            builds (VARMOTIS_TEST_LABELS=pc/sound VARMOTIS_TEST_STAGES="gcc clang sanitize")
#   package  the package built by `minimal`, installed with apt-get (which pulls its
#            dependencies) in a fresh root, run as `varmotis` from the home directory, asked for
#            --help and --version, its manual page found by man (naming /usr/libexec/varmotis),
#            its README without links to files it does not ship, and purged: no file of it may
#            be left
#   user     from nothing, with sudo and a desktop's sound stack: the user visitor, who may not
#            use sudo, runs the set-up, the test and the package commands on a terminal, and each
#            must say in one line what it cannot install (naming the command and each package
#            once) and end with status 1, sudo never asking for a password; then the user
#            newcomer, who may, runs the test command (the set-up installs through sudo) for what
#            a user other than root changes: the whole suites of the GCC and the sanitized builds
#            (the tests that need another user run as newcomer, and a sanitized build has tests of
#            its own), the fuzzers and the benchmarks' smoke (VARMOTIS_TEST_STAGES="gcc sanitize
#            fuzz bench"; clang's build runs the GCC build's tests), with an ALSA default device
#            that leaves a file when a program opens it: afterwards nothing may be new in the
#            user's home (the clone apart), /tmp or /var/tmp, and the default device must never
#            have opened
# On eight processors or more, minimal (then desktop and package) and user run side by side, each
# on half of them; on fewer, one after the other. Each outcome is reported on a line of its own
# with its time, with each test command's stage times, the logs are kept in build-clean-root/,
# and the exit status is 0 only when every step passed.
#   sh scripts/clean-root.sh                run all four
#   sh scripts/clean-root.sh user ...       only those named (desktop and package need minimal)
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
for c in desktop package; do
  case " $configs " in *" $c "*)
    case " $configs " in *" minimal "*) ;; *) echo "$c needs minimal, which it starts from" >&2; exit 2 ;; esac
  esac
done

cache=${VARMOTIS_ROOT_CACHE:-/var/cache/varmotis-clean-root}
logs="$repo/build-clean-root"
rootJobs=${VARMOTIS_ROOT_JOBS:-$(nproc 2>/dev/null || echo 2)}
export LC_ALL=C  # for sort and comm, which compare the roots' file lists
timeStart=$(date +%s)

. scripts/packages.sh
# What this script calls outside Debian's essential set: git (the clone), mount (the roots'
# file systems), debootstrap (the base root).
install_missing git mount debootstrap

# This machine's apt entries of type deb, one a line: "URI SUITE COMPONENT...", from the
# one-line files (sources.list, sources.list.d/*.list) and the deb822 ones
# (sources.list.d/*.sources), enabled entries only.
hostEntries() {
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed 's/#.*//; s/\[[^]]*\]//' "$f" | awk '$1 == "deb" && NF >= 3 { $1 = ""; sub(/^ +/, ""); print }'
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk '
      function flush(   nu, ns, u, s, uri, suite) {
        if (f["types"] ~ /(^| )deb( |$)/ && tolower(f["enabled"]) != "no") {
          nu = split(f["uris"], uri, " "); ns = split(f["suites"], suite, " ")
          for (u = 1; u <= nu; u++) for (s = 1; s <= ns; s++) print uri[u], suite[s], f["components"]
        }
        delete f; key = ""
      }
      /^#/ { next }
      /^[ \t]*$/ { flush(); next }
      /^[ \t]/ { if (key != "") f[key] = f[key] " " $0; next }
      {
        key = tolower(substr($0, 1, index($0, ":") - 1))
        f[key] = substr($0, index($0, ":") + 1)
        gsub(/^[ \t]+|[ \t]+$/, "", f[key])
      }
      END { flush() }' "$f" | awk '{ $1 = $1; print }'
  done
}
# The archive the base root is made from, and the roots' own apt sources: the host's Debian 12
# suites (bookworm, bookworm-updates, bookworm-security, ...) as the host has them.
if [ -n "${VARMOTIS_DEBIAN_MIRROR:-}" ]; then
  mirror=$VARMOTIS_DEBIAN_MIRROR
  rootSources="deb $mirror bookworm main"
else
  entries=$(hostEntries)
  mirror=$(printf '%s\n' "$entries" | awk '$2 == "bookworm" { print $1; exit }')
  rootSources=$(printf '%s\n' "$entries" |
    awk '$2 ~ /^bookworm(-|$)/ && !seen[$0]++ { print "deb", $0 (NF == 2 ? " main" : "") }')
  if [ -z "$mirror" ]; then
    echo "clean-root.sh: this machine's apt sources (/etc/apt/sources.list, /etc/apt/sources.list.d/) name no Debian 12 (bookworm) archive: give one in VARMOTIS_DEBIAN_MIRROR" >&2
    exit 1
  fi
fi
commit=$(git rev-parse HEAD)
mkdir -p "$cache" "$logs"
rm -f "$logs"/*.log "$logs"/*.result
work=$(mktemp -d "$cache/run.XXXXXX")
minimalPid=""
desktopPid=""
packagePid=""
userPid=""
mounts="$work/mounts"  # every mount point made, one a line, unmounted last first
: >"$mounts"

cleanup() {
  status=$?
  trap - EXIT INT TERM HUP
  # What still runs in the roots first (its own sessions: not our process group), so that
  # nothing holds the mounts.
  stopIn "$work"
  for pid in $minimalPid $desktopPid $packagePid $userPid; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  unmountUnder "$work"
  if ! grep -q " $work/" /proc/self/mounts; then rm -rf "$work"; fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

elapsed() { echo "$(($(date +%s) - $1)) s"; }

# Kills what still runs with its root under DIR (the roots' own sessions: not our process
# group), so that nothing holds their mounts.
stopIn() {  # stopIn DIR
  for p in /proc/[0-9]*; do
    r=$(readlink "$p/root" 2>/dev/null) || continue
    case "$r/" in "$1"/*) kill -9 "${p#/proc/}" 2>/dev/null || true ;; esac
  done
}

# Unmounts what was mounted under DIR, last first.
unmountUnder() {  # unmountUnder DIR
  tac "$mounts" | while IFS= read -r m; do
    case "$m/" in "$1"/*) ;; *) continue ;; esac
    mountpoint -q "$m" 2>/dev/null || continue
    umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null || echo "could not unmount $m" >&2
  done
}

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

# Makes $work/NAME, a writable copy of the base root or of root FROM as it ended (see retire),
# with /proc, /sys, a /dev of its own (the usual device nodes, a new instance of /dev/pts for
# pseudo-terminals, /dev/shm), the host's name resolution and the roots' apt sources; prints
# its path.
makeRoot() {  # makeRoot NAME [FROM]
  root="$work/$1"
  lower=$base
  [ -z "${2:-}" ] || lower="$work/$2.upper:$base"
  mkdir -p "$root" "$work/$1.upper" "$work/$1.work"
  if { [ -z "${2:-}" ] || [ -e "$work/$2.overlay" ]; } &&
    mount -t overlay overlay -o "lowerdir=$lower,upperdir=$work/$1.upper,workdir=$work/$1.work" \
      "$root" 2>/dev/null; then
    printf '%s\n' "$root" >>"$mounts"
    touch "$work/$1.overlay"
  elif [ -n "${2:-}" ]; then
    cp -a "$work/$2/." "$root/"
  else
    cp -a "$base/." "$root/"
  fi
  printf '%s\n' "$rootSources" >"$root/etc/apt/sources.list"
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
  cp /etc/resolv.conf /etc/hosts "$root/etc/"
  printf '%s\n' "$root"
}

# Ends root NAME, so that another can start from it as it is: what runs in it is killed, and
# its mounts (its /proc, /dev, ..., and the overlay itself) are unmounted.
retire() {  # retire NAME
  stopIn "$work/$1"
  unmountUnder "$work/$1"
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

# The test script's closing lines in CONFIG's log, for the report: how long each of its stages
# took, the tests that failed, by name, and the count.
testReport() {  # testReport CONFIG
  grep '^took: ' "$logs/$1.log" | sed "s/^/$1: /" | tee -a "$logs/$1.result" || true
  grep '^failed: ' "$logs/$1.log" | sed "s/^/$1: /" | tee -a "$logs/$1.result" || true
  summary=$(grep '^tests: ' "$logs/$1.log" | tail -n 1)
  echo "$1: ${summary:-tests: no summary}" | tee -a "$logs/$1.result"
}

readmeRun='sh scripts/setup.sh && printf "k1.80 70\no" | timeout 60 setsid -w ./build/varmotis'

# The two README commands in ROOT, from the clone; the test command with the variables SETTINGS
# (what it runs: see scripts/test.sh), which WHAT names. Status 2 when the run command failed,
# 1 when the test command did.
readmeCommands() {  # readmeCommands CONFIG ROOT SETTINGS WHAT
  step "$1" "the run command (status 0 without a terminal)" \
    inRoot "$2" "cd varmotis && $readmeRun" || return 2
  testsRc=0
  step "$1" "the test command${4:+, $4}" inRoot "$2" \
    "cd varmotis && $3 timeout 3600 sh scripts/test.sh" || testsRc=1
  testReport "$1"
  return "$testsRc"
}

# What comes after it needs only what it made: desktop its built trees, package its package,
# so that a failed test there stops neither.
minimalRun() {
  root=$(makeRoot minimal)
  cloneInto "$root"
  minimalRc=0
  readmeCommands minimal "$root" "VARMOTIS_TEST_STAGES='gcc clang sanitize fuzz bench'" \
    "all but the unused-function check" || minimalRc=$?
  [ "$minimalRc" -ne 2 ] || return 1
  touch "$work/minimal.built"
  step minimal "the package build (sh scripts/package.sh)" \
    inRoot "$root" "cd varmotis && sh scripts/package.sh" || return 1
  cp "$root"/root/varmotis/build-deb/varmotis_*.deb "$work/"
  return "$minimalRc"
}

# Starts from the minimal root as it ended: its packages, its clone and its built trees.
desktopRun() {
  root=$(makeRoot desktop minimal)
  step desktop "a desktop's sound stack (libasound2-plugins, pulseaudio)" inRoot "$root" \
    "apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends libasound2-plugins pulseaudio" ||
    return 1
  readmeCommands desktop "$root" "VARMOTIS_TEST_STAGES='gcc clang sanitize' VARMOTIS_TEST_LABELS=pc/sound" \
    "the sound stack's tests (pc/sound) of the three builds"
}

# The user's places that a test must leave alone, the clone apart, and the mark sudo leaves in
# the home of a member of group sudo at its first use (the set-up installing the packages).
userPlaces='find /home/newcomer /tmp /var/tmp -xdev \( -path /home/newcomer/varmotis \
  -o -path /home/newcomer/.sudo_as_admin_successful \) -prune -o -print | sort'
# Every program that opens ALSA's default device leaves a file in this directory.
loudAlsa='# The default device: a null device that leaves a file behind when a program opens it.
pcm.!default { type file slave.pcm "null" file "/var/lib/alsa-default-opened/opened" format "raw" }
'

# A clone of the committed HEAD in USER's home, owned by USER.
cloneFor() {  # cloneFor ROOT USER
  git clone -q --no-checkout "$repo" "$1/home/$2/varmotis"
  git -C "$1/home/$2/varmotis" checkout -q --detach "$commit"
  inRoot "$1" "chown -R $2: /home/$2/varmotis"
}

# COMMAND, run by visitor on a terminal of its own (script(1)), from its clone, with nothing
# installed: it must end with status 1 after one line that names COMMAND and each of PACKAGES
# (and no package twice), sudo never asking for a password.
refusal() {  # refusal ROOT COMMAND PACKAGES
  rc=0
  inRoot "$1" "runuser -l visitor -c 'cd varmotis && timeout 60 script -qec \"$2\" /dev/null'" \
    >"$work/refusal" 2>&1 || rc=$?
  out=$(tr -d '\r' <"$work/refusal")
  printf '%s\n' "$out"
  lines=$(printf '%s\n' "$out" | grep -c .) || true
  named=${out#*: }
  twice=$(printf '%s\n' "${named#*:}" | tr ' ' '\n' | grep . | sort | uniq -d)
  [ "$lines" -eq 1 ] || { echo "$lines lines, not one"; return 1; }
  case "$out" in *"${2#sh }"*) ;; *) echo "the command is not named"; return 1 ;; esac
  for p in $3; do
    case "$out " in *" $p "*) ;; *) echo "$p is not named"; return 1 ;; esac
  done
  [ -z "$twice" ] || { echo "named twice: $twice"; return 1; }
  case "$out" in *assword*) echo "sudo asked for a password"; return 1 ;; esac
  # script(1) ends with the command's status.
  [ "$rc" -eq 1 ] || { echo "status $rc, not 1"; return 1; }
}

userRun() {
  root=$(makeRoot user)
  step user "sudo, a desktop's sound stack, the user newcomer, with sudo, and visitor, without" \
    inRoot "$root" "apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends sudo libasound2-plugins pulseaudio && useradd -m -s /bin/sh -G sudo newcomer && useradd -m -s /bin/sh visitor" ||
    return 1
  echo 'newcomer ALL=(ALL) NOPASSWD: ALL' >"$root/etc/sudoers.d/newcomer"
  printf '%s' "$loudAlsa" >"$root/etc/asound.conf"
  mkdir -m 1777 "$root/var/lib/alsa-default-opened"
  cloneFor "$root" visitor
  testsRc=0
  for c in "sh scripts/setup.sh:g++ libasound2-dev" "sh scripts/test.sh:g++ libgtest-dev libncurses-dev" \
    "sh scripts/package.sh:dpkg-dev build-essential libpulse-dev"; do
    step user "as visitor, who may not use sudo, on a terminal: ${c%%:*} says in one line what it cannot install" \
      refusal "$root" "${c%%:*}" "${c#*:}" || testsRc=1
  done
  cloneFor "$root" newcomer
  inRoot "$root" "$userPlaces" >"$work/user-before"
  step user "the test command, as newcomer: the GCC and sanitized builds' suites, the fuzzers and the benchmarks' smoke" \
    inRoot "$root" \
    "runuser -l newcomer -w OMP_NUM_THREADS -c 'cd varmotis && VARMOTIS_TEST_STAGES=\"gcc sanitize fuzz bench\" timeout 3600 sh scripts/test.sh'" ||
    testsRc=1
  testReport user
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
  step package "varmotis --help and --version answer (status 0)" inRoot "$root" \
    'varmotis --help | grep -q "^Usage: varmotis" && varmotis --version | grep -q "^varmotis [0-9]"' ||
    return 1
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

# timed CONFIG FUNCTION: runs a configuration, noting how long it took in all.
timed() {
  configStart=$(date +%s)
  rc=0
  "$2" || rc=$?
  echo "$1: took $(elapsed "$configStart") in all" | tee -a "$logs/$1.result"
  return "$rc"
}

# The processors this script may use, one a line.
cpus=$(taskset -cp $$ | sed 's/.*: //' | tr ',' '\n' |
  awk -F- '{ last = $2 == "" ? $1 : $2; for (c = $1; c <= last; c++) print c }')
count=$(printf '%s\n' "$cpus" | wc -l)
# With eight or more, minimal (then desktop and package) and user run side by side, each on
# half of them, so that neither's builds reach the other's tests that judge time; with fewer,
# one after the other, each with them all.
half=$((count / 2))
big=$((count - half))  # minimal's, which has more to do
sideBySide=""
case " $configs " in *" minimal "*" user "* | *" user "*" minimal "*)
  [ "$count" -lt 8 ] || sideBySide=yes
esac
firstHalf=$(printf '%s\n' "$cpus" | head -n "$big" | paste -sd, -)
secondHalf=$(printf '%s\n' "$cpus" | tail -n +"$((big + 1))" | paste -sd, -)

# onCpus LIST N: this subshell and all it starts run on the processors LIST, and nproc says N
# in the roots (unless VARMOTIS_ROOT_JOBS says otherwise).
onCpus() {
  read -r self _ </proc/self/stat
  taskset -cp "$1" "$self" >/dev/null
  rootJobs=${VARMOTIS_ROOT_JOBS:-$2}
}

if [ -n "$sideBySide" ]; then
  plan="minimal, desktop and package on processors $firstHalf, user beside them on $secondHalf"
else
  plan="one after the other, $rootJobs jobs each"
fi
echo "== clean roots: $configs (HEAD $commit; $plan; logs in build-clean-root/)"
[ -z "$(git status --porcelain --untracked-files=no)" ] ||
  echo "note: the work tree has uncommitted changes; the roots test the committed HEAD"

# desktop and package, once minimal has ended: each needs only what minimal made (its trees,
# its package), and they run side by side, in the background.
afterMinimal() {
  retire minimal
  for c in desktop package; do
    case " $configs " in *" $c "*) ;; *) continue ;; esac
    case $c in
      desktop) needs="$work/minimal.built" made="its built trees" ;;
      package) needs=$(ls "$work"/varmotis_*.deb 2>/dev/null || echo "$work/no.deb") made="the package" ;;
    esac
    if [ ! -e "$needs" ]; then
      echo "$c: not tried, minimal did not make $made" | tee -a "$logs/$c.result"
      failed=1
      continue
    fi
    if [ -n "$sideBySide" ]; then
      (onCpus "$firstHalf" "$big"; timed "$c" "${c}Run") &
    else
      timed "$c" "${c}Run" &
    fi
    eval "${c}Pid=\$!"
  done
}

failed=0
if [ -n "$sideBySide" ]; then
  (onCpus "$firstHalf" "$big"; timed minimal minimalRun) &
  minimalPid=$!
  (onCpus "$secondHalf" "$half"; timed user userRun) &
  userPid=$!
  wait "$minimalPid" || failed=1
  afterMinimal
else
  case " $configs " in *" minimal "*)
    timed minimal minimalRun || failed=1
    afterMinimal
    for pid in $desktopPid $packagePid; do wait "$pid" || failed=1; done
    desktopPid="" packagePid=""
  esac
  case " $configs " in *" user "*) timed user userRun || failed=1 ;; esac
fi
for pid in $desktopPid $packagePid $userPid; do wait "$pid" || failed=1; done

echo "== outcomes"
cat "$logs"/*.result
echo "clean roots: $([ "$failed" -eq 0 ] && echo passed || echo FAILED) in $(elapsed "$timeStart")"
exit "$failed"
