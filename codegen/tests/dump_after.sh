#!/usr/bin/env bash
# --dump-after=<step> prints a function's statement trees as one lowering
# step leaves them. Beside the step before it, the dump differs exactly where
# the step acts: a word x *= y becomes x = x * y ("word-product", after
# "swept-store"), and a quotient into a target with an effect works through
# a temporary pointer that a statement before computes ("compound-target",
# after "ram-compare"). The option changes nothing coriant writes: the
# assembly is the same with and without it. (The code the steps lead to is
# checked in gpsim by the end-to-end kernels, tests/e2e.) A name no step has
# is 717 with no output left.
source "$QUIL18_SOURCE/tests/testlib.sh"
cor=$QUIL18_STAGE/bin/coriant
parsel=$QUIL18_STAGE/bin/parsel
chip=(-PPIC18F452,1,0x7FFF,0,31,0 -PCOMRAM=0-07Fh -PRAM=080h-0FFh)
export ASAN_OPTIONS=detect_leaks=0
cat >"$dir/in.pre" <<'C'
int w, v;
int a[4];
int *p;
void main(void) {
  w *= v;
  p = a;
  *p++ /= 3;
  a[1] = w;
}
C
(cd "$dir" && $parsel in.pre in.parsel 2>/dev/null) || { echo "FAIL parsel"; exit 1; }
# dump <step>: the dump after that step, of the listing's code or of the second lowering.
dump() {
  (cd "$dir" && $cor "${chip[@]}" "--dump-after=$1" -A "$1.as" in.parsel >"$1.dump" 2>"$1.err") ||
    { echo "FAIL $1: status"; cat "$dir/$1.err"; fail=1; }
}
for step in swept-store word-product ram-compare compound-target; do dump $step; done
(cd "$dir" && $cor "${chip[@]}" -A plain.as in.parsel >plain.out 2>&1) || { echo "FAIL plain run"; fail=1; }
for step in swept-store word-product ram-compare compound-target; do
  cmp -s "$dir/plain.as" "$dir/$step.as" || { echo "FAIL $step: the assembly changed"; fail=1; }
done
# The lines of one function's dump in one lowering (or of the code).
part() { awk -v head="$2" 'index($0, "after ") == 1 { on = index($0, head) > 0; next } on' "$dir/$1.dump"; }
check_contains "header" "$dir/word-product.dump" 'after word-product (code): function _main'
before=$(part swept-store '(code): function _main')
after=$(part word-product '(code): function _main')
check "before word-product" 1 "$(printf '%s\n' "$before" | grep -c '^  (=\* _w _v)$')"
check "after word-product" 1 "$(printf '%s\n' "$after" | grep -c '^  (= _w (\* _w _v))$')"
check "word-product leaves the rest" \
  "$(printf '%s\n' "$before" | grep -v '_w _v')" "$(printf '%s\n' "$after" | grep -v '_w _v')"
before=$(part ram-compare '(lowering 2): function _main')
after=$(part compound-target '(lowering 2): function _main')
check "before compound-target" 1 "$(printf '%s\n' "$before" | grep -c '^  (=/ (\*U (++ _p ')"
check "after compound-target" 0 "$(printf '%s\n' "$after" | grep -c '^  (=/ (\*U (++')"
check "temporary pointer" 1 "$(printf '%s\n' "$after" | grep -c '^  (=/ (\*U [^ (]*) 3)$')"
check "more statements" 1 "$(( $(printf '%s\n' "$after" | wc -l) > $(printf '%s\n' "$before" | wc -l) ))"
expect_status "unknown step" 1 '(717)' "$cor" "${chip[@]}" --dump-after=nothing -A "$dir/none.as" "$dir/in.parsel"
[ -e "$dir/none.as" ] && { echo "FAIL unknown step: output left"; fail=1; }
exit $fail
