// str and smap beside std::string and std::map doing the same work. Each
// pair is named <case>/str and <case>/std; after the runs the str/std ratio
// of every pair is printed (below 1: str is faster).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/support/ratio.h"
#include "core/smap.h"
#include "core/str.h"

namespace {

// At 7 characters this fits the small-string buffer of the common std::string implementations,
// while the 74 characters of kLong need a heap allocation there. The two copy cases therefore
// measure different paths.
const char kShort[] = "Call-ID";
const char kLong[] = "sip:alice.example-user@pbx.example.com;transport=tcp;lr;x-extra=1234567890";

// --- copy --------------------------------------------------------------------

void copy_short_str(benchmark::State& st) {
  str s(kShort);
  for (auto _ : st) {
    str c(s);
    // Makes the copy observable; otherwise the optimiser could drop the loop body.
    benchmark::DoNotOptimize(c);
  }
}
void copy_short_std(benchmark::State& st) {
  std::string s(kShort);
  for (auto _ : st) {
    std::string c(s);
    benchmark::DoNotOptimize(c);
  }
}
void copy_long_str(benchmark::State& st) {
  str s(kLong);
  for (auto _ : st) {
    str c(s);
    benchmark::DoNotOptimize(c);
  }
}
void copy_long_std(benchmark::State& st) {
  std::string s(kLong);
  for (auto _ : st) {
    std::string c(s);
    benchmark::DoNotOptimize(c);
  }
}

// --- substr ------------------------------------------------------------------

void substr_str(benchmark::State& st) {
  str s(kLong);
  for (auto _ : st) {
    str p = s.substr(4, 40);
    benchmark::DoNotOptimize(p);
  }
}
void substr_std(benchmark::State& st) {
  std::string s(kLong);
  for (auto _ : st) {
    // Skips "sip:" and takes 40 characters, up to and including ";trans", which is again too long
    // for the usual small-string buffer.
    std::string p = s.substr(4, 40);
    benchmark::DoNotOptimize(p);
  }
}

// --- find --------------------------------------------------------------------

std::string haystack() {
  std::string h;
  // The 40 Via lines push the Contact line to the very end: ten lines of 42 bytes and thirty of 43
  // put the match at offset 1710, so each search crosses nearly the whole text.
  for (int i = 0; i < 40; ++i) h += "Via: SIP/2.0/UDP 10.0.0." + std::to_string(i) + ";branch=z9hG4bK\r\n";
  return h + "Contact: <sip:bob@10.0.0.9>\r\n";
}

void find_exact_str(benchmark::State& st) {
  str h(haystack());
  str needle("Contact:");
  // The second argument asks for an exact match; the default folds case and would not be the same
  // work as std::string::find.
  for (auto _ : st) benchmark::DoNotOptimize(h.find(needle, true));
}
void find_exact_std(benchmark::State& st) {
  std::string h = haystack();
  std::string needle("Contact:");
  for (auto _ : st) benchmark::DoNotOptimize(h.find(needle));
}
// Case-insensitive search (the default for str) against the std way of
// doing it: search with a folding predicate.
void find_nocase_str(benchmark::State& st) {
  str h(haystack());
  str needle("contact:");
  for (auto _ : st) benchmark::DoNotOptimize(h.find(needle));
}
void find_nocase_std(benchmark::State& st) {
  std::string h = haystack();
  std::string needle("contact:");
  // The casts are needed because std::tolower is undefined for negative values, which a plain char
  // can hold.
  auto eq = [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); };
  for (auto _ : st) benchmark::DoNotOptimize(std::search(h.begin(), h.end(), needle.begin(), needle.end(), eq));
}

// --- field -------------------------------------------------------------------

const char kFields[] = "  alpha beta  gamma delta epsilon";

void field_str(benchmark::State& st) {
  str s(kFields);
  for (auto _ : st) {
    // Fields count from 0, so index 3 is "delta".
    str f = s.field(3, ' ');
    benchmark::DoNotOptimize(f);
  }
}
// The same rule (leading separators skipped, runs count as one) with
// std::string.
std::string std_field(const std::string& s, int index, char sep) {
  // With kFields and index 3, the field starts found at i are 2, 8, 14 and 20. At k = 3 the next
  // separator is at 25, so substr(20, 5) returns "delta".
  size_t i = 0;
  for (int k = 0;; ++k) {
    i = s.find_first_not_of(sep, i);
    // An index past the last field ends here with an empty string, as does a text that is empty or
    // holds only separators.
    if (i == std::string::npos) return std::string();
    size_t j = s.find(sep, i);
    // The last field has no separator after it, so it runs to the end of the text.
    if (j == std::string::npos) j = s.size();
    if (k == index) return s.substr(i, j - i);
    i = j;
  }
}
void field_std(benchmark::State& st) {
  std::string s(kFields);
  for (auto _ : st) {
    std::string f = std_field(s, 3, ' ');
    benchmark::DoNotOptimize(f);
  }
}

// --- smap --------------------------------------------------------------------

std::vector<std::string> map_keys() {
  std::vector<std::string> keys;
  // 7919 shares no factor with 100000, so the 1000 numbers are all different and the maps end up
  // with 1000 entries. For i = 13, 102947 gives "header-name-2947". The largest product, 7911081,
  // fits an int.
  for (int i = 0; i < 1000; ++i) keys.push_back("header-name-" + std::to_string(i * 7919 % 100000));
  // The fixed seed gives the same key order on each call, so the str and std cases insert and look
  // up in the same sequence.
  std::mt19937 rng(7);
  std::shuffle(keys.begin(), keys.end(), rng);
  return keys;
}

void map_insert_str(benchmark::State& st) {
  std::vector<str> keys;
  for (const auto& k : map_keys()) keys.emplace_back(k);
  str value("value");
  for (auto _ : st) {
    // A new map for each iteration, so the measured time covers its construction and destruction
    // as well as 1000 inserts.
    smap<str, str> m;
    for (const str& k : keys) m.insert(k, value);
    benchmark::DoNotOptimize(m.count());
  }
}
void map_insert_std(benchmark::State& st) {
  std::vector<std::string> keys = map_keys();
  std::string value("value");
  for (auto _ : st) {
    std::map<std::string, std::string> m;
    for (const std::string& k : keys) m[k] = value;
    benchmark::DoNotOptimize(m.size());
  }
}
void map_find_str(benchmark::State& st) {
  std::vector<str> keys;
  smap<str, str> m;
  for (const auto& k : map_keys()) {
    keys.emplace_back(k);
    // Filling happens before the timed loop; only the lookups are measured.
    m.insert(keys.back(), str("value"));
  }
  for (auto _ : st) {
    // One iteration looks up all 1000 keys, each of them present, so the reported time is for 1000
    // hits and not for one.
    for (const str& k : keys) benchmark::DoNotOptimize(m.find(k));
  }
}
void map_find_std(benchmark::State& st) {
  std::vector<std::string> keys = map_keys();
  std::map<std::string, std::string> m;
  for (const auto& k : keys) m[k] = "value";
  for (auto _ : st) {
    for (const std::string& k : keys) benchmark::DoNotOptimize(m.find(k));
  }
}

struct bench_pair {
  const char* name;
  void (*with_str)(benchmark::State&);
  void (*with_std)(benchmark::State&);
};

// The names are also the keys of the final table: main adds the same suffixes when registering and
// when asking for the times.
const bench_pair kPairs[] = {
    {"copy short", copy_short_str, copy_short_std},
    {"copy long", copy_long_str, copy_long_std},
    {"substr", substr_str, substr_std},
    {"find exact", find_exact_str, find_exact_std},
    {"find nocase", find_nocase_str, find_nocase_std},
    {"field", field_str, field_std},
    {"smap insert 1000", map_insert_str, map_insert_std},
    {"smap find 1000", map_find_str, map_find_std},
};

}  // namespace

int main(int argc, char** argv) {
  for (const bench_pair& p : kPairs) {
    benchmark::RegisterBenchmark((std::string(p.name) + "/str").c_str(), p.with_str);
    benchmark::RegisterBenchmark((std::string(p.name) + "/std").c_str(), p.with_std);
  }
  benchmark::Initialize(&argc, argv);
  bench::ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n%-20s %12s %12s %8s\n", "case", "str ns", "std ns", "str/std");
  for (const bench_pair& p : kPairs) {
    double a, b;
    // When times_of returns false the row is left out, and a and b, which have no initial value,
    // are not read.
    if (!reporter.times_of(std::string(p.name) + "/str", std::string(p.name) + "/std", a, b)) continue;
    // The mark needs more than twice the time: 250 against 100 ns prints 2.50 and the mark, 200
    // against 100 does not.
    std::printf("%-20s %12.1f %12.1f %8.2f%s\n", p.name, a, b, a / b, a > 2 * b ? "  (over 2x)" : "");
  }
  benchmark::Shutdown();
  return 0;
}
