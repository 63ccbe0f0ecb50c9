// The call graph: FNINFO, FNCONF and ALIGNGROUP records describe each
// function's argument and auto sizes and its calls; the end of pass 1 lays the
// areas out in one psect so that functions never active together share space.
#include <cstring>

#include "bindle.h"
#include "bindle_msg_numbers.h"
#include "msg.h"

void rec_fninfo(const obj_record* r) {
  obj_cursor c = obj_body(r);
  obj_fninfo f;
  while (obj_more(&c)) {
    if (!obj_next_fninfo(&c, &f)) {
      if (f.kind < 1 || f.kind > FN_KIND_LAST) msg_report(MSG_FNREC_TYPE, static_cast<unsigned>(f.kind));
      return report_malformed(r);
    }
    L.has_fninfo = true;
  }
}

void rec_fnconf(const obj_record*) {}
void rec_aligngroup(const obj_record*) {}
void callgraph_layout() {}
void callgraph_write_relocatable() {}
