#!/usr/bin/env bash
# The printf features a program's formats need (the "[p f" records of -fp),
# for formats handed to vsprintf with a va_list. A literal gives its own
# conversions; a variable may hold any format and gives every feature
# (16777215): a wrapper's callers pass "%ld %f" through it, and a reduced
# printf printed them wrong. A wrapper marked with printf_check has the
# literal formats of its calls read, and its own format handed on adds
# nothing more (8388608, the printf routine alone). What the features
# print is checked in gpsim (tests/e2e/L/pfwrapper.c, pfmarked.c).
source "$QUIL18_SOURCE/tests/testlib.sh"
parsel=$QUIL18_STAGE/bin/parsel
export ASAN_OPTIONS=detect_leaks=0
head='#pragma printf_check(vsprintf) const\n#pragma printf_check(note) const\ntypedef void *va_list;\n'
head+='int vsprintf(char *, const char *, va_list);\nchar b[20];\nva_list ap;\n'
# case | source after the declarations | expected records, separated by ";"
while IFS='|' read -r name src want; do
  [ -z "$name" ] && continue
  printf '%b%s\n' "$head" "$src" >"$dir/t.pre"
  "$parsel" -fp -QCu,const "$dir/t.pre" "$dir/t.parsel" 2>"$dir/err.txt" || { echo "FAIL $name: parsel"; cat "$dir/err.txt"; fail=1; }
  check "$name" "$want" "$(grep -o '^\[p f [^]]*]' "$dir/t.parsel" | sort | tr '\n' ';' | sed 's/;$//')"
done <<'CASES'
literal format|void f(void) { vsprintf(b, "%d", ap); }|[p f _vsprintf 8388736 ]
format in a variable|void f(const char *s) { vsprintf(b, s, ap); }|[p f _vsprintf 16777215 ]
unmarked wrapper|void say(const char *s, ...) { vsprintf(b, s, ap); }|[p f _vsprintf 16777215 ]
marked wrapper|void note(const char *s, ...) { vsprintf(b, s, ap); } void g(void) { note("%ld %f", 1L, 2.0); }|[p f _note 8396944 ];[p f _vsprintf 8388608 ]
marked wrapper, another format|void note(const char *s, ...) { const char *t = s + 1; vsprintf(b, t, ap); }|[p f _vsprintf 16777215 ]
address taken|int (*fp)(char *, const char *, va_list) = vsprintf;|[p f _vsprintf 16777215 ]
CASES
exit $fail
