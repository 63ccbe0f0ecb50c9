# empty_program <chip> <bank count> <is_j>: an assembly module that declares
# every psect the driver's placement options name (as the run-time start-up
# module does) and jumps to an empty _main, on standard output.
empty_program() {
  local banks=$2 is_j=$3 i
  printf '\tGLOBAL\t_main\n'
  [ "$is_j" = 1 ] && printf '\tpsect\tjflash_buffer,class=CODE,reloc=0x400,space=0\n'
  for p in config,class=CONFIG,delta=1 idloc,class=IDLOC,delta=1 eeprom_data,class=EEDATA,delta=1 \
           const,class=CODE,delta=1,reloc=2 smallconst,class=SMALLCONST,delta=1,reloc=2 \
           mediumconst,class=MEDIUMCONST,delta=1,reloc=2 rbss,class=COMRAM,space=1 bss,class=RAM,space=1 \
           rdata,class=COMRAM,space=1 irdata,class=CODE,space=0,reloc=2 data,class=RAM,space=1 \
           idata,class=CODE,space=0,reloc=2 nvram,class=NVRAM,space=1 nvrram,class=COMRAM,space=1 \
           nvbit,class=COMRAM,bit,space=1 temp,ovrld,class=COMRAM,space=1 struct,ovrld,class=COMRAM,space=1 \
           rbit,class=COMRAM,bit,space=1 bigbss,class=BIGRAM,space=1 bigdata,class=BIGRAM,space=1 \
           ibigdata,class=CODE,space=0,reloc=2 farbss,class=FARRAM,space=0,reloc=2,delta=1 \
           fardata,class=FARRAM,space=0,reloc=2,delta=1 ifardata,class=CODE,space=0,reloc=2,delta=1 \
           reset_vec,class=CODE,delta=1,reloc=2 powerup,class=CODE,delta=1,reloc=2 \
           intcode,class=CODE,delta=1,reloc=2 intcodelo,class=CODE,delta=1,reloc=2 \
           intret,class=CODE,delta=1,reloc=2 intentry,class=CODE,delta=1,reloc=2 \
           intsave_regs,class=BIGRAM,space=1 init,class=CODE,delta=1,reloc=2 text,class=CODE,delta=1,reloc=2 \
           end_init,class=CODE,delta=1,reloc=2 ramtop,class=RAM,space=1 clrtext,class=CODE,delta=1,reloc=2 rparam,class=COMRAM,space=1; do
    printf '\tpsect\t%s\n' "$p"
  done
  for ((i = 0; i < banks; i++)); do printf '\tpsect\tparam%d,class=BANK%d,space=1\n' $i $i; done
  printf '\tPSECT\treset_vec\nreset_pos:\n\tgoto\tstart\n\tPSECT\tinit\nstart:\n\tgoto\t_main\n'
  printf '\tPSECT\ttext\n_main:\n\tgoto\t_main\n\tEND\treset_pos\n'
}
