# Turns the linker's test modules into one absolute gpasm source: each
# "PSECT name" switch becomes an "org" at the address the symbol file gives
# the label after it; labels of RAM psects become equates; the linker's own
# symbols (__L..., __H...) become equates too.
# Usage: awk -f to_gpasm.awk l.sym module.as ...
FNR == NR {
  if ($1 ~ /^%/) { in_sym = ($1 == "%locals") ? 2 : 0; next }
  if (NF >= 2 && $2 ~ /^[0-9A-F]+$/ && !($1 in addr)) {
    addr[$1] = $2
    if ($1 ~ /^__/) printf "%s\tequ\t0x%s\n", $1, $2
  }
  next
}
FNR == 1 { printf "; %s\n", FILENAME }
/^[ \t]*psect[ \t]/ {
  split($2, f, ",")
  for (i = 2; i in f; i++) if (f[i] ~ /^class=/) klass[f[1]] = substr(f[i], 7)
  next
}
/^[ \t]*PSECT[ \t]/ { cur = $2; org_next = 1; next }
/^[ \t]*(GLOBAL|END)[ \t]/ { next }
/^[A-Za-z_][A-Za-z0-9_]*:/ {
  name = substr($1, 1, length($1) - 1)
  ram = klass[cur] ~ /RAM|BANK/
  if (!(name in addr)) { print "label without address: " name > "/dev/stderr"; exit 1 }
  if (ram) { printf "%s\tequ\t0x%s\n", name, addr[name]; org_next = 0; next }
  if (org_next) printf "\torg\t0x%s\n", addr[name]
  org_next = 0
  print
  next
}
/^[ \t]*ds[ \t]/ { next }
/^[ \t]*;/ { next }
{ print }
END { print "\tend" }
