#!/usr/bin/env bash
# The compiled stack of a kernel with a deep call tree (A/calls.c), as the
# linker laid it out: every function's block (parameters at ?f, autos at
# ??f, sizes from its FNSIZE line) is read from the symbol file, the call
# arcs from the FNCALL lines. No block may share a byte with the block of
# any function on a call path through it (callers and callees are live
# together), while blocks of functions never live together do share bytes
# (the linker overlaid them).
source "$QUIL18_SOURCE/tests/testlib.sh"
source "$QUIL18_SOURCE/tests/e2e/toolchain.sh"
e2e_need srec_cat
k=$e2e_src/A/calls.c
e2e_parse "$k" "$dir/calls.parsel" 2>/dev/null || { echo "FAIL parse"; exit 1; }
e2e_parse "$e2e_src/target_support.c" "$dir/target_support.parsel" 2>/dev/null
e2e_coriant "$dir/calls.as" "$dir/calls.parsel" "$dir/target_support.parsel" "$QUIL18_STAGE/lib/c.lpp" 2>"$dir/err" ||
  { echo "FAIL coriant"; cat "$dir/err"; exit 1; }
e2e_link calls "$dir/calls.as" >"$dir/link.txt" 2>&1 || { echo "FAIL link"; cat "$dir/link.txt"; exit 1; }
check_contains "map lists the parameter psect" "$dir/calls.map" rparam
awk -v symfile="$dir/calls.sym" '
  function hex(s,   v, i) { s = tolower(s); sub(/^0x/, "", s); v = 0
    for (i = 1; i <= length(s); i++) v = v * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1
    return v }
  BEGIN { while ((getline line < symfile) > 0) { split(line, f, " "); addr[f[1]] = hex(f[2]) } }
  $1 == "FNSIZE" { split($2, p, ","); frame[p[1]] = p[2] + 0; args[p[1]] = p[3] + 0; fn[p[1]] = 1 }
  $1 == "FNCALL" { split($2, p, ","); calls[p[1], p[2]] = 1 }
  END {
    n = 0
    for (g in fn) {
      lo = 1e9; hi = -1
      if (args[g] > 0 && (("?" g) in addr)) { a = addr["?" g]; if (a < lo) lo = a; if (a + args[g] > hi) hi = a + args[g] }
      if (frame[g] > 0 && (("??" g) in addr)) { a = addr["??" g]; if (a < lo) lo = a; if (a + frame[g] > hi) hi = a + frame[g] }
      if (hi < 0) continue
      blo[g] = lo; bhi[g] = hi; name[++n] = g
    }
    # live together: one reaches the other over call arcs
    for (i = 1; i <= n; i++) reach[name[i], name[i]] = 1
    for (changed = 1; changed;) { changed = 0
      for (i = 1; i <= n; i++) for (j = 1; j <= n; j++) if ((name[i], name[j]) in calls && !((name[i], name[j]) in reach)) { reach[name[i], name[j]] = 1; changed = 1 }
      for (i = 1; i <= n; i++) for (j = 1; j <= n; j++) for (m = 1; m <= n; m++)
        if ((name[i], name[j]) in reach && (name[j], name[m]) in reach && !((name[i], name[m]) in reach)) { reach[name[i], name[m]] = 1; changed = 1 } }
    bad = 0; shared = 0
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) {
      a = name[i]; b = name[j]
      meet = blo[a] < bhi[b] && blo[b] < bhi[a]
      if (!meet) continue
      if ((a, b) in reach || (b, a) in reach) { printf "FAIL %s [%X,%X) and %s [%X,%X) are live together but overlap\n", a, blo[a], bhi[a], b, blo[b], bhi[b]; bad = 1 }
      else shared++
    }
    printf "%d blocks, %d pairs overlaid\n", n, shared
    if (n < 5) { print "FAIL fewer than 5 blocks"; bad = 1 }
    if (shared == 0) { print "FAIL no blocks overlaid"; bad = 1 }
    exit bad
  }' "$dir/calls.as" || fail=1
exit $fail
