// The reading of a template into its parts, once: each token that starts a
// part of an output line (the instruction, its operands, a comment, a label
// in column 0) is marked, and the expander, as it writes the template, tells
// the line's record where each character goes from those marks. The
// templates of the description are read when a run starts; a text made at
// run time (an escape's own instruction lines) when it is written.
#include <cstring>

#include "expand.h"
#include "template_lex.h"

namespace {

enum mark_state : uint8_t { MS_START, MS_COLUMN0, MS_MNEMONIC, MS_OPERANDS, MS_TAIL };

// Escapes that first on a line write nothing of the line's instruction: lines of their own, a
// marker, V+ and V- (the line once per part), Z (a condition on the rest of the line), and the
// numbered escapes, whose handlers say themselves what they write.
bool keeps_line_start(const tpl_escape& e) {
  if (e.letter == 'E') return true;
  if (e.letter == 'V' && e.alternate != 0) return true;
  return e.letter == 'Z' && e.z_op != 0;
}

struct marker {
  uint8_t* marks;
  bool is_operand_string;
  mark_state state = MS_START;
  int depth = 0;   // parentheses open in the operands (H writes one)

  void line_start() {
    state = is_operand_string ? MS_OPERANDS : MS_START;
    depth = 0;
  }

  void on_char(uint32_t pos, char c) {
    switch (state) {
      case MS_START:
        if (c == '\t' || c == ' ') return;   // indentation
        if (c == ';') {
          marks[pos] = XM_TAIL;
          state = MS_TAIL;
        } else {
          marks[pos] = XM_MNEMONIC;
          state = MS_MNEMONIC;
        }
        return;
      case MS_MNEMONIC:
        if (c == '\t' || c == ' ') {   // a tab written as it is ends the instruction like a blank
          marks[pos] = XM_OPERANDS;
          state = MS_OPERANDS;
        } else if (c == ';') {
          marks[pos] = XM_TAIL;
          state = MS_TAIL;
        }
        return;
      case MS_OPERANDS:
        if (c == '(') depth++;
        if (c == ')') depth--;
        if (c == ',' && depth == 0) marks[pos] = XM_NEXT_OPERAND;
        if (c == ';') {
          marks[pos] = XM_TAIL;
          state = MS_TAIL;
        }
        return;
      case MS_COLUMN0:
        if (c == ':') marks[pos] = XM_LABEL_END;
        return;
      case MS_TAIL: return;
    }
  }

  void on_escape(uint32_t pos, const tpl_escape& e) {
    if (state == MS_START && !keeps_line_start(e)) {
      marks[pos] = XM_MNEMONIC;
      state = MS_MNEMONIC;
    }
    if (state == MS_OPERANDS && e.letter == 'H') depth++;   // "low(" and the like: the template closes it
  }
};

}  // namespace

void xp_mark_text(const char* text, bool is_operand_string, uint8_t* marks) {
  size_t length = strlen(text);
  memset(marks, XM_NONE, length + 1);
  marker m{marks, is_operand_string};
  m.line_start();
  bool is_column0_next = false;
  tpl_token t;
  for (uint32_t pos = 0; pos < length;) {
    uint32_t next = tpl_lex(text, pos, &t);
    if (t.kind == TPL_END) break;
    if (is_column0_next && t.kind != TPL_BACKSPACE && !is_operand_string) {
      marks[t.pos] = XM_COLUMN0;
      m.state = MS_COLUMN0;
    }
    is_column0_next = false;
    switch (t.kind) {
      case TPL_CHAR: {
        uint8_t column0 = marks[t.pos];
        m.on_char(t.pos, t.ch);
        if (column0 == XM_COLUMN0 && marks[t.pos] == XM_NONE) marks[t.pos] = XM_COLUMN0;
        break;
      }
      case TPL_BLANK:
        if (m.state == MS_MNEMONIC) {
          marks[t.pos] = XM_OPERANDS;
          m.state = MS_OPERANDS;
        }
        break;
      case TPL_SEMI_STOP: m.on_char(t.pos, ';'); break;
      case TPL_ESCAPE: {
        uint8_t column0 = marks[t.pos];
        m.on_escape(t.pos, t.esc);
        if (column0 == XM_COLUMN0) marks[t.pos] = XM_COLUMN0;
        break;
      }
      case TPL_NEWLINE:
      case TPL_CR:
        m.line_start();
        break;
      case TPL_BACKSPACE:
        // '\b' at a line start: the line stands in column 0 (at the text's start the caller takes it)
        if (pos == 0 || text[pos - 1] == '\n') is_column0_next = true;
        break;
      default: break;
    }
    pos = next;
  }
}
