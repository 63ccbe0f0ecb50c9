#!/usr/bin/env bash
# The compiled stack of two kernels as the linker and the code generator laid
# it out: A/calls.c (a deep call tree, in one psect) and D/chain.c (a chain
# of functions whose blocks are live together and pass a bank, and an
# interrupt handler), both for the 18F452. Every function's block
# (parameters at ?f, autos at ??f) is read from the symbol file, its sizes
# from its FNSIZE line (a block laid out in a psect after the first has the
# line as a comment), the call arcs from the FNCALL lines and the roots
# (the main line, each interrupt level) from the FNROOT lines. No block may
# share a byte with the block of any function on a call path through it
# (callers and callees are live together), nor with a block reached from
# another root (an interrupt may come at any time), while blocks of
# functions never live together do share bytes (the linker overlaid them).
# No block may cross a bank: its slots are reached with one bank selected.
source "$QUIL18_SOURCE/tests/testlib.sh"
source "$QUIL18_SOURCE/tests/e2e/toolchain.sh"
e2e_need srec_cat
e2e_parse "$e2e_src/target_support.c" "$dir/target_support.parsel" 2>/dev/null
# check_blocks <name> <least blocks> <least banks>
check_blocks() {
  local name=$1
  awk -v kernel="$name" -v least="$2" -v least_banks="$3" -v symfile="$dir/$name.sym" "$awk_hex"'
  BEGIN { while ((getline line < symfile) > 0) { split(line, f, " "); addr[f[1]] = hex(f[2]) } }
  $1 == ";" && $2 == "FNSIZE" { $1 = ""; $0 = $0 }
  $1 == "FNSIZE" { split($2, p, ","); frame[p[1]] = p[2] + 0; args[p[1]] = p[3] + 0; fn[p[1]] = 1; node[p[1]] = 1 }
  $1 == "FNCALL" { split($2, p, ","); calls[p[1], p[2]] = 1; node[p[1]] = 1; node[p[2]] = 1 }
  $1 == "FNROOT" { root[++nroots] = $2; node[$2] = 1 }
  END {
    n = 0
    for (g in fn) {
      lo = 1e9; hi = -1
      if (args[g] > 0 && (("?" g) in addr)) { a = addr["?" g]; if (a < lo) lo = a; if (a + args[g] > hi) hi = a + args[g] }
      if (frame[g] > 0 && (("??" g) in addr)) { a = addr["??" g]; if (a < lo) lo = a; if (a + frame[g] > hi) hi = a + frame[g] }
      if (hi < 0) continue
      blo[g] = lo; bhi[g] = hi; name[++n] = g
      if (int(lo / 256) != int((hi - 1) / 256)) { printf "FAIL %s [%X,%X) crosses a bank\n", g, lo, hi; bad = 1 }
      bank[int(lo / 256)] = 1
    }
    m = 0
    for (g in node) { all[++m] = g; reach[g, g] = 1 }
    for (changed = 1; changed;) { changed = 0
      for (i = 1; i <= m; i++) for (j = 1; j <= m; j++) if ((all[i], all[j]) in calls && !((all[i], all[j]) in reach)) { reach[all[i], all[j]] = 1; changed = 1 }
      for (i = 1; i <= m; i++) for (j = 1; j <= m; j++) if ((all[i], all[j]) in reach) for (k = 1; k <= m; k++)
        if ((all[j], all[k]) in reach && !((all[i], all[k]) in reach)) { reach[all[i], all[k]] = 1; changed = 1 } }
    shared = 0
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) {
      a = name[i]; b = name[j]
      meet = blo[a] < bhi[b] && blo[b] < bhi[a]
      if (!meet) continue
      live = (a, b) in reach || (b, a) in reach
      for (r = 1; r <= nroots && !live; r++) for (s = 1; s <= nroots && !live; s++)
        if (r != s && (root[r], a) in reach && (root[s], b) in reach) live = 1
      if (live) { printf "FAIL %s [%X,%X) and %s [%X,%X) are live together but overlap\n", a, blo[a], bhi[a], b, blo[b], bhi[b]; bad = 1 }
      else shared++
    }
    banks = 0
    for (k in bank) banks++
    printf "%s: %d blocks in %d banks, %d pairs overlaid, %d roots\n", kernel, n, banks, shared, nroots
    if (n < least) { printf "FAIL fewer than %d blocks\n", least; bad = 1 }
    if (banks < least_banks) { printf "FAIL fewer than %d banks\n", least_banks; bad = 1 }
    if (shared == 0) { print "FAIL no blocks overlaid"; bad = 1 }
    exit bad
  }' "$dir/$name.as" || fail=1
}
for k in A/calls D/chain; do
  name=$(basename $k)
  e2e_parse "$e2e_src/$k.c" "$dir/$name.parsel" 2>/dev/null || { echo "FAIL $name: parse"; fail=1; continue; }
  e2e_coriant "$dir/$name.as" "$dir/$name.parsel" "$dir/target_support.parsel" "$QUIL18_STAGE/lib/c.lpp" 2>"$dir/err" ||
    { echo "FAIL $name: coriant"; grep -v '(355)\|(75[0-9])\|^\s' "$dir/err"; fail=1; continue; }
  e2e_link "$name" "$dir/$name.as" >"$dir/link.txt" 2>&1 || { echo "FAIL $name: link"; cat "$dir/link.txt"; fail=1; continue; }
  case $name in
    calls) check_contains "map lists the parameter psect" "$dir/calls.map" rparam
           check_blocks calls 5 1 ;;
    chain) check_blocks chain 8 3 ;;
  esac
done
exit $fail
