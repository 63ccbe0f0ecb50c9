// The numbered copy: "%6ld: " before the first character of every line, tabs
// turned into blanks up to the next multiple of the tab width, everything
// else copied as it is. A carriage return before a line feed is dropped, so
// CR LF sources list like LF ones; a last line without a line end is written
// without one.
#include "listing.h"
#include "msg.h"
#include "msg_numbers.h"

static void put_prefix(listing* l, FILE* out) {
  fprintf(out, "%6ld: ", static_cast<long>(static_cast<int32_t>(l->line)));
  l->at_line_start = false;
}

static void end_line(listing* l, FILE* out) {
  if (l->at_line_start) put_prefix(l, out);
  putc('\n', out);
  l->line++;
  l->column = 0;
  l->at_line_start = true;
}

static void put_char(listing* l, int c, FILE* out) {
  if (l->at_line_start) put_prefix(l, out);
  if (c == '\t') {
    do {
      putc(' ', out);
      l->column++;
    } while (l->column % l->tab_width != 0);
    return;
  }
  putc(c, out);
  l->column++;
}

void listing_copy(listing* l, FILE* in, FILE* out) {
  int c;
  while ((c = getc(in)) != EOF) {
    if (c == 0 && !l->has_nul) {    // not text: reported once, copied all the same
      l->has_nul = true;
      msg_report(MSG_NUL_IN_LINE, static_cast<unsigned>(l->line), l->name);
    }
    if (c == '\r') {
      int next = getc(in);
      if (next == '\n') {
        end_line(l, out);
        continue;
      }
      if (next != EOF) ungetc(next, in);
    }
    if (c == '\n')
      end_line(l, out);
    else
      put_char(l, c, out);
  }
}
