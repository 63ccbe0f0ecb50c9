// The main loop: a '#' at the start of a line runs a control line, lines of a
// skipped group are passed over, and every other line is read token by token
// with macros expanded and written as one output line.
#include <cstdlib>

#include "premac.h"

// The next token of the line with macros expanded; false at its end (the end
// of a file is left for the caller's reader). White space only asks for a
// blank before the next token.
static bool next_line_token(pp_token* t) {
  for (;;) {
    tok_expanded(t);
    if (t->kind == TK_NL) return false;
    if (t->kind == TK_EOF || t->kind == TK_FEND) {
      tok_unget_end(t);
      return false;
    }
    if (t->kind != TK_WS) return true;
    pp_out.pending_blank = true;
  }
}

// One line of text; inside #asm each leading blank stays as one blank.
static void text_line(int leading_blanks) {
  pp_token t;
  pp_out.pending_blank = pp_out.line_has_text && leading_blanks > 0;   // after a kept comment
  while (next_line_token(&t)) {
    if (!pp_out.line_has_text) {
      out_begin_line(t.line);
      if (pp_out.in_asm)
        for (int i = 0; i < leading_blanks; i++) out_char(' ');
      pp_out.pending_blank = false;
    }
    out_token(&t);
  }
  out_end_line();
}

void pp_text_rest() {
  pp_token t;
  pp_out.pending_blank = false;
  while (next_line_token(&t)) {
    out_begin_line(t.line);
    out_token(&t);
  }
  out_end_line();
}

void pp_process() {
  for (;;) {
    if (pp_out.line_has_text) {   // a comment kept by -C before a control line
      out_end_line();
      pp_in.need_marker = true;
    }
    int c, blanks = 0;
    while (pp_is_blank(c = in_gc()) || c == PP_SEP) blanks++;
    if (c == CH_EOF) break;
    if (c == '\n' || c == CH_FEND) continue;
    if (c == '#') {
      dir_control_line();
      continue;
    }
    in_ungc(c);
    if (pp_dir.skipping) tok_skip_line();
    else text_line(blanks);
  }
  dir_check_open_groups();
  out_end_line();
}

void pp_reset() {
  while (pp_in.top) in_pop();
  pp_in = pp_input();
  free(pp_out.last_name);
  pp_out = pp_output();
  pp_dir = pp_directives_state();
  free(pp_list.list_file);
  free(pp_list.dep_file);
  free(pp_list.input_name);
  pp_list = pp_lists();
  mac_init();
  cond_sizes_default();
  inc_table_reset();
  dir_forget_folders();
}
