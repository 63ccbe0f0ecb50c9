/* Byte swaps and rotates written as shifts, `x = (x << 8) | (x >> 8)` and
 * their kin, over every shape of operand, for one integer type: included by
 * byteswap.c (16 bits) and byteswap32.c (32 bits) with
 *   T      the type,           W     its width in bits (16 or 32),
 *   MIX    a function taking T that folds a result into the checksum,
 *   FORMS  a macro naming each form once: FORMS(DO, x) calls
 *          DO(x, id, op, a, b) for the form (x << a) op (x >> b) (REV for
 *          (x >> b) | (x << a)), id a unique name part,
 *   FEW    the same for the few forms also run at the other places.
 * Each shape runs every form assigned back to the operand, and the few also
 * assigned to another object, as a call's argument and as a function's
 * value. The operand takes each value of vals[] in turn; the checksum of a
 * shape is one result. */

#define F_OR(x, a, b) ((x << a) | (x >> b))
#define F_REV(x, a, b) ((x >> b) | (x << a))
#define F_ADD(x, a, b) ((x << a) + (x >> b))
#define F_XOR(x, a, b) ((x << a) ^ (x >> b))

struct S { u8 c; T m; };

static u32 acc;
static T o;
static u8 ix, vi;

static T g;                   /* a plain global */
static struct S s;            /* a member of a global record */
static struct S s2;
static struct S *ps = &s2;    /* a member through a global pointer */
static T arr[4];              /* elements by a constant and a variable index */
static T obj;
static T *pt = &obj;          /* an object through a pointer */
static volatile T v;          /* a volatile object */
static struct S sp;           /* reached through a pointer parameter */

static void MIX(T t) { acc = acc * 33u + (u32)t; }

/* The function of each form that returns it, read from an object by a name
 * the caller gives (ret_<shape>_<id>). */
#define RETFN(shape, x, id, op, a, b) static T ret_##shape##_##id(void) { return F_##op(x, a, b); }
#define BACK(x, id, op, a, b) x = val; x = F_##op(x, a, b); MIX(x);
#define ROW(x, id, op, a, b, shape, val) \
  x = val; o = F_##op(x, a, b); MIX(o); \
  x = val; MIX(F_##op(x, a, b)); \
  x = val; MIX(ret_##shape##_##id());

#define RETS_glob(x, id, op, a, b) RETFN(glob, g, id, op, a, b)
#define RETS_gmem(x, id, op, a, b) RETFN(gmem, s.m, id, op, a, b)
#define RETS_pmem(x, id, op, a, b) RETFN(pmem, ps->m, id, op, a, b)
#define RETS_aconst(x, id, op, a, b) RETFN(aconst, arr[2], id, op, a, b)
#define RETS_avar(x, id, op, a, b) RETFN(avar, arr[ix], id, op, a, b)
#define RETS_ptr(x, id, op, a, b) RETFN(ptr, *pt, id, op, a, b)
#define RETS_vol(x, id, op, a, b) RETFN(vol, v, id, op, a, b)
FEW(RETS_glob, g)
FEW(RETS_gmem, s.m)
FEW(RETS_pmem, ps->m)
FEW(RETS_aconst, arr[2])
FEW(RETS_avar, arr[ix])
FEW(RETS_ptr, *pt)
FEW(RETS_vol, v)

#define ROWS_glob(x, id, op, a, b) ROW(g, id, op, a, b, glob, val)
#define ROWS_gmem(x, id, op, a, b) ROW(s.m, id, op, a, b, gmem, val)
#define ROWS_pmem(x, id, op, a, b) ROW(ps->m, id, op, a, b, pmem, val)
#define ROWS_aconst(x, id, op, a, b) ROW(arr[2], id, op, a, b, aconst, val)
#define ROWS_avar(x, id, op, a, b) ROW(arr[ix], id, op, a, b, avar, val)
#define ROWS_ptr(x, id, op, a, b) ROW(*pt, id, op, a, b, ptr, val)
#define ROWS_vol(x, id, op, a, b) ROW(v, id, op, a, b, vol, val)

/* An auto, a parameter, a member of an auto record and of a record through
 * a parameter: the value of the form returned by a function of its own. */
#define LOCAL_ROW(x, id, op, a, b) \
  x = val; o = F_##op(x, a, b); MIX(o); \
  x = val; MIX(F_##op(x, a, b));
static T ret_param(T p) { return F_OR(p, 8, W - 8); }
static T ret_param1(T p) { return F_OR(p, 1, W - 1); }

static void locals(T val, T p, struct S *q)
{
  T au;
  struct S l;
  l.c = 1;
  FORMS(BACK, au) FEW(LOCAL_ROW, au)
  FORMS(BACK, p) FEW(LOCAL_ROW, p)
  FORMS(BACK, l.m) FEW(LOCAL_ROW, l.m)
  FORMS(BACK, q->m) FEW(LOCAL_ROW, q->m)
  MIX(ret_param(val));
  MIX(ret_param1(val));
}

/* Objects in program memory as the source: by a constant and a variable index. */
static const T rom[4] = { (T)VAL0, (T)VAL1, (T)VAL2, (T)VAL3 };
#define ROM_ROW(x, id, op, a, b) \
  o = F_##op(x, a, b); MIX(o); \
  MIX(F_##op(x, a, b));
static T ret_rom(void) { return F_OR(rom[ix], 8, W - 8); }
static T ret_rom1(void) { return F_OR(rom[1], 1, W - 1); }

static void rom_rows(void)
{
  FEW(ROM_ROW, rom[1])
  FEW(ROM_ROW, rom[ix])
  MIX(ret_rom());
  MIX(ret_rom1());
}

/* The rotate of one object stored into another: a member, an element, a
 * global and an auto in turn; two halves of one union (one object, read
 * whole before it is written); a record's member passed by value and
 * returned rotated (the result block holds the parameters too). */
union U { T w[2]; u8 b[2 * sizeof(T)]; };
static union U un;
static T ret_rec(struct S r) { return F_OR(r.m, 8, W - 8); }
static T ret_rec1(u8 k, struct S r) { return F_OR(r.m, 1, W - 1) + k; }

static void cross(T val)
{
  T au;
  struct S l;
  g = val;
  s.m = F_OR(g, 8, W - 8); MIX(s.m);
  arr[1] = F_REV(s.m, 1, W - 1); MIX(arr[1]);
  g = F_ADD(arr[1], 8, W - 8); MIX(g);
  au = F_XOR(g, 4, W - 4); MIX(au);
  l.m = F_OR(au, 8, W - 8); MIX(l.m);
  obj = F_OR(l.m, 8, W - 8); MIX(obj);
  un.w[0] = val; un.w[1] = (T)(val + 0x5A);
  un.w[0] = F_OR(un.w[1], 8, W - 8); MIX(un.w[0]); MIX(un.w[1]);
  un.w[1] = F_OR(un.w[0], 1, W - 1); MIX(un.w[0]); MIX(un.w[1]);
  l.c = 3;
  l.m = val;
  MIX(ret_rec(l));
  MIX(ret_rec1(7, l));
}

/* Parts of objects larger than a bank (a member past a record's first 256
 * bytes, elements of a 300-byte array), which placement may lay across
 * banks: as operands and as targets of another object's rotate. */
#define NBIG (300 / sizeof(T))
static struct BIG { u8 pad[260]; T m; } bigrec;
static T bigarr[NBIG];

static void big_rows(T val)
{
  bigrec.m = val;
  bigrec.m = F_OR(bigrec.m, 8, W - 8); MIX(bigrec.m);
  bigrec.m = F_OR(bigrec.m, 1, W - 1); MIX(bigrec.m);
  bigarr[NBIG - 1] = val;
  bigarr[NBIG - 1] = F_REV(bigarr[NBIG - 1], 8, W - 8); MIX(bigarr[NBIG - 1]);
  bigarr[NBIG - 2] = F_OR(bigarr[NBIG - 1], 8, W - 8); MIX(bigarr[NBIG - 2]);
  g = F_OR(bigrec.m, 8, W - 8); MIX(g);
  bigrec.m = F_XOR(g, 4, W - 4); MIX(bigrec.m);
  MIX(F_OR(bigarr[NBIG - 2], 8, W - 8));
}

#define SHAPE(name, x) \
  static void shape_##name(T val) { FORMS(BACK, x) FEW(ROWS_##name, x) }
SHAPE(glob, g)
SHAPE(gmem, s.m)
SHAPE(pmem, ps->m)
SHAPE(aconst, arr[2])
SHAPE(avar, arr[ix])
SHAPE(ptr, *pt)
SHAPE(vol, v)

static const T vals[4] = { (T)VAL0, (T)VAL1, (T)VAL2, (T)VAL3 };

/* Every shape over every value; the checksum of each shape is a result. */
#define RUN(call) \
  acc = 0; \
  for (vi = 0; vi < 4; vi++) { ix = vi & 3; call; } \
  CHECK32(acc);

static void run_all(void)
{
  RUN(shape_glob(vals[vi]))
  RUN(shape_gmem(vals[vi]))
  RUN(shape_pmem(vals[vi]))
  RUN(shape_aconst(vals[vi]))
  RUN(shape_avar(vals[vi]))
  RUN(shape_ptr(vals[vi]))
  RUN(shape_vol(vals[vi]))
  RUN(locals(vals[vi], vals[vi], &sp))
  RUN(rom_rows())
  RUN(cross(vals[vi]))
  RUN(big_rows(vals[vi]))
  CHECK16(g);
  CHECK16(s.m);
  CHECK16(arr[ix]);
}
