#!/usr/bin/env bash
# Far objects and far pointers on the 18F8722 with external memory at
# 100000h: gpsim simulates no external memory bus, so the program built by
# the driver is checked in gpdasm's listing. The far array lies at 100000h
# or above; every byte store through the table pointer writes both bytes of
# its word (even address: tblwt*, tblrd+*, tblwt*-; odd address: tblrd*-,
# tblrd*, tblwt*+, the byte, tblwt*); reads load tblptru with the upper
# address byte; with the table-read erratum the erratum word follows every
# table read.
source "$QUIL18_SOURCE/tests/testlib.sh"
source "$QUIL18_SOURCE/tests/e2e/toolchain.sh"
e2e_need gpdasm
cat >"$dir/far.c" <<'C'
far unsigned char fx[8];
far unsigned char *fp;
volatile unsigned char r;
void main(void)
{
  unsigned char i;
  fp = fx;
  fp[1] = 3;
  fx[2] = 5;
  for (i = 0; i < 8; i++)
    *fp++ = i;
  r = fx[3];
  fp = fx + 4;
  r = *fp;
  r = fp[1];
}
C
# Stores wider than a byte and compound assignments: each byte through the
# table pointer as above (2 + 1 + 4 + 2 + 4 + 1 byte stores).
cat >"$dir/farwide.c" <<'C'
far unsigned int fw[4];
far unsigned long fl[2];
far unsigned char fx[4];
far unsigned int *wp;
far unsigned long *lp;
volatile unsigned char r;
volatile unsigned int rw;
volatile unsigned long rl;
void main(void)
{
  unsigned char i = r;
  wp = fw;
  lp = fl;
  fw[i] = rw;
  fx[i] ^= r;
  *lp = 0x12345678ul;
  *wp++ += rw;
  lp[i] |= rl;
  fx[1]++;
}
C
# Floats (3 bytes) stored into far objects: three byte stores each, the
# float's bytes taken from a temporary.
cat >"$dir/farfloat.c" <<'C'
far float ff[4];
far float *fq;
volatile float vf;
volatile unsigned char r;
void main(void)
{
  unsigned char i = r;
  ff[1] = vf;
  ff[i] = vf;
  fq = ff;
  *fq = vf;
}
C
export E2E_CHIP=18F8722
for errata in none minus40; do
  e2e_quil18 far$errata "$dir/far.c" --ram=default,+100000-10FFFF "--errata=$errata" ||
    { echo "FAIL far ($errata): quil18"; cat "$dir/far$errata.quil18"; fail=1; continue; }
  fx=$(e2e_sym "far$errata" _fx)
  [ -n "$fx" ] && [ $((16#$fx)) -ge $((16#100000)) ] || { echo "FAIL far ($errata): _fx at ${fx:-nowhere}"; fail=1; }
  gpdasm -p p18f8722 "$dir/far$errata.hex" >"$dir/far$errata.dis" 2>&1 || { echo "FAIL far ($errata): gpdasm"; fail=1; continue; }
  # The mnemonics in order, the erratum words dropped (they are checked below).
  awk '{ for (i = 3; i <= NF; i++) if ($i ~ /^[a-z]/) { print $i; break } }' "$dir/far$errata.dis" | grep -v '^dw$' >"$dir/ops"
  stores=$(awk '{ op[NR] = $1 } END {
      for (i = 1; i + 8 <= NR; i++)
        if (op[i] == "btfsc" && op[i+1] == "bra" && op[i+2] == "tblwt*" && op[i+3] == "tblrd+*" && op[i+4] == "tblwt*-" &&
            op[i+5] == "bra" && op[i+6] == "tblrd*-" && op[i+7] == "tblrd*" && op[i+8] == "tblwt*+") n++
      print n + 0 }' "$dir/ops")
  check "far ($errata): byte stores through the table pointer" 3 "$stores"
  e2e_quil18 farwide$errata "$dir/farwide.c" --ram=default,+100000-10FFFF "--errata=$errata" ||
    { echo "FAIL farwide ($errata): quil18"; cat "$dir/farwide$errata.quil18"; fail=1; continue; }
  gpdasm -p p18f8722 "$dir/farwide$errata.hex" >"$dir/farwide$errata.dis" 2>&1 || { echo "FAIL farwide ($errata): gpdasm"; fail=1; continue; }
  awk '{ for (i = 3; i <= NF; i++) if ($i ~ /^[a-z]/) { print $i; break } }' "$dir/farwide$errata.dis" | grep -v '^dw$' >"$dir/ops"
  stores=$(awk '{ op[NR] = $1 } END {
      for (i = 1; i + 8 <= NR; i++)
        if (op[i] == "btfsc" && op[i+1] == "bra" && op[i+2] == "tblwt*" && op[i+3] == "tblrd+*" && op[i+4] == "tblwt*-" &&
            op[i+5] == "bra" && op[i+6] == "tblrd*-" && op[i+7] == "tblrd*" && op[i+8] == "tblwt*+") n++
      print n + 0 }' "$dir/ops")
  check "farwide ($errata): wide and compound stores byte by byte" 14 "$stores"
  e2e_quil18 farfloat$errata "$dir/farfloat.c" --ram=default,+100000-10FFFF "--errata=$errata" ||
    { echo "FAIL farfloat ($errata): quil18"; cat "$dir/farfloat$errata.quil18"; fail=1; continue; }
  gpdasm -p p18f8722 "$dir/farfloat$errata.hex" >"$dir/farfloat$errata.dis" 2>&1 || { echo "FAIL farfloat ($errata): gpdasm"; fail=1; continue; }
  awk '{ for (i = 3; i <= NF; i++) if ($i ~ /^[a-z]/) { print $i; break } }' "$dir/farfloat$errata.dis" | grep -v '^dw$' >"$dir/ops"
  stores=$(awk '{ op[NR] = $1 } END {
      for (i = 1; i + 8 <= NR; i++)
        if (op[i] == "btfsc" && op[i+1] == "bra" && op[i+2] == "tblwt*" && op[i+3] == "tblrd+*" && op[i+4] == "tblwt*-" &&
            op[i+5] == "bra" && op[i+6] == "tblrd*-" && op[i+7] == "tblrd*" && op[i+8] == "tblwt*+") n++
      print n + 0 }' "$dir/ops")
  check "farfloat ($errata): float stores byte by byte" 9 "$stores"
  grep -q 'movlw   0x10$' "$dir/far$errata.dis" || { echo "FAIL far ($errata): no upper address byte 10h"; fail=1; }
  if [ "$errata" = minus40 ]; then
    bad=$(awk 'pending { pending = 0; if ($2 != "ffff") bad++ } /tblrd/ { pending = 1 } END { print bad + 0 }' "$dir/far$errata.dis")
    check "far ($errata): table reads without the erratum word" 0 "$bad"
  fi
done
exit $fail
