# The preprocessor and parser options the driver gives a C file (the chip
# macro and the chip's sizes left to the caller), for the script tests.
#   compile_c <source> <output .parsel> "<more premac options>"
# runs both staged passes; their messages go to $dir/messages. The status is
# that of the failing pass, else 0.
premac_options=(-D__QUIL18__ -D_MPC_ -D_PIC18 -D__OPTIMIZE_SIZE__ -S1,2,2,3,4,3,3 "-I$QUIL18_STAGE/include")
parsel_options=(-Gstrings,const -M -B -Y -r -J -QL,low_priority -QX,bank1 -QY,bank2 -QZ,bank3 -QB,bdata
  -QCu,const -QFu,far -QN,near -QI,interrupt -QS,persistent)
compile_c() {
  local pre="$2.pre"
  # shellcheck disable=SC2086
  "$QUIL18_STAGE/bin/premac" "${premac_options[@]}" $3 "$1" "$pre" >"$dir/messages" 2>&1 || return 1
  "$QUIL18_STAGE/bin/parsel" "${parsel_options[@]}" "$pre" "$2" >>"$dir/messages" 2>&1
}
