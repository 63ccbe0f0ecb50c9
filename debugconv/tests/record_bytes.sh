# Sourced by the converter's tests that build record files byte by byte
# from the formats' tables (OMF-51, DBG, UBROF):
#   rec TYPE BYTE...   one OMF-style record in hex pairs: the type, its
#                      16-bit length (little-endian) and the checksum
#                      that makes the record's bytes sum to 0
#   name TEXT          a name as its count byte and characters, in hex pairs
#   unhex              the hex pairs of standard input (blanks and line
#                      ends between them ignored) as bytes
rec() {
  local type=$1; shift
  printf '%s\n' "$type" "$@" | awk -v n=$# '
    { b[NR] = $1 }
    END {
      len = n + 1; s = 0
      out[1] = b[1]; out[2] = sprintf("%02X", len % 256); out[3] = sprintf("%02X", int(len / 256))
      for (i = 2; i <= NR; i++) out[i + 2] = b[i]
      for (i = 1; i <= NR + 2; i++) s += hex(out[i])
      out[NR + 3] = sprintf("%02X", (256 - s % 256) % 256)
      for (i = 1; i <= NR + 3; i++) printf "%s", out[i]
    }
    function hex(h,   v, i) { v = 0; for (i = 1; i <= length(h); i++) v = v * 16 + index("0123456789ABCDEF", toupper(substr(h, i, 1))) - 1; return v }'
}
name() { local s=$1; printf '%02X ' ${#s}; printf '%s' "$s" | od -An -tx1 | tr 'a-f' 'A-F'; }
unhex() { tr -d ' \n' | sed 's/../\\x&/g' | xargs -0 printf '%b'; }
