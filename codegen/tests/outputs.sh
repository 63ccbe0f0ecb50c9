#!/usr/bin/env bash
# Every output is written whole or not at all: a write that fails (a full
# disk, imitated by a file-size limit, or /dev/full as standard output) is a
# numbered message and a failing exit status, and then neither the SDB file
# nor the assembly file is left; after counted errors none is left either. A
# folder given as input is "can't open" with the system's reason.
source "$QUIL18_SOURCE/tests/testlib.sh"
cor=$QUIL18_STAGE/bin/coriant
cd "$dir"
V='Version 3.2 MOR-VEL Software Intermediate Code'
chip=(-PPIC18F452,1,32767,0,31,0 -PCOMRAM=0-7Fh -PRAM=080h-5FFh)
# many.parsel: type names only, an SDB file of some 2 KiB and little assembly;
# small.parsel: a whole program, an SDB file of a few lines and some 3 KiB of assembly.
{ echo "$V"; for i in $(seq 100); do echo "[v T$i \`i 1 t ]"; done; } >many.parsel
printf '%s\n[v _x `i 1 e ]\n[v _main `(i 1 e ]\n{\n[e :U _main ]\n[f ]\n[e = _x -> 1 `i ]\n[e ) _x ]\n[e :UE 1 ]\n}\n' \
  "$V" >small.parsel
printf '%s\n[v _x `i 1 e ]\n[v _x `l 1 e ]\n' "$V" >bad.parsel
printf '%s\n[v _x `i 1 e ]\n' "$V" >warn.parsel

# limited <blocks of 1 KiB> <command...>: runs the command with files limited
# to that size (SIGXFSZ ignored, so a write past it fails with EFBIG).
limited() {
  local blocks=$1; shift
  (ulimit -f "$blocks"; trap '' XFSZ; exec "$@")
}

# no_outputs <name> <file>...: none of the files, and no temporary beside them, is left.
no_outputs() {
  local name=$1 f; shift
  for f in "$@"; do
    if [ -n "$(ls "$f" "$f".q18* 2>/dev/null)" ]; then echo "FAIL $name: $f left behind"; fail=1; fi
  done
  rm -f "$dir"/*.sdb* "$dir"/*.as*
}

# The SDB file cannot be written whole.
expect_status "SDB write fails" 1 '(413) write error on "full.sdb"' limited 1 $cor -Dfull.sdb many.parsel
no_outputs "SDB write fails" full.sdb
expect_status "SDB write fails, assembly file named" 1 '(413) write error on "full.sdb"' \
  limited 1 $cor -Dfull.sdb -A ok.as many.parsel
no_outputs "SDB write fails, assembly file named" full.sdb ok.as
# The assembly file cannot be written whole: the SDB file, small enough, goes too.
expect_status "assembly write fails" 1 '(739) error closing output file' \
  limited 1 $cor "${chip[@]}" -Dok.sdb -A full.as small.parsel
no_outputs "assembly write fails" ok.sdb full.as
# Standard output cannot be written: the assembly, the dump beside a named file.
expect_status "standard output full" 1 '(739) error closing output file' \
  sh -c '"$@" >/dev/full' _ $cor "${chip[@]}" -Dok.sdb small.parsel
no_outputs "standard output full" ok.sdb
expect_status "dump to full standard output" 1 '(739) error closing output file' \
  sh -c '"$@" >/dev/full' _ $cor "${chip[@]}" --dump -Dok.sdb -A ok.as small.parsel
no_outputs "dump to full standard output" ok.sdb ok.as
# After counted errors no output is left.
expect_status "counted errors" 1 '(1098)' $cor -Dbad.sdb -A bad.as bad.parsel
no_outputs "counted errors" bad.sdb bad.as
printf '%s\n[v _t `i 1 t ]\n[v _x `i _y e ]\n' "$V" >fatal.parsel
expect_status "fatal error" 1 '(721)' $cor -Dfatal.sdb -A fatal.as fatal.parsel
no_outputs "fatal error" fatal.sdb fatal.as
expect_status "warnings that fail" 1 '(1090)' $cor -W-9! -Dw.sdb warn.parsel w.as
no_outputs "warnings that fail" w.sdb w.as
# A good run keeps both.
expect_status "good run" 0 '' $cor "${chip[@]}" -Dok.sdb -A ok.as small.parsel
[ -s ok.sdb ] && [ -s ok.as ] || { echo "FAIL good run: outputs missing"; fail=1; }
rm -f ok.sdb ok.as

# A folder as input, as the single input, among -A inputs, and as a library.
mkdir folder folder.lpp
expect_status "folder as input" 1 '(141) can'"'"'t open input file "folder": Is a directory' $cor folder
expect_status "folder among inputs" 1 '(140) can'"'"'t open intermediate file "folder": Is a directory' \
  $cor -A f.as small.parsel folder
expect_status "folder as library" 1 '(140) can'"'"'t open library file "folder.lpp": Is a directory' \
  $cor -A f.as small.parsel folder.lpp
no_outputs "folder among inputs" f.as
exit $fail
