# One large function of short branches, for measuring the passes that read a
# body after selection (the tidying, the tail merges, the short jumps) on a
# body of many labels and jumps (not a test: its code is never run). Each
# statement is a one-line if/else, a condition around a store, a short loop or
# a chain of comparisons; every few statements a label a later goto names.
# main calls the function. Deterministic per seed.
#   awk -v lines=20000 [-v seed=1] -f gen_branches.awk > prog.c
function rnd(n) { return int(rand() * n) }
function out(s) { print s; n_lines++ }
function var() { return substr("xyab", 1 + rnd(4), 1) }
function jump(m) { out("  if (" var() " == " rnd(256) ") goto m" m ";"); used[m] = 1 }
function statement(   k) {
  k = rnd(6)
  if (k == 0) out("  if (" var() " == " rnd(200) ") " var() " += " (1 + rnd(9)) "; else " var() " ^= " rnd(256) ";")
  else if (k == 1) out("  if (" var() " > " var() ") g[" rnd(16) "] = " var() ";")
  else if (k == 2) out("  while (b > " (100 + rnd(100)) ") { b -= " (1 + rnd(5)) "; x++; }")
  else if (k == 3) out("  if (a < " rnd(200) " && " var() " != " rnd(200) ") y--; else if (x & " (1 + rnd(127)) ") a++;")
  else if (k == 4 && n_marks) jump(n_marks - 1 - rnd(n_marks < 4 ? n_marks : 4))
  else out("  g[" rnd(16) "] += " var() ";")
}
BEGIN {
  if (lines == "") lines = 5000
  srand(seed == "" ? 1 : seed)
  out("unsigned char g[16];")
  out("unsigned char big(unsigned char a, unsigned char b)")
  out("{")
  out("  unsigned char x = g[0], y = g[1];")
  while (n_lines < lines - 4) {
    if (rnd(8) == 0) {   # every label is named by a goto (the parser warns of one never named)
      if (n_marks && !used[n_marks - 1]) jump(n_marks - 1)
      out("m" n_marks++ ":")
    }
    statement()
  }
  if (n_marks && !used[n_marks - 1]) jump(n_marks - 1)
  out("  return x + y + a + b;")
  out("}")
  out("void main(void) { g[2] = big(g[3], g[4]); }")
}
