#!/usr/bin/env bash
# Speed of bindle against gplink, run by hand. Writes the same program for
# both tool chains: n modules of 40 global functions, each a call to the
# function of the same number in the module before, and one byte of RAM per
# module. The modules are assembled first (asteron and gpasm -c, not timed);
# then both links are timed, best of three, at n/2 and at n modules, so that
# the growth with the input shows too (500 modules is the most
# that the gpasm side, a PIC18F8722 with 128K of program memory, holds).
#   bench.sh <stage folder> [n]     (e.g. bench.sh build-bindle2/stage 500)
set -euo pipefail
stage=${1:?usage: bench.sh <stage folder> [modules]}
n=${2:-500}
bin=$(cd "$stage/bin" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# source <i> <dialect>: module i for asteron (a) or gpasm (g).
source_of() {
  awk -v i="$1" -v g="$2" 'BEGIN {
    if (g == "g") {
      print "\tlist p=18f8722"
      for (k = 0; k < 40; k++) {
        print "\tglobal f" i "_" k
        if (i) print "\textern f" (i - 1) "_" k
      }
      print "\tglobal v" i
      print "text" i "\tcode"
    } else {
      print "\tpsect text,class=CODE,reloc=2"
      print "\tpsect bss,class=RAM,space=1"
      for (k = 0; k < 40; k++) {
        print "\tGLOBAL f" i "_" k
        if (i) print "\tGLOBAL f" (i - 1) "_" k
      }
      print "\tGLOBAL v" i
      print "\tPSECT text"
    }
    for (k = 0; k < 40; k++) {
      if (i) print "f" i "_" k ":\tcall f" (i - 1) "_" k
      else print "f" i "_" k ":\tnop\n\tnop"
    }
    if (g == "g") print "bss" i "\tudata\nv" i "\tres 1"
    else print "\tPSECT bss\nv" i ":\tds 1"
    print "\tend"
  }'
}

build() {
  local m=$1
  mkdir -p a$m g$m
  for i in $(seq 0 $((m - 1))); do
    source_of $i a >a$m/m$i.as
    source_of $i g >g$m/m$i.asm
    "$bin/asteron" -oa$m/m$i.obj a$m/m$i.as
    gpasm -c -o g$m/m$i.o g$m/m$i.asm >/dev/null
  done
}

# best <command...>: the best of three wall times in milliseconds.
best() {
  local b=999999
  for run in 1 2 3; do
    local t0=$(date +%s%N)
    "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; return 1; }
    local t=$((($(date +%s%N) - t0) / 1000000))
    [ $t -lt $b ] && b=$t
  done
  echo $b
}

for m in $((n / 2)) $n; do
  build $m
  b=$(best "$bin/bindle" -ACODE=0-3FFFFh -ARAM=0-0EFFh -Pbss=RAM -Ml.map -H+l.sym -ol.obj $(seq -f "a$m/m%g.obj" 0 $((m - 1))))
  g=$(best gplink -m -o g.hex $(seq -f "g$m/m%g.o" 0 $((m - 1))))
  echo "$m modules: bindle $b ms, gplink $g ms"
done
