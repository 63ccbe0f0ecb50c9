// The C preprocessor premac: its central records and the functions its files
// share. Text is held in 16-bit characters (pp_char); file names and output
// bytes are 8-bit. Everything is read through one stack of input streams
// (files, macro expansions, macro arguments, pushed-back text); marker codes
// inside pushed text steer stringizing, pasting and the recursion guard.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>

typedef char16_t pp_char;

// Marker codes inside macro bodies and pushed text; never written out.
enum : int {
  PP_STRINGIZE = 0x7F1C,   // '#': the next code is a parameter
  PP_NOEXPAND = 0x7F1D,    // an identifier starting with it never names a macro
  PP_PASTE = 0x7F1E,       // '##'
  PP_SEP = 0x7F1F,         // empty separator (end of an expansion)
  PP_PARAM = 0x7F7F,       // PP_PARAM + i: parameter i
};
constexpr int PP_MAX_PARAMS = 31;          // parameters and arguments of one macro
constexpr int CH_EOF = -1;                 // no input left
constexpr int CH_FEND = -2;                // end of one file (the stream is popped after it)
constexpr int CH_AEND = -3;                // end of an argument being expanded (the stream stays)
constexpr uint32_t PP_EXPANSION_SIZE = 8192;   // one expansion, characters
constexpr uint32_t PP_WORK_SIZE = 8192;        // one definition body, one argument list
constexpr uint32_t PP_PASTE_SIZE = 0x7FFF;     // one pasted token
constexpr int PP_MAX_DEPTH = 999;              // macro expansions open inside one another
constexpr int PP_MAX_INCLUDE_DEPTH = 200;      // nested #include files
constexpr int PP_MAX_IF_DEPTH = 256;           // nested #if groups
constexpr int PP_MAX_INCLUDE_DIRS = 255;

// A growable 16-bit text.
struct pp_buf {
  pp_char* s = nullptr;
  uint32_t len = 0;
  uint32_t cap = 0;
};
void buf_grow(pp_buf* b, uint32_t n);   // room for n more characters and the NUL
inline void buf_put(pp_buf* b, int c) {
  if (b->len + 1 >= b->cap) buf_grow(b, 1);
  b->s[b->len++] = (pp_char)c;
  b->s[b->len] = 0;
}
inline void buf_put_n(pp_buf* b, const pp_char* s, uint32_t n) {
  if (b->len + n >= b->cap) buf_grow(b, n);
  pp_char* d = b->s + b->len;
  if (n > 8) memcpy(d, s, n * sizeof(pp_char));
  else for (uint32_t i = 0; i < n; i++) d[i] = s[i];   // most tokens: shorter than a call to memcpy
  b->len += n;
  d[n] = 0;
}
void buf_put_str(pp_buf* b, const char* s);

inline bool pp_is_param(int c) { return c >= PP_PARAM && c < PP_PARAM + PP_MAX_PARAMS; }
inline bool pp_is_ident_start(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == PP_NOEXPAND;
}
inline bool pp_is_digit(int c) { return c >= '0' && c <= '9'; }
inline bool pp_is_ident_char(int c) { return pp_is_ident_start(c) || pp_is_digit(c); }
inline bool pp_is_blank(int c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == '\r'; }

// ---- macros (macros.cpp) ------------------------------------------------------

enum : int { MAC_OBJECT = -1, MAC_LINE = -2, MAC_FILE = -3 };

struct pp_macro;

struct pp_macro {
  pp_char* name = nullptr;     // cut to the significant length
  uint32_t name_len = 0;
  pp_char* body = nullptr;     // encoded body (null: empty)
  uint32_t body_len = 0;
  int n_params = MAC_OBJECT;   // >= 0 function-like; MAC_OBJECT, MAC_LINE, MAC_FILE
  uint32_t hash = 0;           // hash of the name
  int active = 0;              // expansions of this macro in progress
  pp_macro* next = nullptr;    // chain of the macro table
};

// ---- input streams (input.cpp) -------------------------------------------------

// SK_ARG: an argument of a call, expanded on its own before it is put in
// place of its parameter; its end is a wall (CH_AEND) that no call inside
// it reads across.
enum pp_stream_kind : uint8_t { SK_FILE, SK_MACRO, SK_ARG, SK_TEXT };

struct pp_stream {
  pp_stream_kind kind = SK_FILE;
  const pp_char* buf = nullptr;      // the text: own, or text that outlives the stream (a view)
  pp_char* own = nullptr;            // the stream's own storage, kept with the record for reuse
  uint32_t cap = 0;                  // characters own has room for
  uint32_t len = 0;                  // characters in buf
  uint32_t pos = 0;                  // read position
  uint32_t line_start = 0;           // start of the current line (files)
  int line = 1;                      // current line number (files)
  char* path = nullptr;              // file path as opened (files)
  char* name = nullptr;              // reported name (#line, -F)
  pp_macro* mac = nullptr;           // SK_MACRO: the expansion's macro
  bool end_seen = false;             // the end marker was returned
  pp_stream* prev = nullptr;         // enclosing stream
};

struct pp_input {
  pp_stream* top = nullptr;          // innermost stream
  pp_stream* file = nullptr;         // innermost file stream
  int include_depth = 0;
  int macro_depth = 0;               // expansions and expanded arguments open on the stack
  bool unwinding = false;            // too deep: every expansion is being given up
  bool need_marker = true;           // a file was entered or left, or a line continued
  bool in_directive = false;         // newlines end the text being read
  bool keep_comments = false;        // -C
  int echo_mode = 0;                 // -E<digit>
  bool pending_blank = false;        // a comment's blank was given back (in_ungc)
  bool gc_synth = false;             // the last in_gc character stood for a comment
};
extern pp_input pp_in;

void in_push_file(const char* path, const char* name, const unsigned char* bytes, size_t size);
extern const char* pp_output_file;   // the output file while it is being written, else null
void in_push_text(pp_stream_kind kind, const pp_char* text, uint32_t len, pp_macro* mac);   // a copy
void in_push_view(pp_stream_kind kind, const pp_char* text, uint32_t len, pp_macro* mac);   // text outlives the stream
void in_push_buf(pp_stream_kind kind, pp_buf* b, pp_macro* mac);   // b's text handed over, b left empty
void in_pop();
int in_rd_slow();            // in_rd past the fast case
int in_gc_slow();            // in_gc past the fast case
// The next character: expansions, arguments, markers, line counts. The fast
// case is a character of the innermost stream other than a newline.
inline int in_rd() {
  pp_stream* s = pp_in.top;
  if (s && s->pos < s->len && s->buf[s->pos] != '\n') return s->buf[s->pos++];
  return in_rd_slow();
}
void in_unget(int c);        // undo the last in_rd (on the same stream)
int in_rd_spliced();         // in_rd with line splicing (inside literals)
// in_rd with line splicing and comments. The fast case is a character of the
// innermost stream that can begin neither (nor is a newline), with no
// comment's blank waiting.
inline int in_gc() {
  pp_stream* s = pp_in.top;
  if (!pp_in.pending_blank && s && s->pos < s->len) {
    pp_char c = s->buf[s->pos];
    if (c != '\n' && c != '\\' && c != '/') {
      s->pos++;
      pp_in.gc_synth = false;
      return c;
    }
  }
  return in_gc_slow();
}
void in_ungc_slow(int c);
// Undo the last in_gc. The fast case: a plain character read from the
// innermost stream, not a comment's blank.
inline void in_ungc(int c) {
  pp_stream* s = pp_in.top;
  if (!pp_in.gc_synth && s && c >= 0 && c != '\n' && c != PP_SEP && s->pos > 0) {
    s->pos--;
    return;
  }
  in_ungc_slow(c);
}
// Character k ahead in the current stream (-1 past its end).
inline int in_peek_raw(uint32_t k = 0) {
  pp_stream* s = pp_in.top;
  return s && s->pos + k < s->len ? s->buf[s->pos + k] : -1;
}
void in_drop_to_file();      // discard every stream above the innermost file
void in_install_messages();  // message position, echo and hook
const char* in_file_name();  // reported name of the innermost file ("" when none)
inline int in_line() { return pp_in.file ? pp_in.file->line : 0; }   // line of the innermost file (0 when none)

// ---- tokens (tokens.cpp) -------------------------------------------------------

enum pp_tok_kind : uint8_t { TK_EOF, TK_FEND, TK_AEND, TK_NL, TK_WS, TK_IDENT, TK_NUMBER, TK_STRING, TK_CHAR, TK_PUNCT };

struct pp_token {
  pp_tok_kind kind = TK_EOF;
  const pp_char* text = nullptr;     // the token's characters (valid until the next token is read
                                     // or a macro name looks for its '(': see tok_keep_text)
  uint32_t len = 0;
  int c = 0;                         // first character
  bool no_expand = false;            // identifier carried the do-not-expand mark, or named
                                     // a macro being expanded when it was read (painted)
  bool sep_before = false;           // an expansion boundary came before it
  pp_stream_kind from = SK_FILE;     // stream the token began in
  int line = 0;                      // line of the innermost file when it began
};

void tok_next(pp_token* t);          // one token, no macro expansion
void tok_expanded(pp_token* t);      // one token after macro expansion
void tok_skip_line();                // through the end of the line (newline read)
void tok_unget_end(const pp_token* t);    // give back the newline or end that ended a line
void tok_keep_text(pp_token* t);     // the text copied out of its stream, to outlive a look ahead
bool tok_read_literal(int quote, pp_buf* b);   // after the quote; false when unterminated
bool tok_is_single(const pp_char* s, uint32_t len);   // the text is exactly one token
bool tok_would_join(int prev_kind, int prev, int c);   // written together they would make one token

// ---- macros (macros.cpp) -------------------------------------------------------

struct pp_macros_state {
  int significant = 31;              // -N<n>
  pp_macro* outermost = nullptr;     // first macro of the current chain
};
extern pp_macros_state pp_mac;

void mac_init();
pp_macro* mac_lookup(const pp_char* name, uint32_t len);
bool mac_define_line();              // #define: the rest of the line
void mac_define_text(const char* text);   // -D text "name[=value]"
bool mac_undef(const pp_char* name, uint32_t len);
bool mac_try_expand(pp_token* t);   // true when an expansion was pushed; paints a blocked name
void mac_define_builtin(const char* name, int kind);
void mac_dump(FILE* f);              // --dump: every macro, sorted by name, bodies decoded
pp_char* pp_wide(const char* s, uint32_t* len);   // new 16-bit copy
char* pp_narrow(const pp_char* s, uint32_t len);  // new 8-bit copy (low bytes)

// ---- output (output.cpp) -------------------------------------------------------

struct pp_output {
  FILE* f = nullptr;                 // preprocessed text
  bool suppressed = false;           // -L alone: no text output
  char* last_name = nullptr;         // name in the last marker
  int next_line = 0;                 // line the reader expects next
  bool line_has_text = false;        // text written on the current output line
  bool pending_blank = false;        // white space seen since the last token
  bool pending_sep = false;          // an expansion boundary since the last token
  int last_char = '\n';              // last character written
  int last_kind = TK_NL;             // kind of the last token written
  bool in_asm = false;               // inside #asm ... #endasm
};
extern pp_output pp_out;

void out_begin_line(int line);       // resynchronise before the first text of a line
void out_token(const pp_token* t);
void out_raw(const char* s);
void out_char(int c);
void out_end_line();                 // the end of an input line
void out_finish();
void out_list_files();               // include list or dependency line

// Include table and list options.
struct pp_lists {
  char* list_file = nullptr;         // -L<file>
  char* dep_file = nullptr;          // -LM-<file>
  bool list_stdout = false;          // -L alone
  char* input_name = nullptr;        // reported name of the main input
};
extern pp_lists pp_list;
bool inc_table_add(const char* path);     // false when it was there already
void inc_table_reset();

// ---- directives (directives.cpp) -----------------------------------------------

struct pp_cond {
  bool taken = false;                // a branch of this group was taken
  bool else_seen = false;
  bool outer_skip = false;           // the whole group lies in skipped text
  bool active = false;               // the current branch is being read
  int line = 0;                      // line of its #if
};
struct pp_directives_state {
  pp_cond conds[PP_MAX_IF_DEPTH];
  int n_conds = 0;
  bool skipping = false;
  const char* include_dirs[PP_MAX_INCLUDE_DIRS];
  int n_include_dirs = 0;
  bool no_includes = false;          // (fuzzing) #include finds nothing
};
extern pp_directives_state pp_dir;

void dir_control_line();             // after '#' at the start of a line
void dir_check_open_groups();
void dir_add_include(const char* dir);
void dir_forget_folders();           // the folder listings read for the case check

// ---- #if expressions (cond_expr.cpp) ---------------------------------------------

struct pp_sizes {
  int size[8];                       // char short int shortlong long float double funcptr
  int ptr[8];
};
extern pp_sizes pp_size;
void cond_sizes_default();
void cond_sizes_option(const char* opt);  // -S text after the letter
// The rest of the directive line as an #if expression; *ok is false after an
// error (the line is then skipped), *empty when there was no expression.
uint32_t cond_eval_line(bool* ok, bool* empty);

// ---- run (main.cpp) -----------------------------------------------------------------
void pp_process();                   // the main loop over the input
void pp_text_rest();                 // the rest of a line as text, macros expanded
void pp_reset();                     // all state as at start (tests, fuzzing)
