# A random straight-line kernel over 8- and 16-bit integers, free of
# undefined behaviour on a target whose int has 16 bits and on the host:
#   awk -v seed=N [-v statements=40] [-v wide=1] [-v pairs=1] -f gen_kernel.awk
# With wide=1 the variables also take the 24- and 32-bit types (u24, i24,
# u32, i32), whose arithmetic is done in u32 and wrapped by the casts.
# With float=1 they also take 32-bit integers and the 3-byte float (`real`
# of G/freal.h, whose macros round each operation on the host; binary32
# doubles when the kernel is built with 32-bit doubles): sums,
# differences, products, quotients, negations, conversions from integers,
# choices by comparisons; integers take floats converted inside their
# range (guarded by comparisons) and comparisons of floats. Float
# constants are exact in the format, so both sides start equal.
# With pairs=1 each statement combines two operations, the second (and half
# the time the first) a product, quotient or remainder, so a statement
# often needs two run-time routine results at once.
# Arithmetic is done in unsigned int (whose low 16 bits agree on both) and
# cast to the destination; comparisons cast both sides to one type of one
# signedness (int promotion then keeps their values everywhere); right
# shifts act on the typed value; divisors are positive and odd. Globals
# start with initial values, locals are assigned first; at the end every
# variable goes into results[] (CHECK8/CHECK16) and done() is called.
# With ptr=1 (and wide=1) the kernel also reads and writes arrays through
# pointers of every class: RAM pointers, 1-byte access pointers to near
# arrays, const pointers into ROM tables (2 bytes when a large table pushes
# the constants out of smallconst, on odd seeds) and pointers that may
# point to either: reads, and stores into RAM through them (stores into ROM
# too on the target alone, where they change nothing). The kernel is straight-line, so the generator knows
# where each pointer points and keeps every access within its array; at
# the end the RAM arrays go into results[] too.
function rnd(n) { return int(rand() * n) }
function pick(list, n) { return list[1 + rnd(n)] }
function width(t) { return (t == "u8" || t == "i8") ? 8 : (t == "u24" || t == "i24" || t == "real") ? 24 : (t == "u32" || t == "i32") ? 32 : 16 }
function cast(t) { return toupper(substr(t, 1, 1)) substr(t, 2) }
function constant(t,   w, v, c) {
  if (t == "real") {   # a 16-bit mantissa scaled by 2^-8 .. 2^12, or now and then by 2^-110 .. 2^100:
    # exact in the 3-byte format (17 digits name the double, which the format holds exactly)
    v = (rnd(65536) - 32768) * 2 ^ (rnd(6) == 0 ? rnd(211) - 110 : rnd(21) - 8)
    c = sprintf("%.17g", v)
    if (c !~ /[.e]/) c = c ".0"
    return v < 0 ? "(" c ")" : c
  }
  w = width(t)
  if (w > 16) {   # a 24/32-bit constant from two random halves, written in hexadecimal
    v = sprintf("0x%04X%04X", rnd(w == 24 ? 256 : 65536), rnd(65536))
    return (t == "i24" || t == "i32") ? cast(t) "(" v "u)" : v "u"
  }
  v = rnd(w == 8 ? 256 : 65536)
  if (t == "i8" && v > 127) v -= 256
  if (t == "i16" && v > 32767) v -= 65536
  return v < 0 ? "(" v ")" : v
}
# A variable of t's kind (float or integer), or a constant of type t.
function operand(t,   i, v) {
  if (rnd(4) > 0)
    for (i = 0; i < 8; i++) {
      v = var[1 + rnd(nvars)]
      if ((type_of[v] == "real") == (t == "real")) return v
    }
  return constant(t)
}
function int_operand(   v, t) {
  t = pick(itypes, nitypes)
  v = operand(t)
  return type_of[v] ? v : cast(t) "(" v ")"
}
# The open interval of floats whose truncation an integer type holds.
function low_of(t) { return t == "u8" || t == "u16" || t == "u32" ? "(-1.0)" : t == "i8" ? "(-129.0)" : t == "i16" ? "(-32769.0)" : "(-2.0e9)" }
function high_of(t) { return t == "u8" ? "256.0" : t == "i8" ? "128.0" : t == "u16" ? "65536.0" : t == "i16" ? "32768.0" : t == "u32" ? "4.0e9" : "2.0e9" }
function compare_op() { return pick(cmps, 6) }
function float_expression(   op, x, y) {
  op = rnd(9); x = operand("real"); y = operand("real")
  if (op <= 3) return substr("RADDRSUBRMULRDIV", op * 4 + 1, 4) "(" x ", " y ")"
  if (op == 4) return "RNEG(" x ")"
  if (op <= 6) return "RFROM(" int_operand() ")"
  return "(" x " " compare_op() " " y " ? " x " : RADD(" x ", " y "))"
}
function float_to_int(t,   x) {
  x = operand("real")
  if (rnd(3) == 0) return cast(t) "(" x " " compare_op() " " operand("real") ")"
  return "(" x " > " low_of(t) " && " x " < " high_of(t) " ? " cast(t) "(" x ") : " cast(t) "(" constant(t) "))"
}
function unsigned_of(x) { return (wide_now ? "U32(" : "(unsigned)(") x ")" }
function expression(t,   op, x, y, k, c) {
  if (t == "real") return float_expression()
  if (float_mode && rnd(4) == 0) return float_to_int(t)
  op = rnd(12); x = operand(t); y = operand(t); wide_now = width(t) > 16
  if (op <= 5) { c = substr("+-*&|^", op + 1, 1); return cast(t) "(" unsigned_of(x) " " c " " unsigned_of(y) ")" }
  if (op == 6) { k = rnd(width(t)); return cast(t) "(" unsigned_of(x) " << " k ")" }
  if (op == 7) { k = rnd(width(t)); return cast(t) "(" cast(type_of[x] ? type_of[x] : t) "(" x ") >> " k ")" }
  if (op == 8) { c = substr("<>=!", 1 + rnd(4), 1); c = (c == "=") ? "==" : (c == "!") ? "!=" : c
                 return cast(t) "(" cast(t) "(" x ") " c " " cast(t) "(" y ") )" }
  if (op == 9) return cast(t) "(~" unsigned_of(x) ")"
  if (op == 10) return cast(t) "(0u - " unsigned_of(x) ")"
  c = rnd(2) ? "/" : "%"
  return cast(t) "(" cast(t) "(" x ") " c " " cast(t) "((" unsigned_of(y) " & 0x3Fu) | 1u))"
}
# Arrays: name -> element type, length, kind ("ram", "near", "rom").
function array(name, t, n, kind,   i, init) {
  narrays++; arr[narrays] = name; arr_type[name] = t; arr_len[name] = n; arr_kind[name] = kind
  if (kind == "near") { print "NEAR " t " " name "[" n "];"; return }
  init = ""
  for (i = 0; i < n; i++) init = init (i ? ", " : "") constant(t)
  print (kind == "rom" ? "const " : "") t " " name "[" n "] = { " init " };"
}
# Pointers: name -> element type, class ("ram", "near", "rom", "mix"); pointed[name] and at[name]
# hold the array and offset it points to now.
function pointer(name, t, klass) { nptrs++; ptrs[nptrs] = name; ptr_type[name] = t; ptr_class[name] = klass }
function fits(p, a) {
  if (arr_type[a] != ptr_type[p]) return 0
  if (ptr_class[p] == "mix") return arr_kind[a] == "ram" || arr_kind[a] == "rom"
  return arr_kind[a] == ptr_class[p]
}
function target_of(p,   i, c, n) {
  n = 0
  for (i = 1; i <= narrays; i++) if (fits(p, arr[i])) c[++n] = arr[i]
  return c[1 + rnd(n)]
}
# A mixed pointer is a plain one (stores go through it): a ROM array is cast to it.
function point(p, a, k,   b) {
  pointed[p] = a; at[p] = k
  b = ptr_class[p] == "mix" && arr_kind[a] == "rom" ? "(" ptr_type[p] " *)" a : a
  return "  " p " = " (k ? b " + " k : b) ";"
}
# The largest mask 2^j - 1 with at[p] + mask within the array.
function index_mask(p,   room, m) {
  room = arr_len[pointed[p]] - 1 - at[p]; m = 0
  while (m * 2 + 1 <= room) m = m * 2 + 1
  return m
}
function is_signed(t) { return substr(t, 1, 1) == "i" }
# One statement through a pointer.
function pointer_statement(   p, a, k, m, x, room, kind, c, t) {
  p = ptrs[1 + rnd(nptrs)]; a = pointed[p]; room = arr_len[a] - 1 - at[p]; t = ptr_type[p]
  kind = rnd(10); x = var[1 + rnd(nvars)]; wide_now = width(t) > 16 || width(type_of[x]) > 16
  # A difference and an order within the array it points into.
  if (kind == 8) return "  " x " = " cast(type_of[x]) "(" p " - " a ");"
  if (kind == 9) {
    k = rnd(arr_len[a]); c = substr("<>=!", 1 + rnd(4), 1); c = (c == "=") ? "==" : (c == "!") ? "!=" : c
    return "  " x " = " cast(type_of[x]) "(" p " " c " " a " + " k ");"
  }
  if (kind == 0) { a = target_of(p); return point(p, a, rnd(arr_len[a])) }
  if (kind == 1 && room > 0) { k = 1 + rnd(room); at[p] += k; return "  " p (k == 1 ? "++;" : " += " k ";") }
  if (kind == 2 && at[p] > 0) { at[p]--; return "  " p "--;" }
  if (kind == 3) { k = rnd(room + 1); return "  " x " = " cast(type_of[x]) "(" (k ? p "[" k "]" : "*" p) ");" }
  if (kind == 4) {
    m = index_mask(p)
    return "  " x " = " cast(type_of[x]) "(" p "[U8(" x ") & " m "]);"
  }
  if (kind == 5 && room > 0) { at[p]++; return "  " x " = " cast(type_of[x]) "(*" p "++);" }
  # A store through a mixed pointer into ROM changes nothing; the host cannot write there.
  if (ptr_class[p] == "mix" && arr_kind[a] == "rom" && kind >= 6) {
    k = rnd(room + 1)
    return "#ifdef E2E_TARGET\n  " p "[" k "] " (kind == 6 ? "=" : "^=") " " cast(t) "(" unsigned_of(x) ");\n#endif"
  }
  if (ptr_class[p] == "rom" || (ptr_class[p] == "mix" && arr_kind[a] == "rom")) {
    k = rnd(room + 1); return "  " x " = " cast(type_of[x]) "(" unsigned_of(p "[" k "]") " + " unsigned_of(x) ");"
  }
  # Stores and compound assignments through RAM, access and mixed pointers.
  k = rnd(room + 1)
  if (kind == 6) return "  " p "[" k "] = " cast(t) "(" unsigned_of(operand(type_of[x])) ");"
  # Sums of signed elements could overflow, those of 24-bit ones leave 24 bits on the host.
  c = is_signed(t) || width(t) == 24 ? substr("&|^", 1 + rnd(3), 1) : substr("+-&|^", 1 + rnd(5), 1)
  return "  " p "[" k "] " c "= " cast(t) "(" unsigned_of(x) ");"
}
# A product, quotient or remainder of type t (the divisor odd and positive): often a routine's result.
function routine(t,   x, y, c) {
  x = operand(t); y = operand(t); wide_now = width(t) > 16
  c = rnd(3)
  if (c == 0) return cast(t) "(" unsigned_of(x) " * " unsigned_of(y) ")"
  c = c == 1 ? "/" : "%"
  return cast(t) "(" cast(t) "(" x ") " c " " cast(t) "((" unsigned_of(y) " & 0x3Fu) | 1u))"
}
function pair(t,   a, b) {
  a = rnd(2) ? routine(t) : expression(t); b = routine(t); wide_now = width(t) > 16
  return cast(t) "(" unsigned_of(a) " " substr("+-^", 1 + rnd(3), 1) " " unsigned_of(b) ")"
}
BEGIN {
  srand(seed + 0); if (!statements) statements = 40
  float_mode = float + 0
  ntypes = split(float_mode ? "u8 i8 u16 i16 u32 i32 real real real real" : wide ? "u8 i8 u16 i16 u24 i24 u32 i32" : "u8 i8 u16 i16", types, " ")
  nitypes = split(float_mode ? "u8 i8 u16 i16 u32 i32" : "u8", itypes, " ")
  split("< <= > >= == !=", cmps, " ")
  nvars = 0; nglobals = 6; nlocals = 6
  print "/* Generated by gen_kernel.awk, seed " seed ". */"
  print float_mode ? "#include \"G/freal.h\"\n" : "#include \"e2e.h\"\n"
  for (i = 1; i <= nglobals; i++) {
    t = pick(types, ntypes); name = "g" i; var[++nvars] = name; type_of[name] = t
    print t " " name " = " constant(t) ";"
  }
  if (ptr) {
    print "\n#ifdef E2E_TARGET\n#define NEAR near\n#else\n#define NEAR\n#endif"
    array("na", "u8", 6, "near"); array("ra", "u8", 8, "ram"); array("rs", "i8", 6, "ram")
    array("rw", "u16", 6, "ram"); array("ri", "i16", 4, "ram"); array("rt", "u24", 4, "ram")
    array("rl", "u32", 4, "ram"); array("rm", "i32", 3, "ram")
    array("ca", "u8", 8, "rom"); array("cs", "i8", 6, "rom"); array("cw", "u16", 6, "rom")
    array("ci", "i16", 4, "rom"); array("ct", "u24", 4, "rom"); array("cl", "u32", 4, "rom")
    array("cm", "i32", 3, "rom")
    if (seed % 2) array("cbig", "u8", 300, "rom")
    pointer("pa", "u8", "near"); pointer("p8", "u8", "ram"); pointer("ps", "i8", "ram")
    pointer("pw", "u16", "ram"); pointer("pi", "i16", "ram"); pointer("pt", "u24", "ram")
    pointer("pl", "u32", "ram"); pointer("pm", "i32", "ram")
    pointer("qa", "u8", "rom"); pointer("qs", "i8", "rom"); pointer("qw", "u16", "rom")
    pointer("qi", "i16", "rom"); pointer("qt", "u24", "rom"); pointer("ql", "u32", "rom")
    pointer("qm", "i32", "rom")
    pointer("xa", "u8", "mix"); pointer("xw", "u16", "mix"); pointer("xl", "u32", "mix")
  }
  print "\nvoid main(void) {"
  for (i = 1; i <= nlocals; i++) {
    t = pick(types, ntypes); name = "v" i; type_of[name] = t
    print "  " t " " name " = " constant(t) ";"
    var[++nvars] = name
  }
  if (ptr) {
    for (i = 1; i <= nptrs; i++) print "  " (ptr_class[ptrs[i]] == "rom" ? "const " : "") ptr_type[ptrs[i]] " *" ptrs[i] ";"
    for (i = 0; i < 6; i++) print "  na[" i "] = " constant("u8") ";"
    # A mixed pointer points into both memories at some time; every pointer points somewhere first.
    for (i = 1; i <= nptrs; i++) {
      p = ptrs[i]
      if (ptr_class[p] == "mix") {
        print point(p, "c" substr(p, 2, 1), 0)
        x = var[1 + rnd(nvars)]; wide_now = 1
        print "  " x " = " cast(type_of[x]) "(" unsigned_of(x) " ^ " unsigned_of("*" p) ");"
        a = (rnd(2) ? "r" : "c") substr(p, 2, 1)
      } else a = target_of(p)
      print point(p, a, rnd(arr_len[a]))
    }
  }
  for (i = 1; i <= statements; i++) {
    if (ptr && rnd(2)) { print pointer_statement(); continue }
    x = var[1 + rnd(nvars)]
    print "  " x " = " (pairs ? pair(type_of[x]) : expression(type_of[x])) ";"
  }
  for (i = 1; i <= nvars; i++) print "  CHECK" (type_of[var[i]] == "real" ? "R" : width(type_of[var[i]])) "(" var[i] ");"
  if (ptr)
    for (i = 1; i <= narrays; i++)
      if (arr_kind[arr[i]] != "rom")
        for (k = 0; k < arr_len[arr[i]]; k++) print "  CHECK" width(arr_type[arr[i]]) "(" arr[i] "[" k "]);"
  print "  done();\n}"
}
