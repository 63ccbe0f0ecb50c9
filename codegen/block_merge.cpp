// Identical tails merged: where two paths end in the same instructions before
// reaching the same place, one copy stays and the other path jumps to it.
//
//   A / X / Y / bra l      ->   A / bra m
//   ...                         ...
//   B / X / Y              ->   B
//   l:                          m: X / Y
//                               l:
//
// A place is a label's position (every label standing together there is one
// place), reached by a jump or by falling into it; two returns alike also end
// at one place. Unless space is preferred, a merge never costs a path a cycle:
//  - the copy that falls into its place stays, and a path that jumped to the
//    place jumps to it instead (not at the body's end where that becomes a
//    return: the path would take a jump more);
//  - where nothing falls into the place, one copy of the jumping paths' tail
//    is put just before it, and each of them jumps to that copy instead;
//  - a whole block alike that nothing falls into goes, and every jump to it
//    goes to the copy that stays (returns alike too).
// Where space is preferred, of two jumps or returns one stays and the other
// path takes one more jump.
// A whole block alike is its whole tail, so the second block becomes a jump
// to the first (or goes, as above).
//
// Runs on a tidied body, before the jumps are made short: every line is a
// label or an instruction of the table, the body has no computed jump or
// in-line assembly (the tidying says so), and interrupt functions are left
// alone. A tail never begins just after a skip (the skip would skip the new
// jump) and never ends with one; it holds no label, jump or return (but the
// return of two return tails); an operand naming the location counter stops
// it (a name holding a $, f$1058, does not). A merge is made only when it
// shortens the code, counted in words from the instruction table: the jump
// that replaces a tail must cost less than the tail it replaces, and its
// target must lie within a short jump's reach.
// What one merge changed (the lines it removed or rewrote, the labels it
// aimed jumps at or put code before) takes no part in another merge of the
// same round; the next round reads the body again.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "asm_records.h"
#include "coriant.h"
#include "pic18_isa.h"
#include "xalloc.h"

namespace {

constexpr int BRA_REACH = 1000;   // words a bra may cross, with room to spare (it reaches 1023 forward)
constexpr int BRANCH_REACH = 100; // words a conditional branch may cross, with room to spare (it reaches 127)
constexpr int MAX_INSERTED = 16;  // words the shared copies of one round may add (within the room above)
constexpr int MAX_GROUP = 16;     // ends compared at one place (the first in the body; the rest stay as they are)
constexpr int MAX_ROUNDS = 4;
uint32_t merge_labels = 0;        // names of the labels this pass adds: lm_<n>, one counter for the run

// One line of the body that places something or names a place.
struct item {
  int rec = 0;            // record index
  bool is_label = false;
  const isa_row* isa = nullptr;
  int place = -1;         // a label's place: the item index of the first instruction after it (or n_items)
  int at = 0;             // word address from the body's start
  bool is_touched = false;   // removed, rewritten, aimed at or put code before by a merge of this round
};

enum end_kind : uint8_t {
  END_FALL,     // the tail falls into the labels at pos
  END_JUMP,     // the tail ends with the unconditional jump at pos
  END_RETURN,   // the tail ends with the return at pos (which it includes)
};

// Where a path ends: its kind, its item, and the place (a label's, or the return's item) it reaches.
struct path_end {
  end_kind kind = END_FALL;
  int pos = 0;
  int place = 0;       // END_RETURN: the item of the first return alike (a return's key)
};

// An operand naming a label of the body: item it stands in, and whether it is the sole operand of a
// jump or branch (another use, such as an address taken, keeps the label's block where it is).
struct label_ref {
  const char* name;
  int item;
  bool is_jump;
  int target = 0;   // the label's place (a jump's)
};

struct body {
  asm_list* list = nullptr;
  item* items = nullptr;
  int n_items = 0;
  path_end* ends = nullptr;
  int n_ends = 0;
  bool is_return_exit = false;
  bool may_add_jumps = true;         // a path may take one more jump (false: no path takes a cycle more)
  int* new_label_before = nullptr;   // per record: the number of a label to add before it, or 0
  int* copy_first = nullptr;         // per record: the first item of a tail copied before it, or -1
  int* copy_length = nullptr;        // per record: how many items that copy holds
  int* copy_label = nullptr;         // per record: the number of the label the copy begins with
  label_ref* refs = nullptr;         // every operand naming a label of the body, sorted by name
  int n_refs = 0;
  bool is_ref_unread = false;        // an operand's name too long to compare: no block goes this round
  int inserted = 0;                  // words the shared copies of this round add
};


asm_record* rec_of(body* b, int i) { return &b->list->recs[b->items[i].rec]; }

bool is_skip_item(body* b, int i) { return i >= 0 && !b->items[i].is_label && b->items[i].isa->is_skip; }

bool follows_skip(body* b, int i) { return is_skip_item(b, i - 1); }

// Reads the body into items; false when a line is not understood.
bool read_items(body* b) {
  asm_list* list = b->list;
  b->items = static_cast<item*>(xalloc(sizeof(item) * (size_t)(list->n + 1)));
  b->n_items = 0;
  for (int r = 0; r < list->n; r++) {
    const asm_record* rec = &list->recs[r];
    if (rec->is_deleted || rec->kind == RK_PASSIVE || rec->kind == RK_EQUATE) continue;
    if (rec->kind == RK_OTHER || (rec->kind == RK_INSN && !rec->isa)) return false;
    item* it = &b->items[b->n_items++];
    *it = item{};
    it->rec = r;
    it->is_label = rec->kind == RK_LABEL;
    it->isa = rec->isa;
  }
  int at = 0, next_insn = b->n_items;
  for (int i = b->n_items - 1; i >= 0; i--) {
    if (b->items[i].is_label) b->items[i].place = next_insn;
    else next_insn = i;
  }
  for (int i = 0; i < b->n_items; i++) {
    b->items[i].at = at;
    if (!b->items[i].is_label) at += b->items[i].isa->words;
  }
  return true;
}

// The place of the label of that name, or -1 (the body's labels by name, at their places).
int place_of(const body_labels* labels, const char* name) {
  const body_label* found = body_labels_find(labels, name);
  return found ? found->at : -1;
}

// Two instructions alike, neither naming the location counter (which differs at each copy; a name
// holding a $, such as f$1058, is a name like any other).
bool same_insn(const asm_record* a, const asm_record* b) {
  if (strcmp(a->mnemonic, b->mnemonic) != 0 || a->n_ops != b->n_ops) return false;
  for (int i = 0; i < a->n_ops; i++)
    if (strcmp(a->ops[i], b->ops[i]) != 0 || names_location_counter(a->ops[i])) return false;
  return true;
}

bool is_plain_return(const asm_record* r) {
  return r->isa->flow == FLOW_RETURN && (strcmp(r->mnemonic, "return") == 0 || strcmp(r->mnemonic, "retlw") == 0);
}

bool is_name_char(char c) { return isalnum((unsigned char)c) || c == '_' || c == '?' || c == '@' || c == '.'; }

int compare_refs(const void* a, const void* b) {
  const label_ref *x = static_cast<const label_ref*>(a), *y = static_cast<const label_ref*>(b);
  int by_name = strcmp(x->name, y->name);
  return by_name ? by_name : x->item < y->item ? -1 : x->item > y->item ? 1 : 0;
}

void add_ref(body* b, int* capacity, label_ref ref) {
  if (b->n_refs == *capacity) {
    *capacity = *capacity * 2 + 16;
    b->refs = static_cast<label_ref*>(xrealloc(b->refs, sizeof(label_ref) * (size_t)*capacity));
  }
  b->refs[b->n_refs++] = ref;
}

// Every operand naming a label of the body: the sole operand of a jump or branch, or a name within
// any other operand (read as words of letters, digits and _?@.).
void find_refs(body* b, const body_labels* labels) {
  int capacity = 0;
  b->refs = nullptr;
  b->n_refs = 0;
  for (int i = 0; i < b->n_items; i++) {
    if (b->items[i].is_label) continue;
    const asm_record* r = rec_of(b, i);
    isa_flow flow = b->items[i].isa->flow;
    bool is_jump = (flow == FLOW_JUMP || flow == FLOW_BRANCH) && r->n_ops == 1;
    for (int k = 0; k < r->n_ops; k++) {
      const char* op = r->ops[k];
      const body_label* whole = is_jump ? body_labels_find(labels, op) : nullptr;
      if (whole) {   // the entry's name outlives the round
        add_ref(b, &capacity, label_ref{whole->name, i, true, whole->at});
        continue;
      }
      for (const char* p = op; *p;) {
        if (!is_name_char(*p)) {
          p++;
          continue;
        }
        const char* start = p;
        while (*p && is_name_char(*p)) p++;
        char word[256];
        size_t length = (size_t)(p - start);
        if (length >= sizeof word) {   // not compared: no block goes this round
          b->is_ref_unread = true;
          continue;
        }
        memcpy(word, start, length);
        word[length] = 0;
        const body_label* name = body_labels_find(labels, word);
        if (name) add_ref(b, &capacity, label_ref{name->name, i, false});
      }
    }
  }
  if (b->n_refs) qsort(b->refs, (size_t)b->n_refs, sizeof(label_ref), compare_refs);
}

// The body's labels by name, at their places.
void sorted_labels(body* b, body_labels* labels) {
  for (int i = 0; i < b->n_items; i++)
    if (b->items[i].is_label) body_labels_add(labels, rec_of(b, i)->label, b->items[i].place);
  body_labels_sort(labels);
}

// Every end of a path in the body: jumps to a label of the body, falls into labels, returns.
void find_ends(body* b) {
  body_labels labels;
  sorted_labels(b, &labels);
  b->ends = static_cast<path_end*>(xalloc(sizeof(path_end) * (size_t)(b->n_items + 1)));
  b->n_ends = 0;
  int return_kinds[MAX_GROUP], n_kinds = 0;
  for (int i = 0; i < b->n_items; i++) {
    const item* it = &b->items[i];
    const asm_record* r = rec_of(b, i);
    if (it->is_label) {   // the first label of a run, after an instruction that falls into it
      if (i == 0 || b->items[i - 1].is_label) continue;
      isa_flow flow = b->items[i - 1].isa->flow;
      if (flow == FLOW_JUMP || flow == FLOW_RETURN || is_skip_item(b, i - 1)) continue;
      b->ends[b->n_ends++] = path_end{END_FALL, i, it->place};
      continue;
    }
    if (follows_skip(b, i)) continue;
    if (it->isa->flow == FLOW_JUMP && r->n_ops == 1) {
      int place = place_of(&labels, r->ops[0]);
      if (place >= 0) b->ends[b->n_ends++] = path_end{END_JUMP, i, place};
    } else if (is_plain_return(r)) {
      int first = i;   // returns alike are one place: the first of them (of a few kinds)
      for (int k = 0; k < n_kinds && first == i; k++)
        if (same_insn(rec_of(b, return_kinds[k]), r)) first = return_kinds[k];
      if (first == i && n_kinds < MAX_GROUP) return_kinds[n_kinds++] = i;
      b->ends[b->n_ends++] = path_end{END_RETURN, i, first};
    }
  }
  find_refs(b, &labels);
  body_labels_free(&labels);
}

// The last item of the tail before an end (a return's tail includes the return).
int tail_last(const path_end* e) { return e->kind == END_RETURN ? e->pos : e->pos - 1; }

// How many items the tails before two ends have alike; *first_a and *first_b are where they begin.
int tail_alike(body* b, const path_end* x, const path_end* y, int* first_a, int* first_b) {
  int a = tail_last(x), c = tail_last(y), n = 0;
  while (a >= 0 && c >= 0 && a != c) {
    const item *ia = &b->items[a], *ic = &b->items[c];
    if (ia->is_label || ic->is_label || ia->is_touched || ic->is_touched) break;
    bool is_end_return = n == 0 && x->kind == END_RETURN;
    isa_flow flow = ia->isa->flow;
    if (!is_end_return && (flow == FLOW_JUMP || flow == FLOW_RETURN)) break;
    if (!same_insn(rec_of(b, a), rec_of(b, c))) break;
    n++;
    a--;
    c--;
  }
  // A tail never begins just after a skip, in either copy; nor ends with one.
  while (n > 0 && (follows_skip(b, a + 1) || follows_skip(b, c + 1))) {
    n--;
    a++;
    c++;
  }
  if (n > 0 && is_skip_item(b, tail_last(x))) n = 0;
  *first_a = a + 1;
  *first_b = c + 1;
  return n;
}

int words_of(body* b, int first, int n) {
  int words = 0;
  for (int i = first; i < first + n; i++) words += b->items[i].isa->words;
  return words;
}

// The words a merge saves when the tail before end d goes and d's path jumps to the same tail before
// end k (0 when it saves none). A jump to the body's end may later become a return, and a constant
// loaded just before it a retlw, so such a tail must hold a word more.
int saving(body* b, const path_end* d, const path_end* k, int* d_first, int* k_first, int* n) {
  if (d->kind == END_FALL) return 0;
  *n = tail_alike(b, d, k, d_first, k_first);
  if (*n == 0) return 0;
  int distance = b->items[*k_first].at - b->items[d->pos].at;
  if (distance < -BRA_REACH || distance > BRA_REACH) return 0;
  int tail = words_of(b, *d_first, *n);     // a return's tail holds the return
  int jump = d->kind == END_JUMP ? 1 : 0;   // a jump's own word (a goto shrinks to a bra later)
  bool to_exit = d->kind == END_JUMP && b->is_return_exit && d->place == b->n_items;
  int result = tail + jump - 1 - (to_exit ? 1 : 0);
  return result > 0 ? result : 0;
}

// The label naming the place where the tail beginning at item first begins: one that stands just before
// it, or a new one added there.
const char* label_for(body* b, int first, char* made, size_t size) {
  if (first > 0 && b->items[first - 1].is_label) return rec_of(b, first - 1)->label;
  int rec = b->items[first].rec;
  if (!b->new_label_before[rec]) b->new_label_before[rec] = (int)++merge_labels;
  snprintf(made, size, "lm_%d", b->new_label_before[rec]);
  return made;
}

// The tail before end d goes; its path jumps to the same tail before end k.
void merge(body* b, path_end* d, int d_first, int k_first, int n) {
  char made[32];
  const char* target = label_for(b, k_first, made, sizeof made);
  for (int i = d_first; i < d_first + n; i++) {   // a return's tail holds the return, which becomes the jump
    if (i != d->pos) b->list->recs[b->items[i].rec].is_deleted = true;
    b->items[i].is_touched = true;
  }
  const char* ops[1] = {target};
  rec_set_insn(&b->list->recs[b->items[d->pos].rec], "bra", ops, 1);
  b->items[d->pos].is_touched = true;
}

// The ends of group that are not yet done whose tails are alike keep's go, and jump to it.
bool merge_into(body* b, path_end** group, int n, bool* is_done, int keep) {
  bool changed = false;
  is_done[keep] = true;
  for (int j = 0; j < n; j++) {
    int df, kf, len;
    if (is_done[j] || saving(b, group[j], group[keep], &df, &kf, &len) == 0) continue;
    merge(b, group[j], df, kf, len);
    is_done[j] = changed = true;
  }
  return changed;
}

// The word address of item i (the body's end for n_items).
int address_of(body* b, int i) {
  if (i < b->n_items) return b->items[i].at;
  if (b->n_items == 0) return 0;
  const item* last = &b->items[b->n_items - 1];
  return last->at + (last->is_label ? 0 : last->isa->words);
}

// Whether the jump or branch at item from may aim at item to: a goto anywhere (made short later where
// it can be), a bra and a conditional branch well within their reach (the code only shrinks after).
bool may_reach(body* b, int from, int to) {
  const asm_record* r = rec_of(b, from);
  int distance = address_of(b, to) - address_of(b, from);
  if (distance < 0) distance = -distance;
  distance += b->inserted;
  if (strcmp(r->mnemonic, "goto") == 0) return true;
  if (strcmp(r->mnemonic, "bra") == 0) return distance <= BRA_REACH;
  return b->items[from].isa->flow == FLOW_BRANCH && distance <= BRANCH_REACH;
}

// The first label of the run of labels holding item i.
int run_start(body* b, int i) {
  while (i > 0 && b->items[i - 1].is_label) i--;
  return i;
}

// Whether a path falls into the run of labels beginning at item s: the body's entry does, and so does
// every instruction but an unconditional jump or return no skip guards (one a merge of this round
// changed counts as falling).
bool is_fallen_into(body* b, int s) {
  if (s == 0) return true;
  const item* p = &b->items[s - 1];
  if (p->is_touched) return true;
  return (p->isa->flow != FLOW_JUMP && p->isa->flow != FLOW_RETURN) || follows_skip(b, s - 1);
}

bool is_run_touched(body* b, int s) {
  for (int i = s; i < b->n_items && b->items[i].is_label; i++)
    if (b->items[i].is_touched) return true;
  return false;
}

// The references to the label at item i: *first, and the count.
int refs_of(body* b, int i, int* first) {
  const char* name = rec_of(b, i)->label;
  int lo = 0, hi = b->n_refs;
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (strcmp(b->refs[mid].name, name) < 0) lo = mid + 1;
    else hi = mid;
  }
  int n = 0;
  while (lo + n < b->n_refs && strcmp(b->refs[lo + n].name, name) == 0) n++;
  *first = lo;
  return n;
}

// Every reference to the labels of the run beginning at s is a jump or branch no merge of this round
// changed that may aim at item to.
bool may_redirect_run(body* b, int s, int to) {
  for (int i = s; i < b->n_items && b->items[i].is_label; i++) {
    int first, n = refs_of(b, i, &first);
    for (int k = first; k < first + n; k++) {
      const label_ref* ref = &b->refs[k];
      if (!ref->is_jump || b->items[ref->item].is_touched || !may_reach(b, ref->item, to)) return false;
    }
  }
  return true;
}

// A path that jumps to the body's end returns there (the jump becomes a return, movlw k before it
// retlw k): it would take one more jump to reach a tail kept elsewhere.
bool returns_at_jump(body* b, const path_end* d) {
  return d->kind == END_JUMP && b->is_return_exit && d->place == b->n_items;
}

// The tail before end d is its whole block, and no path falls into that block: the block goes, and
// every jump to it goes to the same tail before end k instead; no path takes a cycle more.
bool drop_whole_block(body* b, path_end* d, path_end* k) {
  if (d->kind == END_FALL || b->is_ref_unread) return false;
  int df, kf, n = tail_alike(b, d, k, &df, &kf);
  if (n == 0 || df == 0 || !b->items[df - 1].is_label) return false;
  int s = run_start(b, df - 1);
  if (is_run_touched(b, s) || is_fallen_into(b, s) || (d->kind == END_JUMP && d->place == df)) return false;
  if (returns_at_jump(b, d) && k->kind == END_FALL && strcmp(rec_of(b, tail_last(d))->mnemonic, "movlw") == 0)
    return false;   // movlw k / goto end would have become retlw k
  if (!may_redirect_run(b, s, kf)) return false;
  char made[32];
  const char* target = label_for(b, kf, made, sizeof made);
  for (int i = s; i < df; i++) {
    int first, count = refs_of(b, i, &first);
    for (int r = first; r < first + count; r++) {
      rec_set_op(rec_of(b, b->refs[r].item), 0, target);
      b->items[b->refs[r].item].is_touched = true;
    }
    b->items[i].is_touched = true;
  }
  for (int i = df; i <= d->pos; i++) {
    rec_of(b, i)->is_deleted = true;
    b->items[i].is_touched = true;
  }
  for (int i = kf - 1; i >= 0 && b->items[i].is_label; i--) b->items[i].is_touched = true;   // aimed at now
  return true;
}

// Whether words more before the run of labels at s leave every short jump or branch whose span they
// lengthen within its reach (a goto is made short later only where it reaches).
bool may_insert(body* b, int s, int words) {
  if (b->inserted + words > MAX_INSERTED) return false;
  int at = address_of(b, s);
  for (int k = 0; k < b->n_refs; k++) {
    const label_ref* ref = &b->refs[k];
    if (!ref->is_jump || strcmp(rec_of(b, ref->item)->mnemonic, "goto") == 0) continue;
    int from = address_of(b, ref->item), to = address_of(b, ref->target);
    if (!((from < at && at <= to) || (to < at && at <= from))) continue;
    int span = (to > from ? to - from : from - to) + b->inserted + words;
    if (span > (strcmp(rec_of(b, ref->item)->mnemonic, "bra") == 0 ? BRA_REACH : BRANCH_REACH)) return false;
  }
  return true;
}

// Whether the tail of n items before jump end e may be one copy: it begins after no skip, and the
// place lies within a bra's reach of the jump.
bool may_share(body* b, const path_end* e, int n, int place) {
  int first = e->pos - n;
  if (first < 0 || follows_skip(b, first)) return false;
  int distance = address_of(b, place) - address_of(b, e->pos);
  return distance >= -BRA_REACH && distance <= BRA_REACH;
}

// Nothing falls into a place that jumps alike reach: one copy of their tail goes just before it, and
// each jumps to that copy instead (it falls into the place, so no path takes a cycle more).
bool place_shared_tail(body* b, path_end** group, int n, const bool* is_gone) {
  if (group[0]->kind != END_JUMP || returns_at_jump(b, group[0])) return false;
  int place = group[0]->place;
  if (place == 0 || !b->items[place - 1].is_label) return false;
  int s = run_start(b, place - 1);
  if (is_run_touched(b, s) || is_fallen_into(b, s)) return false;
  int length[MAX_GROUP][MAX_GROUP] = {};
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      int fi, fj;
      if (i != j && !is_gone[i] && !is_gone[j] && group[i]->kind == END_JUMP && group[j]->kind == END_JUMP)
        length[i][j] = tail_alike(b, group[i], group[j], &fi, &fj);
    }
  int best = 0, model = -1, best_length = 0;
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      int len = length[i][j];   // every end whose tail is alike the model's for len items shares them
      if (len == 0 || !may_share(b, group[i], len, place)) continue;
      int sharing = 1;
      for (int k = 0; k < n; k++)
        if (k != i && length[i][k] >= len && may_share(b, group[k], len, place)) sharing++;
      int saved = (sharing - 1) * words_of(b, group[i]->pos - len, len);
      if (saved > best) best = saved, model = i, best_length = len;
    }
  if (model < 0 || !may_insert(b, s, words_of(b, group[model]->pos - best_length, best_length))) return false;
  b->inserted += words_of(b, group[model]->pos - best_length, best_length);
  int rec = b->items[s].rec;
  b->copy_first[rec] = group[model]->pos - best_length;
  b->copy_length[rec] = best_length;
  b->copy_label[rec] = (int)++merge_labels;
  char target[32];
  snprintf(target, sizeof target, "lm_%d", b->copy_label[rec]);
  for (int k = 0; k < n; k++) {
    if (k != model && (length[model][k] < best_length || !may_share(b, group[k], best_length, place))) continue;
    path_end* e = group[k];
    for (int i = e->pos - best_length; i < e->pos; i++) {
      rec_of(b, i)->is_deleted = true;
      b->items[i].is_touched = true;
    }
    const char* ops[1] = {target};
    rec_set_insn(rec_of(b, e->pos), "bra", ops, 1);
    b->items[e->pos].is_touched = true;
  }
  for (int i = s; i < b->n_items && b->items[i].is_label; i++) b->items[i].is_touched = true;
  return true;
}

// One place's ends where no path may take a cycle more: whole blocks that nothing falls into go; the
// tail that falls into the place stays and every jump there whose tail is alike jumps to it; where
// nothing falls into the place, jumps alike share one copy put before it.
bool merge_group_for_speed(body* b, path_end** group, int n) {
  bool is_gone[MAX_GROUP];
  bool changed = false;
  for (int i = 0; i < n; i++) is_gone[i] = b->items[group[i]->pos].is_touched;
  for (int d = 0; d < n; d++)
    for (int k = 0; k < n && !is_gone[d]; k++)
      if (k != d && !is_gone[k] && drop_whole_block(b, group[d], group[k])) is_gone[d] = changed = true;
  for (int k = 0; k < n; k++) {
    if (is_gone[k] || group[k]->kind != END_FALL) continue;
    for (int d = 0; d < n; d++) {
      int df, kf, len;
      if (is_gone[d] || d == k || returns_at_jump(b, group[d]) || saving(b, group[d], group[k], &df, &kf, &len) == 0)
        continue;
      merge(b, group[d], df, kf, len);
      is_gone[d] = changed = true;
    }
  }
  return place_shared_tail(b, group, n, is_gone) || changed;
}

// One place's ends: the one falling into the place keeps its tail, and every other whose tail is alike
// jumps to it; of the rest (where space is preferred and a path may take one more jump), the one that
// saves most keeps its tail (of two alike, the later, which often follows the other) and the others
// alike jump to it.
bool merge_group(body* b, path_end** group, int n) {
  if (!b->may_add_jumps) return merge_group_for_speed(b, group, n);
  bool is_done[MAX_GROUP] = {};
  bool changed = false;
  for (int i = 0; i < n; i++)
    if (group[i]->kind == END_FALL) changed |= merge_into(b, group, n, is_done, i);
  int keep = -1, best = 0;
  for (int i = 0; i < n; i++) {
    if (is_done[i]) continue;
    int total = 0;
    for (int j = 0; j < n; j++) {
      int df, kf, len;
      if (j != i && !is_done[j]) total += saving(b, group[j], group[i], &df, &kf, &len);
    }
    if (total > 0 && total >= best) best = total, keep = i;
  }
  if (keep >= 0) changed |= merge_into(b, group, n, is_done, keep);
  return changed;
}

int compare_ends(const void* a, const void* b) {
  const path_end *x = static_cast<const path_end*>(a), *y = static_cast<const path_end*>(b);
  bool rx = x->kind == END_RETURN, ry = y->kind == END_RETURN;
  if (rx != ry) return rx ? 1 : -1;
  if (x->place != y->place) return x->place < y->place ? -1 : 1;
  return x->pos < y->pos ? -1 : x->pos > y->pos ? 1 : 0;
}

// A label record named lm_<number>.
asm_record label_record(int number, int32_t source_line) {
  char name[40], text[40];
  snprintf(name, sizeof name, "lm_%d", number);
  int length = snprintf(text, sizeof text, "%s:", name);
  asm_list one;
  rec_add_parts(&one, rec_parts{.kind = RK_LABEL, .label = name, .text = text, .length = (uint32_t)length});
  asm_record made = one.recs[0];
  made.source_line = source_line;
  free(one.recs);
  return made;
}

// A copy of an instruction record, built from its parts.
asm_record insn_copy(const asm_record* from) {
  asm_list one;
  rec_add_insn(&one, from->mnemonic, from->ops, from->n_ops);
  asm_record made = one.recs[0];
  made.source_line = from->source_line;
  free(one.recs);
  return made;
}

// The labels the merges asked for are added before their records, and the shared copies of tails
// (each after its own label) before the places they fall into.
void add_labels(body* b) {
  asm_list* list = b->list;
  int added = 0;
  for (int r = 0; r < list->n; r++) {
    added += b->new_label_before[r] != 0;
    if (b->copy_first[r] >= 0) added += 1 + b->copy_length[r];
  }
  if (!added) return;
  int n = list->n + added;
  asm_record* recs = static_cast<asm_record*>(xalloc(sizeof(asm_record) * (size_t)n));
  int k = 0;
  for (int r = 0; r < list->n; r++) {
    if (b->copy_first[r] >= 0) {
      int first = b->copy_first[r];
      recs[k++] = label_record(b->copy_label[r], rec_of(b, first)->source_line);
      for (int i = first; i < first + b->copy_length[r]; i++) recs[k++] = insn_copy(rec_of(b, i));
    }
    if (b->new_label_before[r]) recs[k++] = label_record(b->new_label_before[r], list->recs[r].source_line);
    recs[k++] = list->recs[r];
  }
  free(list->recs);
  list->recs = recs;
  list->n = list->capacity = n;
}

// One round over every place; true when a tail went.
bool merge_round(asm_list* list, bool is_return_exit, bool may_add_jumps) {
  body b;
  b.list = list;
  b.is_return_exit = is_return_exit;
  b.may_add_jumps = may_add_jumps;
  bool changed = false;
  if (read_items(&b)) {
    find_ends(&b);
    qsort(b.ends, (size_t)b.n_ends, sizeof(path_end), compare_ends);
    size_t per_record = sizeof(int) * (size_t)(list->n + 1);
    b.new_label_before = static_cast<int*>(xalloc(per_record));
    b.copy_first = static_cast<int*>(xalloc(per_record));
    b.copy_length = static_cast<int*>(xalloc(per_record));
    b.copy_label = static_cast<int*>(xalloc(per_record));
    for (int r = 0; r <= list->n; r++) {
      b.new_label_before[r] = b.copy_length[r] = b.copy_label[r] = 0;
      b.copy_first[r] = -1;
    }
    path_end* group[MAX_GROUP];
    for (int i = 0; i < b.n_ends;) {
      int j = i, n = 0;
      while (j < b.n_ends && b.ends[j].place == b.ends[i].place &&
             (b.ends[j].kind == END_RETURN) == (b.ends[i].kind == END_RETURN)) {
        if (n < MAX_GROUP) group[n++] = &b.ends[j];
        j++;
      }
      if (n > 1) changed |= merge_group(&b, group, n);
      i = j;
    }
    add_labels(&b);
    free(b.new_label_before);
    free(b.copy_first);
    free(b.copy_length);
    free(b.copy_label);
    free(b.refs);
    free(b.ends);
  }
  free(b.items);
  return changed;
}

// A label the code generator made for this body (l<digits>, lm_<digits>): nothing outside it names one.
bool is_local_label(const char* name) {
  const char* p = strncmp(name, "lm_", 3) == 0 ? name + 3 : name[0] == 'l' ? name + 1 : nullptr;
  if (!p || !*p) return false;
  for (; *p; p++)
    if (!isdigit((unsigned char)*p)) return false;
  return true;
}

// Code no path reaches goes: a run of labels after an unconditional jump or return no skip guards,
// none of which anything names (local labels only), begins no path, so its instructions up to the next
// label go. Not in a body holding an equate, which might name a label.
bool drop_dead_blocks_once(asm_list* list) {
  for (int r = 0; r < list->n; r++)
    if (!list->recs[r].is_deleted && list->recs[r].kind == RK_EQUATE) return false;
  body b;
  b.list = list;
  bool changed = false;
  if (read_items(&b)) {
    body_labels labels;
    sorted_labels(&b, &labels);
    find_refs(&b, &labels);
    for (int i = 0; i < b.n_items && !b.is_ref_unread; i++) {
      if (!b.items[i].is_label || (i > 0 && b.items[i - 1].is_label) || is_fallen_into(&b, i)) continue;
      int j = i;
      bool is_named = false;
      for (; j < b.n_items && b.items[j].is_label; j++) {
        int first;
        is_named |= refs_of(&b, j, &first) > 0 || !is_local_label(rec_of(&b, j)->label);
      }
      for (; !is_named && j < b.n_items && !b.items[j].is_label; j++) rec_of(&b, j)->is_deleted = changed = true;
    }
    body_labels_free(&labels);
    free(b.refs);
  }
  free(b.items);
  return changed;
}

// A jump to a place whose first instruction is a plain return becomes that return (one word either way,
// two cycles less; a skip before it skips one word as before).
bool jumps_to_returns_once(asm_list* list) {
  body b;
  b.list = list;
  bool changed = false;
  if (read_items(&b)) {
    body_labels labels;
    sorted_labels(&b, &labels);
    for (int i = 0; i < b.n_items; i++) {
      if (b.items[i].is_label || b.items[i].isa->flow != FLOW_JUMP) continue;
      asm_record* r = rec_of(&b, i);
      const body_label* target = r->n_ops == 1 ? body_labels_find(&labels, r->ops[0]) : nullptr;
      if (!target || target->at >= b.n_items || !is_plain_return(rec_of(&b, target->at))) continue;
      const asm_record* ret = rec_of(&b, target->at);
      rec_set_insn(r, ret->mnemonic, ret->ops, ret->n_ops);
      changed = true;
    }
    body_labels_free(&labels);
  }
  free(b.items);
  return changed;
}

}  // namespace

void merge_blocks(asm_list* list, bool is_return_exit, bool may_add_jumps) {
  for (int round = 0; round < MAX_ROUNDS; round++) {
    if (!merge_round(list, is_return_exit, may_add_jumps)) break;
    drop_jumps_to_next(list);   // one walk drops a chain of jumps to the next place too
  }
}

void drop_unreached_blocks(asm_list* list) {
  for (int pass = 0; pass < MAX_ROUNDS && drop_dead_blocks_once(list); pass++) {}
}

void jumps_to_returns(asm_list* list) { jumps_to_returns_once(list); }
