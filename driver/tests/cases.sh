#!/usr/bin/env bash
# The driver's options, file kinds and memory set-up as a table of command
# lines: each row gives the exit status, a message that must appear (empty:
# no message at all) and texts its standard output must hold. --dump shows
# what the options left: the settings, the chip, the classes, the placement
# options and the pass option strings.
source "$QUIL18_SOURCE/tests/testlib.sh"
Q=$QUIL18_STAGE/bin/quil18
export QUIL18_REGISTRY=$dir/registry
unset QUIL18_OPTIONS
T=$'\t'
cd "$dir"

# row <name> <status> <message> <output texts separated by ";;"> <arguments...>
row() {
  local name=$1 status=$2 msg=$3 out=$4 text
  shift 4
  expect_status "$name" "$status" "$msg" "$Q" "$@"
  [ -z "$out" ] && return
  while [ -n "$out" ]; do
    text=${out%%;;*}
    check_contains "$name: output" "$dir/out.txt" "$text"
    [ "$text" = "$out" ] && break
    out=${out#*;;}
  done
}
# lacks <name> <text> <arguments...>: the output does not hold the text.
lacks() {
  local name=$1 text=$2
  shift 2
  "$Q" "$@" </dev/null >"$dir/out.txt" 2>&1
  if grep -qF -- "$text" "$dir/out.txt"; then echo "FAIL $name: output holds $text"; fail=1; fi
}

D="--chip=18F452 --dump x.c"

# ---- chips and files
row chipinfo 0 "" ";name:romsize:ramsize;;18F452:8000:600;;18F8722:20000:F60" --chipinfo
row chip_ambiguous 1 '(922) chip "452" not present in chipinfo file' "" --chip=452 x.c
row chip_caseblind 0 "" "chip${T}name 18F452" --chip=18f452 --dump x.c
row chip_suffix 0 "" "chip${T}name 18F8722" --chip=8722 --dump x.c
row chip_missing_arg 1 '(924) missing argument to "--chip" option' "" --chip x.c
row chip_none 1 '(902) no chip name specified; use "QUIL18 --CHIPINFO" to see available chip names' "" x.c
row unknown_kind 1 '(894) unknown source file type "x.txt"' "" --chip=18F452 x.txt
row descriptor_file 0 "" "source${T}d.USB;;intermediate${T}$dir/d.parsel;;output${T}d.hex" --chip=18F452 --dump d.USB
row no_input 1 "(939) no file arguments" "" --chip=18F452
row file_kinds 0 "" "source${T}x.C;;source${T}y.ASM;;object${T}$dir/y.obj;;intermediate${T}$dir/x.parsel;;pcode${T}l.lpp;;object${T}o.obj;;hex${T}h.hex;;output${T}x.hex" \
  --chip=18F452 --dump x.C y.ASM l.lpp o.obj h.hex
row duplicate_base 1 'source file with duplicate base name encountered: "b/x.c" and "a/x.c"' "" --chip=18F452 a/x.c b/x.c
row obsolete_chip 0 "some of the command line options you are using are now obsolete" "chip${T}name 18F452" -18F452 --dump x.c
row output_bin 0 "" "output${T}prog.hex" $D -Oprog.bin
row output_dot 0 "" "output${T}prog." $D -Oprog.
row output_compile 0 "" "output${T}x.obj" $D -C
row mplab_rewrite 0 "Advisory[1207]" "output${T}out.hex;;option${T}--ide${T}0x2" -MPLAB $D -Oout.cof
row mplab_echo 0 "Advisory[1208]" "Command line:;;--ide=mplab;;-Oout.hex;;-Oout.obj;;-Oout" -MPLAB $D -Oout.cof -Oout.obj -Oout --echo
row unknown_option 1 '(168) unknown option "--bogus"' "" $D --bogus

# ---- the engine through the driver
row warn_minus3 0 "" "option${T}--warn${T}0xFFFFFFFD" $D --warn=-3
row opt_all 0 "" "option${T}--opt${T}0xFFFDFFFF" $D --opt=all
row opt_speed 1 "(1259) can't optimize for both speed and space" "" $D --opt=+speed
row opt_replace 0 "" "option${T}--opt${T}0x20000;;coriant${T}-MSPEEDOPT;;premac${T}-D__OPTIMIZE_SPEED__" $D --opt=speed
row opt_twice 0 "" "option${T}--opt${T}0x20001" $D --opt=speed --opt=asm
row ident_length 0 "" "option${T}-N${T}0x1F" $D -N20
row defines_in_order 0 "" "ppoption${T}-Da;;ppoption${T}-Ib;;ppoption${T}-Uc;;ppoption${T}-Dd" $D -Da -Ib -Uc -Dd
row ram_before_chip 0 "" "class${T}data${T}BIGRAM${T}BIGRAM=00h-05FFh" --ram=default,+100-1FF --chip=18F452 --dump x.c
row help_first_word 0 "" "--chip: Select processor" --chip=help x.c
row help_opt 0 "" " *  9 ;; *  asm ;; *  space " --help=opt
row help_output 0 "" " *  intel;inhx32 ;; *  mcof;mcoff;mpcoff " --help=output
row version 0 "" "V9.63PL2" --ver
row msgdisable_empty 1 '(906) bad "--msgdisable" memory option specification' "" $D --msgdisable
row strict 0 '(913) "--strict" option may cause compiler errors' "" $D --strict
row getoption_link 1 '(905) illegal application specified in "--getoption" option' "" $D --getoption=link,f
row getoption_bind 0 "" "" $D --getoption=bind,f
row getoption_format 1 '(904) illegal format specified in "--getoption" option' "" $D --getoption=bind
row get_and_set 1 "(895) can't request and specify options in the one command" "" $D --getoption=bind,f --setoption=parsel,g
row setup_missing 8 '(1180) Directory "/no/such/folder" does not exist.' "" --setup=/no/such/folder
check_contains "setup_missing: 883" "$dir/err.txt" "(883) Setup failed."
mkdir -p inst/dat
cp "$QUIL18_STAGE/dat/en_msgs.txt" inst/dat/
QUIL18_REGISTRY=$dir/reg2 row setup_record 0 "setup succeeded" "" --setup=inst
QUIL18_REGISTRY=$dir/reg2 row setup_show 0 "" "$dir/inst" --setup
row errors_file 1 "" "" -E+msgs.txt --chip=18F452
check_contains "errors_file: file" "$dir/msgs.txt" "no file arguments"
row ide_talora 1 "Error #939: ; : no file arguments" "" --ide=talora --chip=18F452
row ide_mplab 1 "Error[939]   : no file arguments" "" --ide=mplab --chip=18F452
row errformat 1 "E939 no file arguments" "" "--errformat=E%n %s" --chip=18F452
row outdir_missing 1 '(1180) directory "nowhere" does not exist' "" $D --outdir=nowhere
mkdir -p out1 out2
row outdir_conflict 1 "(1255) conflicting paths for output directory" "" $D --outdir=out1 -Oout2/prog.c
row objdir 0 "" "intermediate${T}$dir/out1/x.parsel" $D --objdir=out1

# ---- where the words come from
QUIL18_OPTIONS="--chip=18F452 --dump" row environment 0 "" "chip${T}name 18F452" x.c
printf -- '--chip=18F452\n--dump\n' >.QUIL18_OPTIONS
row option_file 0 "" "chip${T}name 18F452;;source${T}x.c" x.c
rm .QUIL18_OPTIONS
printf -- '--chip=18F4520 --dump\nx.c\n' >args.txt
row command_file 0 "" "chip${T}name 18F4520;;source${T}x.c" -Dignored @args.txt
row command_file_missing 1 "(141) can't open command file \"nothing.txt\"" "" @nothing.txt
row no_arguments 1 "(902)" "Enter QUIL18 --HELP for help"
long=$(printf 'L%.0s' {1..600})
row long_define 0 "" "ppoption${T}-D$long" $D "-D$long"

# ---- memory set-up and placement
row ramtop 0 "" "link${T}-pramtop=0600h" $D
row reset_vec 0 "" "link${T}-preset_vec=00h,intcode,intcodelo,powerup,init,end_init" $D
row codeoffset 0 "" "link${T}-preset_vec=0200h,intcode,intcodelo,powerup,init,end_init;;class${T}code${T}CODE${T}CODE=0200h-07FFFh" $D --codeoffset=200
row codeoffset_old 0 "now obsolete" "link${T}-preset_vec=0200h" $D -A200
row rom_reserve 0 "" "class${T}code${T}CODE${T}CODE=00h-07EFh,0800h-07FFFh" $D --rom=default,-7F0-7FF
row rom_replace 0 "" "class${T}code${T}CODE${T}CODE=00h-07FFh,01000h-01FFFh;;class${T}code${T}CONST${T}CONST=00h-07FFh,01000h-01FFFh" $D --rom=0-7FF,1000-1FFF
row rom_smallconst 0 "" "class${T}code${T}SMALLCONST${T}SMALLCONST=0600h-06FFhx122,010100h-0101FFhx2" $D --rom=+10010-102FF
row rom_4000 0 "" "class${T}code${T}CODE${T}CODE=00h-03FFFhx2;;libprefix${T}pic86l-;;premac${T}-DERRATA_4000_BOUNDARY" $D --errata=+4000
lacks rom_4000_no_n "asteron${T}-n" $D --errata=+4000
row rom_tag 1 '(907) unknown memory space tag "bogus" in "--rom" option specification' "" $D --rom=bogus
row rom_own_tag 1 '(906) bad "--rom" memory option specification' "" $D --rom=code
row rom_default_text 1 '(906) bad "--rom" memory option specification' "" $D --rom=defaultx
row rom_bad_range 1 '(906) bad "--rom" memory option specification' "" $D --rom=0-7FFQ
row ram_none 1 "(896) no memory ranges specified for data space" "" $D --ram=none
row rom_none 1 "(897) no memory ranges specified for program space" "" $D --rom=none
row ram_none_compile 0 "" "" $D --ram=none -C
row ram_reserve_bank 0 "" "class${T}data${T}BANK2${T}BANK2=0280h-02FFh" $D --ram=default,-200-27F
lacks ram_reserve_whole_bank "BANK3" $D --ram=default,-300-3FF
lacks ram_reserve_whole_param "pparam3" $D --ram=default,-300-3FF
row ram_far_no_extmem 0 '(1211) Memory type "FARRAM" is not valid for this device' "" $D --ram=default,+10000-1FFFF
row ram_far 0 "" "link${T}-AFARRAM=0100000h-010FFFFh;;coriant${T}-PFARRAM=0100000h-010FFFFh" --chip=18F8722 --dump x.c --ram=default,+100000-10FFFF
row serial 0 "" "link${T}-pserial=07000h;;class${T}code${T}CODE${T}CODE=00h-06FFFh,07002h-07FFFh" $D --serial=1234@7000
row checksum 0 "" "link${T}-pchecksum=08000h;;class${T}code${T}CODE${T}CODE=00h-07FFFh,08004h-0FFFFh" --chip=18F4620 --dump x.c --checksum=0-7FFF@8000,width=-4
row checksum_start 1 "(1241) bad start address in --checksum" "" $D --checksum=xyz
row checksum_end 1 "(1242) bad end address in --checksum" "" $D --checksum=0-zz@1
row checksum_dest 1 "(1243) bad destination address in --checksum" "" $D --checksum=0-10@q
row checksum_word 1 "(1236) invalid argument to --checksum: foo=1" "" $D --checksum=0-10@20,foo=1
row user_vector 0 "" "linkoption${T}-preset_vec=100h" $D -L-preset_vec=100h
lacks user_vector_dropped "link${T}-preset_vec=00h" $D -L-preset_vec=100h
lacks user_class_dropped "link${T}-ACODE=" $D -L-ACODE=0-FFF
row user_psect_cut 0 "" "link${T}-prdata=COMRAM,nvrram=COMRAM" $D -L-pnvbit=100h
lacks user_psect_cut_rest "rbss=COMRAM" $D -L-pnvbit=100h

# ---- pass option strings
row fill_0x 0 "" "purlow-bin${T}-F0FFh" $D --fill=0xFF@0-7FFF
row fill_long 0 "" "purlow-bin${T}-F0123456789ABCh" $D --fill=123456789ABC
row double32 0 "" "premac${T}-S1,2,2,3,4,3,4;;parsel${T}-Z1,2,2,3,4,2,3,4;;coriant${T}-MIEEE_DBL;;objlib${T}$QUIL18_STAGE/lib/pic80ldc.lib;;libprefix${T}pic82ld" $D --double=32
row realice 0 "" "parsel${T}-RI;;coriant${T}-PREALICE=257;;pcodelib2${T}$QUIL18_STAGE/lib/pic-rip.lpp;;objlib${T}$QUIL18_STAGE/lib/pic-rio.lib;;ppoption${T}-D__IT=0x101;;class${T}data${T}BIGRAM${T}BIGRAM=00h-05F3h" $D --debugger=realice
row icd2 0 "" "premac${T}-DMPLAB_ICD=2;;premac${T}-D_ICDROM_START=32192;;premac${T}-D_ICDROM_END=32767;;ppoption${T}-D__MPLAB_ICD2__=1;;class${T}code${T}CODE${T}CODE=00h-07DBFh" $D --debugger=icd2
row plib 0 "" "premac${T}-D_PLIB;;pcodelib2${T}$QUIL18_STAGE/lib/plib-18F452.lpp" $D --runtime=+plib
row errata_libs 0 "" "pcodelib${T}$QUIL18_STAGE/lib/pic18F242-1e.lpp;;pcodelib${T}$QUIL18_STAGE/lib/pic18F242-2f.lpp;;coriant${T}-PPIC18F452,1,32767,136,31,0" $D --errata=eedat,minus40
row bsr15 0 "" 'ferrin'"${T}"'-find=0F01@0-0x7FFF/2wt"Movlb_15"' $D --errata=bsr15
row download 0 "" "ferrin${T}-FILL=FF@0-7FFF,data" $D --runtime=+download
row user_library 0 "" "objlib${T}$QUIL18_STAGE/lib/pic82l-mine.lib;;objlib${T}$QUIL18_STAGE/lib/pic80l-c.lib" $D -Lmine

exit $fail
