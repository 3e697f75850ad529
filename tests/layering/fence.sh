#!/bin/sh
# The fence, run once a target of the layers is built: what its compiler read (each object's
# dependency file, OBJECT.d) and what its objects need from elsewhere (their undefined
# symbols) must keep to RULES (rules.txt). A file of another layer or room may be read only
# when the rules let the reader's layer or room reach it, and only as a header found through
# its layer's directory in the build tree (LAYERS); no object of the program (flow/) may need
# a symbol of the PC (pc::); a symbol one object needs and another defines must be one its
# room may reach. Fails naming each source and what it reached, and removes TARGET, so that
# the next build checks it again.
#   sh fence.sh RULES LAYERS ROOTS TARGET NM OBJECT...
# ROOTS: the folders that hold flow/, screen/ and pc/, separated by ":" (the source tree; for
# the fence's probes, theirs too). Files outside them and LAYERS (the system's headers, what
# the build generates) are no layer's.
set -eu

rules=$1 layers=$2 roots=$3 target=$4 nm=$5
shift 5

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for object in "$@"; do
  if [ ! -f "$object.d" ]; then
    echo "fence: error: no dependency file $object.d: the fence reads the compiler's, which" \
      "the Makefile generators keep" >&2
    rm -f "$target"
    exit 1
  fi
done

# Each object's undefined and defined symbols, demangled: "@ object" and then "U name" or
# "D name" (D: defined, weak definitions included).
for object in "$@"; do
  echo "@ $object"
  "$nm" -C "$object" | awk '
    /^[0-9a-f ]+ [A-Za-z] / {
      match($0, /^[0-9a-f ]+ [A-Za-z] /)
      type = substr($0, RLENGTH - 1, 1); name = substr($0, RLENGTH + 1)
      if (type == "U" || type == "w" || type == "v") print "U " name
      else if (type ~ /^[A-Z]$/ || type == "W" || type == "V") print "D " name
    }'
done >"$work/symbols"

for object in "$@"; do printf '%s\n' "$object.d"; done >"$work/depfiles"

awk -v rules="$rules" -v layers="$layers" -v roots="$roots" -v cwd="$(pwd)" \
  -v symbols="$work/symbols" -v depfiles="$work/depfiles" '
  # "a/b/../c" as "a/c", and a path relative to the directory the compiler ran in made whole.
  function normal(path,   parts, n, i, out, k, stack) {
    if (path !~ /^\//) path = cwd "/" path
    n = split(path, parts, "/"); k = 0
    for (i = 1; i <= n; i++) {
      if (parts[i] == "" || parts[i] == ".") continue
      if (parts[i] == "..") { if (k > 0) k--; continue }
      stack[++k] = parts[i]
    }
    out = ""
    for (i = 1; i <= k; i++) out = out "/" stack[i]
    return out
  }
  # The layer or room of a path inside a root ("pc/paint/painter.hpp": paint), or "".
  function unitOf(rel,   parts, n) {
    n = split(rel, parts, "/")
    if (n >= 2 && (parts[1] == "flow" || parts[1] == "screen")) return parts[1]
    if (parts[1] != "pc" || n < 2) return ""
    if (n >= 3) return parts[2]
    sub(/\.[^.]*$/, "", parts[2])
    return parts[2]
  }
  function layerOf(unit) { return unit == "flow" || unit == "screen" ? unit : "pc" }
  # Sets rel and through (1 when found through the layer directories) for a path; returns 0
  # for a path of no layer.
  function place(path,   i, best, root) {
    path = normal(path)
    if (index(path, layers "/") == 1) {
      rel = substr(path, length(layers) + 2)
      sub(/^[^\/]*\//, "", rel)
      through = 1
      return 1
    }
    best = ""
    for (i = 1; i <= nroots; i++) {
      root = rootList[i]
      if (index(path, root "/") == 1 && length(root) > length(best)) best = root
    }
    if (best == "") return 0
    rel = substr(path, length(best) + 2)
    through = 0
    return 1
  }
  # A path as the messages name it: from the top of the source tree, where it is in it.
  function shown(path) {
    path = normal(path)
    return index(path, rootList[1] "/") == 1 ? substr(path, length(rootList[1]) + 2) : path
  }
  function reaches(from, to) { return (from SUBSEP to) in reach }
  function reachList(from,   i, out) {
    out = ""
    for (i = 1; i <= units; i++)
      if (reaches(from, order[i])) out = out (out == "" ? "" : ", ") order[i]
    return out
  }
  function fail(message) { print "fence: error: " message > "/dev/stderr"; failed = 1 }
  BEGIN {
    nroots = split(roots, rootList, ":")
    for (i = 1; i <= nroots; i++) rootList[i] = normal(rootList[i])
    layers = normal(layers)
    while ((getline line < rules) > 0) {
      sub(/#.*/, "", line)
      n = split(line, word, /[ \t]+/)
      first = word[1] == "" ? 2 : 1
      if (first > n) continue
      unit = word[first]; known[unit] = 1; order[++units] = unit
      for (i = first + 1; i <= n; i++) if (word[i] != "") include[unit, word[i]] = 1
    }
    # What a file may read: its own, what it may include, and what those include in turn
    # within their own layer.
    for (from in known) {
      reach[from, from] = 1
      for (to in known) {
        if (!((from SUBSEP to) in include)) continue
        reach[from, to] = 1
        queue[1] = to; head = 1; tail = 1
        while (head <= tail) {
          at = queue[head++]
          for (further in known)
            if ((at SUBSEP further) in include && layerOf(further) == layerOf(to) &&
                !((from SUBSEP further) in reach)) {
              reach[from, further] = 1
              queue[++tail] = further
            }
        }
      }
    }

    while ((getline depfile < depfiles) > 0) {
      object = depfile; sub(/\.d$/, "", object)
      text = ""
      while ((getline line < depfile) > 0) {
        sub(/\\$/, "", line)
        text = text " " line
      }
      close(depfile)
      gsub(/\\ /, "\001", text)
      n = split(text, token, /[ \t]+/)
      source = ""; sourceUnit = ""
      for (i = 1; i <= n; i++) {
        if (token[i] == "" || token[i] ~ /:$/) continue
        path = token[i]; gsub(/\001/, " ", path)
        if (source == "") {
          source = path
          if (place(path)) { sourceRel = shown(path); sourceUnit = unitOf(rel) }
          if (sourceUnit != "" && !(sourceUnit in known)) {
            fail(sourceRel " is in no layer or room of " shown(rules))
            sourceUnit = ""
          }
          # Not a file of the layers (a probe of the unused-function check): not fenced.
          if (sourceUnit == "") break
          unitOfObject[object] = sourceUnit
          sourceOf[object] = sourceRel
          continue
        }
        if (!place(path)) continue
        unit = unitOf(rel)
        if (unit == "" || unit == sourceUnit) continue
        if (!(unit in known)) {
          fail(sourceRel " reaches " rel ", which is in no layer or room of " shown(rules))
          continue
        }
        if (!reaches(sourceUnit, unit))
          fail(sourceRel " reaches " rel ": " sourceUnit " may reach only " \
               reachList(sourceUnit) " (" shown(rules) ")")
        else if (!through || rel !~ /\.(hpp|h)$/)
          fail(sourceRel " reaches " rel " other than as a header through the layer" \
               " directory (\"" rel "\")")
      }
    }

    # Symbols: who defines what, then who needs what.
    while ((getline line < symbols) > 0) {
      if (substr(line, 1, 2) == "@ ") { object = substr(line, 3); continue }
      if (!(object in unitOfObject)) continue
      name = substr(line, 3)
      if (substr(line, 1, 1) == "D") definer[name, unitOfObject[object]] = 1
      else need[object, name] = 1
    }
    close(symbols)
    for (key in need) {
      split(key, pair, SUBSEP)
      object = pair[1]; name = pair[2]; from = unitOfObject[object]
      if (from == "flow" && name ~ /(^|[^A-Za-z0-9_:])pc::/) {
        fail(sourceOf[object] " needs " name ", a symbol of the PC: the program reaches the PC" \
             " only through the console")
        continue
      }
      allowed = 0; by = ""
      for (unit in known)
        if ((name SUBSEP unit) in definer) {
          if (reaches(from, unit)) allowed = 1
          else by = unit
        }
      if (!allowed && by != "")
        fail(sourceOf[object] " needs " name ", defined in " by ": " from " may reach only " \
             reachList(from) " (" shown(rules) ")")
    }
    exit failed
  }' || {
  rm -f "$target"
  exit 1
}
