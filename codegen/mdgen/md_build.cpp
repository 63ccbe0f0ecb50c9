// Building the tables from a checked description: the candidate list of
// every (goal, operator) key in pattern order, chain patterns joined to a
// fixed point (g <- h joins the list of (g, op) for every op whose (h, op)
// has candidates); the transition table with its hash (goal x op) mod 9130
// and linear probe, keys placed in ascending order; lists of one pattern
// stored as -n in the transition entry, equal lists stored once; the text
// pool and the string lists, equal texts and lists stored once.
#include <algorithm>

#include "mdgen.h"
#include "msg.h"
#include "msg_numbers.h"

namespace {

using key = std::pair<int, int>;

bool is_tree_operator(int op) { return op > 0 && op < OP_COUNT && !op_is_record(op); }

void collect_lists(const md_desc* d, md_built* b) {
  for (size_t p = 1; p < d->patterns.size(); p++) {
    const md_pattern_rec& r = d->patterns[p];
    if (!md_is_chain(r.w) && is_tree_operator((int)r.w[MDW_OP])) b->lists[{r.goal, (int)r.w[MDW_OP]}].push_back((uint32_t)p);
  }
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t p = 1; p < d->patterns.size(); p++) {
      const md_pattern_rec& r = d->patterns[p];
      if (!md_is_chain(r.w)) continue;
      for (int op = 1; op < OP_COUNT; op++) {
        auto from = b->lists.find({(int)r.w[MDW_OP], op});
        if (from == b->lists.end()) continue;
        std::vector<uint32_t>& to = b->lists[{r.goal, op}];
        bool has = false;
        for (uint32_t q : to) has = has || q == p;
        if (!has) to.push_back((uint32_t)p), changed = true;
      }
    }
  }
  for (auto& [k, list] : b->lists) std::sort(list.begin(), list.end());
}

void place_keys(const md_desc* d, md_built* b) {
  std::map<std::vector<uint32_t>, int16_t> stored;
  b->cands.assign(1, 0);
  for (auto& [k, list] : b->lists) {
    if (b->n_keys + 1 >= MD_TRANS_SIZE) {
      md_at(d, md_pos{0, 1});
      msg_report(MSG_MD_CAPACITY, "the transition table is full");
      return;
    }
    int16_t result = 0;
    if (list.size() == 1) {
      result = (int16_t)-(int32_t)list[0];
    } else if (stored.count(list)) {
      result = stored[list];
    } else {
      if (b->cands.size() + list.size() > MD_PATTERNS_MAX) {
        md_at(d, md_pos{0, 1});
        msg_report(MSG_MD_CAPACITY, "more than 32767 candidate entries");
        return;
      }
      result = (int16_t)b->cands.size();
      for (size_t i = 0; i < list.size(); i++)
        b->cands.push_back((int16_t)(i + 1 == list.size() ? -(int32_t)list[i] : (int32_t)list[i]));
      stored[list] = result;
      b->n_lists++;
    }
    uint32_t slot = ((uint32_t)k.first * (uint32_t)k.second) % MD_TRANS_SIZE;
    uint32_t probe = 1;
    while (b->trans[slot][2] != 0) slot = slot + 1 == MD_TRANS_SIZE ? 0 : slot + 1, probe++;
    b->trans[slot][0] = (int16_t)k.first;
    b->trans[slot][1] = (int16_t)k.second;
    b->trans[slot][2] = result;
    b->n_keys++;
    if (probe > b->longest_probe) b->longest_probe = probe;
  }
}

uint32_t pool_text(md_built* b, std::map<std::string, uint32_t>* seen, const std::string& s, uint32_t user) {
  if (s.empty()) return 0;
  auto it = seen->find(s);
  if (it != seen->end()) return it->second;
  uint32_t at = b->pool_size;
  b->pool.push_back(s);
  b->pool_offsets.push_back(at);
  b->pool_users.push_back(user);
  b->pool_size += (uint32_t)s.size() + 1;
  (*seen)[s] = at;
  return at;
}

void fill_pool(md_desc* d, md_built* b) {
  std::map<std::string, uint32_t> seen;
  std::map<std::vector<uint32_t>, uint32_t> lists;
  b->pool.assign(1, "");
  b->pool_offsets.assign(1, 0);
  b->pool_users.assign(1, 0);
  b->pool_size = 1;
  for (size_t p = 1; p < d->patterns.size(); p++) {
    md_pattern_rec& r = d->patterns[p];
    uint32_t user = (uint32_t)p;
    r.w[MDW_TEMPLATE] = pool_text(b, &seen, r.tpl, user);
    r.w[MDW_TRAIL] = pool_text(b, &seen, r.trail, user);
    std::vector<uint32_t> offsets;
    for (const std::string& s : r.strings) offsets.push_back(pool_text(b, &seen, s, user));
    r.w[MDW_N_STRINGS] = (uint32_t)offsets.size();
    if (offsets.size() == 1) r.w[MDW_STRING] = offsets[0];
    if (offsets.size() < 2) continue;
    auto it = lists.find(offsets);
    if (it == lists.end()) {
      it = lists.emplace(offsets, (uint32_t)b->strlists.size()).first;
      b->strlists.insert(b->strlists.end(), offsets.begin(), offsets.end());
    }
    r.w[MDW_STRING] = it->second;
  }
}

}  // namespace

void md_build(md_desc* d, md_built* b) {
  collect_lists(d, b);
  place_keys(d, b);
  fill_pool(d, b);
  uint32_t percent = b->n_keys * 100 / MD_TRANS_SIZE;
  if (percent > 70) {
    md_at(d, md_pos{0, 1});
    msg_report(MSG_MD_LOAD, percent, b->longest_probe);
  }
}
