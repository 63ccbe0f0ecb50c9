// What the passes after selection share about a body's jumps: the labels by
// name, built once a pass and looked up in logarithmic time (a look-up by a
// scan of the body made the tidying and the short jumps quadratic on a large
// function), whether an operand names the location counter, and the jumps
// that reach the place right after them, which go.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "asm_records.h"
#include "xalloc.h"

namespace {

int compare_entries(const void* a, const void* b) {
  const body_label *x = static_cast<const body_label*>(a), *y = static_cast<const body_label*>(b);
  int by_name = strcmp(x->name, y->name);
  return by_name ? by_name : x->at < y->at ? -1 : x->at > y->at ? 1 : 0;
}

// A record that places an instruction the body's flow is known for.
bool is_insn(const asm_record* r) { return r->kind == RK_INSN && r->isa; }

// A record that neither places nor names anything (or is left out).
bool is_passive(const asm_record* r) {
  return r->is_deleted || r->kind == RK_PASSIVE || r->kind == RK_EQUATE;
}

// Whether every record is a label, an instruction of the table (none naming the location counter) or
// places nothing: only then are the places of a body's jumps known.
bool is_plain_body(const asm_list* list) {
  for (int i = 0; i < list->n; i++) {
    const asm_record* r = &list->recs[i];
    if (is_passive(r) || r->kind == RK_LABEL) continue;
    if (!is_insn(r)) return false;
    for (int k = 0; k < r->n_ops; k++)
      if (names_location_counter(r->ops[k])) return false;
  }
  return true;
}

bool is_unguarded_end(const asm_record* r, bool after_skip) {
  return !after_skip && (r->isa->flow == FLOW_JUMP || r->isa->flow == FLOW_RETURN);
}

// Instructions after an unconditional jump or return no skip guards, up to the next label, go: no path
// reaches them.
bool drop_unreached_lines(asm_list* list) {
  bool changed = false, after_skip = false, is_dead = false;
  for (int i = 0; i < list->n; i++) {
    asm_record* r = &list->recs[i];
    if (is_passive(r)) continue;
    if (r->kind == RK_LABEL) {
      is_dead = after_skip = false;
      continue;
    }
    if (is_dead) {
      r->is_deleted = changed = true;
      continue;
    }
    is_dead = is_unguarded_end(r, after_skip);
    after_skip = r->isa->is_skip;
  }
  return changed;
}

// The instruction before record i (none where a label stands between), or null.
const asm_record* previous_insn(const asm_list* list, int i) {
  for (i--; i >= 0; i--) {
    const asm_record* r = &list->recs[i];
    if (is_passive(r)) continue;
    return r->kind == RK_LABEL ? nullptr : r;
  }
  return nullptr;
}

}  // namespace

void body_labels_add(body_labels* index, const char* name, int at) {
  if (index->n == index->capacity) {
    index->capacity = index->capacity ? 2 * index->capacity : 64;
    index->entries = static_cast<body_label*>(xrealloc(index->entries, sizeof(body_label) * (size_t)index->capacity));
  }
  index->entries[index->n++] = body_label{name, at};
}

void body_labels_sort(body_labels* index) {
  if (index->n) qsort(index->entries, (size_t)index->n, sizeof(body_label), compare_entries);
}

const body_label* body_labels_find(const body_labels* index, const char* name) {
  int lo = 0, hi = index->n;
  while (lo < hi) {   // the first entry not before name
    int mid = lo + (hi - lo) / 2;
    if (strcmp(index->entries[mid].name, name) < 0) lo = mid + 1;
    else hi = mid;
  }
  return lo < index->n && strcmp(index->entries[lo].name, name) == 0 ? &index->entries[lo] : nullptr;
}

void body_labels_free(body_labels* index) {
  free(index->entries);
  *index = body_labels{};
}

void body_labels_of_records(body_labels* index, const asm_record* recs, int n) {
  for (int i = 0; i < n; i++)
    if (!recs[i].is_deleted && recs[i].kind == RK_LABEL) body_labels_add(index, recs[i].label, i);
  body_labels_sort(index);
}

bool names_location_counter(const char* op) {
  for (const char* p = op; (p = strchr(p, '$')); p++)
    if (p == op || !(isalnum((unsigned char)p[-1]) || strchr("_?@.$", p[-1]))) return true;
  return false;
}

// Walked backwards, so that a jump to the next place that only a jump dropped after it reached
// goes in the same walk: run holds the number of the run of labels the walk stands before, and a
// jump whose target belongs to it goes.
bool drop_jumps_to_next(asm_list* list) {
  if (!is_plain_body(list)) return false;
  bool changed = drop_unreached_lines(list);
  body_labels labels;
  body_labels_of_records(&labels, list->recs, list->n);
  int* run_of = static_cast<int*>(xalloc(sizeof(int) * (size_t)(list->n + 1)));
  for (int i = 0; i <= list->n; i++) run_of[i] = -1;   // a label before the walk (a jump back) is in no run yet
  int run = 0;
  bool is_in_run = false;   // a label stands between the walk and the last instruction kept after it
  for (int i = list->n - 1; i >= 0; i--) {
    asm_record* r = &list->recs[i];
    if (is_passive(r)) continue;
    if (r->kind == RK_LABEL) {
      if (!is_in_run) run++;
      is_in_run = true;
      run_of[i] = run;
      continue;
    }
    const asm_record* before = previous_insn(list, i);
    bool is_jump = r->isa->flow == FLOW_JUMP || r->isa->flow == FLOW_BRANCH;
    const body_label* target = is_jump && r->n_ops == 1 && is_in_run ? body_labels_find(&labels, r->ops[0]) : nullptr;
    if (target && run_of[target->at] == run && !(before && before->isa->is_skip)) {
      r->is_deleted = changed = true;   // the walk still stands before the same labels
      continue;
    }
    is_in_run = false;
  }
  free(run_of);
  body_labels_free(&labels);
  return changed;
}
