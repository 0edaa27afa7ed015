#!/usr/bin/env bash
# Fails when a source file includes a header of a layer above its own, when folders include each
# other in a loop (a folder and the folders inside it count as one for this), and when a file of
# one page's folder (pages/<X>/) includes another page's folder: a page includes only its own
# folder, the pages/ root and the layers below.
set -u
root=${1:-.}
cd "$root" || exit 2

# The checkout's own file list when the root is a checkout; any other tree (the tests of this check)
# is listed as it lies.
if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; then
  files=$(git ls-files -co --exclude-standard -- '*.h' '*.cpp' '*.c')
else
  files=$(find . -name '*.h' -o -name '*.cpp' -o -name '*.c' | sed 's|^\./||')
fi
# One pass: print "file<TAB>included path" for every quoted include, then judge each pair.
grep -HoE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"' $files 2>/dev/null \
  | sed -E 's/^([^:]+):.*"([^"]+)"/\1\t\2/' \
  | awk -F'\t' -v has_emias="$([ -d emias ] && echo 1 || echo 0)" '
function layer(p) {
  if (p ~ /^core\//) return "core 0"
  if (p ~ /^formats\//) return "formats 1"
  if (p ~ /^outside\//) return "outside 2"
  if (p ~ /^foundation\//) return "foundation 3"
  if (p ~ /^(study|abpm)\//) return "study 4"
  if (p ~ /^gui\//) return "gui 5"
  if (p ~ /^render\//) return "render 6"
  if (p ~ /^widgets\//) return "widgets 7"
  if (has_emias && p ~ /^emias\//) return "emias 8"
  if (p ~ /^reports\//) return "reports 9"
  if (p ~ /^dialogs\//) return "dialogs 10"
  if (p ~ /^(pages|recorder)\//) return "pages 11"
  if (p ~ /^shell\//) return "shell 12"
  if (p ~ /^app\//) return "app 13"
  if (p ~ /^dvxlink\//) return "dvxlink 99"
  return ""
}
# The folders of the recorder library, lowest first: the kit, signal processing, the links (one
# folder per transport), unpackers, the transfer kit that the drivers share, the driver families,
# the driver factories, and the border (the exports and the assembly of the search) on top.
function dvxlayer(p) {
  if (p ~ /^dvxlink\/kit\//) return 0
  if (p ~ /^dvxlink\/signal\//) return 1
  if (p ~ /^dvxlink\/links\//) return 2
  if (p ~ /^dvxlink\/unpack\//) return 3
  if (p ~ /^dvxlink\/drivers\/transfer\//) return 4
  if (p ~ /^dvxlink\/drivers\/factories\//) return 6
  if (p ~ /^dvxlink\/drivers\//) return 5
  if (p ~ /^dvxlink\/api\//) return 7
  return 8
}
{
  file = $1; inc = $2
  own = layer(file); other = layer(inc)
  if (own == "" || other == "") next
  split(own, a, " "); split(other, b, " ")
  ok = 1
  if (a[1] == "dvxlink") {
    ok = (b[1] == "core" || b[1] == "formats" || b[1] == "dvxlink")
    # Below the border only the callback types of the border may be named.
    if (b[1] == "dvxlink" && inc != "dvxlink/api/callbacks.h" && dvxlayer(inc) > dvxlayer(file)) ok = 0
  } else if (a[1] == "outside") {
    # An outside library includes only its own folder, except the one shared folder of beat
    # choice and averaging, which the ST, QT and P-wave libraries may include.
    if (b[1] == "outside") {
      split(file, f, "/"); split(inc, g, "/")
      ok = (f[2] == g[2]) || (g[2] == "beatavg" && (f[2] == "segmon" || f[2] == "intervo" || f[2] == "pwavix"))
    }
    else ok = (b[1] == "core" || b[1] == "formats")
  } else if (b[1] == "dvxlink") {
    # the program talks to the recorder library through its exported interface only
    ok = (a[2] + 0 >= 9 && inc ~ /^dvxlink\/api\//)
  } else if (b[2] + 0 > a[2] + 0) {
    ok = 0
  }
  if (!ok) { printf "layer violation: %s (%s) includes %s (%s)\n", file, a[1], inc, b[1]; bad = 1 }
  # Pages stand beside each other: what two pages share lives in the pages/ root or below the pages.
  if (file ~ /^pages\/[^\/]+\// && inc ~ /^pages\/[^\/]+\//) {
    split(file, pf, "/"); split(inc, pi, "/")
    if (pf[2] != pi[2]) {
      printf "page include: %s includes %s, another page'"'"'s folder\n", file, inc
      bad = 1
    }
  }
  # The folder graph for the loop rule. The callback types of the recorder library border are
  # named below the border on purpose (see above), so they make no loop.
  from = dir(file); to = dir(inc)
  if (inc == "dvxlink/api/callbacks.h" || inside(from, to) || inside(to, from)) next
  if ((from, to) in example) next
  example[from, to] = file " includes " inc
  adj[from] = adj[from] " " to
  node[from] = 1; node[to] = 1
}
function dir(p) { sub(/\/[^\/]*$/, "", p); return p }
function inside(outer, inner) { return outer == inner || index(inner, outer "/") == 1 }
END {
  # Every folder that a folder reaches through includes; an include from a to b closes a loop when
  # b reaches a.
  for (start in node) {
    split("", seen); top = 0; stack[++top] = start
    while (top > 0) {
      at = stack[top--]
      n = split(adj[at], next_, " ")
      for (i = 1; i <= n; i++)
        if (!(next_[i] in seen)) { seen[next_[i]] = 1; stack[++top] = next_[i] }
    }
    for (g2 in seen) reach[start, g2] = 1
  }
  for (pair in example) {
    split(pair, ends, SUBSEP)
    if (!((ends[2], ends[1]) in reach)) continue
    printf "include loop: %s includes %s (%s), which leads back to %s\n", ends[1], ends[2], example[pair], ends[1]
    bad = 1
  }
  if (bad) exit 1
  print "layering: all includes point down"
}'
