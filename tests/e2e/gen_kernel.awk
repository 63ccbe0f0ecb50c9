# A random straight-line kernel over 8- and 16-bit integers, free of
# undefined behaviour on a target whose int has 16 bits and on the host:
#   awk -v seed=N [-v statements=40] [-v wide=1] -f gen_kernel.awk
# With wide=1 the variables also take the 24- and 32-bit types (u24, i24,
# u32, i32), whose arithmetic is done in u32 and wrapped by the casts.
# With float=1 they also take 32-bit integers and the 3-byte float (`real`
# of G/freal.h, whose macros round each operation on the host; binary32
# doubles when the kernel is built with 32-bit doubles): sums,
# differences, products, quotients, negations, conversions from integers,
# choices by comparisons; integers take floats converted inside their
# range (guarded by comparisons) and comparisons of floats. Float
# constants are exact in the format, so both sides start equal.
# Arithmetic is done in unsigned int (whose low 16 bits agree on both) and
# cast to the destination; comparisons cast both sides to one type of one
# signedness (int promotion then keeps their values everywhere); right
# shifts act on the typed value; divisors are positive and odd. Globals
# start with initial values, locals are assigned first; at the end every
# variable goes into results[] (CHECK8/CHECK16) and done() is called.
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
  print "\nvoid main(void) {"
  for (i = 1; i <= nlocals; i++) {
    t = pick(types, ntypes); name = "v" i; type_of[name] = t
    print "  " t " " name " = " constant(t) ";"
    var[++nvars] = name
  }
  for (i = 1; i <= statements; i++) {
    x = var[1 + rnd(nvars)]
    print "  " x " = " expression(type_of[x]) ";"
  }
  for (i = 1; i <= nvars; i++) print "  CHECK" (type_of[var[i]] == "real" ? "R" : width(type_of[var[i]])) "(" var[i] ");"
  print "  done();\n}"
}
