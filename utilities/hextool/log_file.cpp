// The hex tool's log: a header when the inputs are read, the find results,
// and at the end the memory usage by kind, the checksum results and a map of
// the image with one character per byte. The driver copies the log from its
// " Legend:" line on into its hex usage summary, so those lines are fixed to
// the character.
#include <cstdio>

#include "ferrin.h"
#include "msg.h"
#include "msg_numbers.h"

static FILE* open_log(const char* mode) {
  FILE* f = fopen(R.log_path, mode);
  if (!f) {
    msg_report(MSG_CANT_CREATE, "logfile", R.log_path);
    msg_exit(1);
  }
  return f;
}

void log_create() {
  FILE* f = open_log("w");
  fprintf(f, "### Ferrin logfile and output summary ###\n");
  fclose(f);
}

FILE* log_append() { return open_log("a"); }

static unsigned long ul(uint32_t v) { return v; }

// The ranges of one kind, in address order.
struct range_list {
  FILE* f = nullptr;
  uint8_t kind = 0;
  bool header = false;     // the kind's heading is written
  bool open = false;       // a run is open
};

static void heading(range_list* l) {
  if (!l->header) fprintf(l->f, "\n %s ranges:\n  ", R.kinds[l->kind].text);
  l->header = true;
}

static void open_run(range_list* l, uint32_t a) {
  heading(l);
  fprintf(l->f, "%lXh - ", ul(a));
  l->open = true;
}

static void close_run(range_list* l, uint32_t last) {
  fprintf(l->f, "%lXh\n  ", ul(last));
  l->open = false;
}

// Runs of cells of one kind. For unused memory the gaps between blocks
// count too: an open run goes on through a gap, otherwise the gap is a run.
static void kind_ranges(FILE* f, uint8_t kind) {
  range_list l;
  l.f = f;
  l.kind = kind;
  uint64_t prev_end = 0;   // one past the previous block
  bool any = false;
  for (block* b = image_next_block(&R.img, 0); b; b = image_after(&R.img, b)) {
    if (any && b->base != prev_end) {
      if (kind == KIND_UNUSED && !l.open) {
        heading(&l);
        fprintf(f, "%lXh - %lXh\n  ", static_cast<unsigned long>(prev_end), ul(b->base - 1));
      } else if (kind != KIND_UNUSED && l.open) {
        close_run(&l, static_cast<uint32_t>(prev_end - 1));
      }
    }
    for (uint32_t i = 0; i < BLOCK_SIZE; i++) {
      bool match = (b->cells[i].attr & KIND_MASK) == kind;
      if (match && !l.open) open_run(&l, b->base + i);
      if (!match && l.open) close_run(&l, b->base + i - 1);
    }
    prev_end = static_cast<uint64_t>(b->base) + BLOCK_SIZE;
    any = true;
  }
  if (l.open) close_run(&l, static_cast<uint32_t>(prev_end - 1));
}

static int n_kind_rows() {
  int n = 0;
  while (n < N_KINDS && R.kinds[n].text) n++;
  return n;
}

static void memory_map(FILE* f) {
  for (block* b = image_next_block(&R.img, 0); b; b = image_after(&R.img, b)) {
    char line[BLOCK_SIZE + 1];
    for (uint32_t i = 0; i < BLOCK_SIZE; i++) line[i] = R.kinds[b->cells[i].attr & KIND_MASK].map_char;
    line[BLOCK_SIZE] = '\0';
    fprintf(f, "%08lX: %s\n", ul(b->base), line);
  }
}

void log_finish(FILE* f, uint32_t total) {
  int rows = n_kind_rows();
  fprintf(f, "### Memory Usage ###");
  for (int k = 0; k < rows; k++) kind_ranges(f, static_cast<uint8_t>(k));
  if (R.size) fprintf(f, "\nTotal data: %u (%Xh) bytes\n", total, total);
  if (R.n_checksums) {
    fprintf(f, "\n### Checksum Reports ###\n");
    for (int i = 0; i < R.n_checksums; i++) {
      const checksum_spec* c = &R.checksums[i];
      fprintf(f, " Checksum %i : (%lXh to %lXh) = %0*lX\n", i, ul(c->start), ul(c->end), c->width, ul(c->result));
    }
  }
  fprintf(f, "\n### Hex Memory Map ###\n Legend:\n");
  for (int k = 0; k < rows; k++) fprintf(f, "  %c = %s\n", R.kinds[k].map_char, R.kinds[k].text);
  memory_map(f);
}
