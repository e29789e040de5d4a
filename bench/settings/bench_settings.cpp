// The settings store: loading big settings documents, reads and writes by
// id and by name, and the name index beside a plain scan.

#include <benchmark/benchmark.h>

#include "core/log.h"
#include "settings/settings.h"
#include "settings/settings_private.h"

namespace {

// A phone-settings document of about `bytes` bytes over every scalar.
str make_config(int bytes) {
  // A store with defaults supplies the element names, so the document follows the settings table
  // without a list of its own.
  settings names;
  names.reset_to_defaults(str());
  str doc("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<phone-settings e=\"2\">\r\n");
  str filler(' ', 0);
  // Both loops test the length, so the text stops at the first element that reaches the limit and
  // overshoots by at most that element and the closing tag. When the ids run out, another round
  // repeats the names with a different number in the value.
  for (int round = 0; doc.length() < bytes; ++round) {
    for (int id = 0; id < kScalarSettingCount && doc.length() < bytes; ++id) {
      const str& name = names.record(id).name;
      if (name == "unused_setting") continue;
      doc += str::format("<%s perm=\"RW\">value %d of %s, some text to fill the file</%s>\r\n", name,
                         round, name, name);
    }
  }
  doc += "</phone-settings>\r\n";
  return doc;
}

str make_fkeys(int bytes) {
  str doc("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<functionKeys e=\"2\">\r\n");
  // Indexes run from 0 to 137 and then start over with the next round, so a long document sets the
  // same key more than once. Key 5 has number 1005 in every round.
  for (int round = 0; doc.length() < bytes; ++round)
    for (int k = 0; k < 138 && doc.length() < bytes; ++k)
      doc += str::format(
          "<fkey idx=\"%d\" context=\"1\" label=\"Key %d\" perm=\"RW\"><key type=\"speed\" "
          "number=\"%d\" round=\"%d\"/></fkey>\r\n",
          k, k, 1000 + k, round);
  doc += "</functionKeys>\r\n";
  return doc;
}

// Time per single read, write or lookup.
void per_op(benchmark::State& state, int ops) {
  state.SetItemsProcessed(state.iterations() * ops);
  // The inverted rate gives time per operation: 100 iterations of 10000 operations in 10 ms come
  // out as 10 ns. One iteration covers many operations, so the iteration time alone would not show
  // this.
  state.counters["per_op"] = benchmark::Counter(static_cast<double>(state.iterations()) * ops,
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The global object's constructor runs during static initialisation, so logging is turned down
// before any benchmark starts.
struct quiet {
  quiet() {
    log_set_stderr(false);
    log_set_level(LOG_ALERT);
  }
} quiet_logs;

void BM_LoadConfig200k(benchmark::State& state) {
  str doc = make_config(200 * 1024);
  for (auto _ : state) {
    // A new store for each pass means no load meets values left by the last one; creating it and
    // setting the defaults are included in the time.
    settings set;
    set.reset_to_defaults(str());
    benchmark::DoNotOptimize(set.read_xml_text(doc, 1));
  }
  // Uses the real length of the document, which is a little over the size asked for.
  state.SetBytesProcessed(state.iterations() * doc.length());
}
BENCHMARK(BM_LoadConfig200k)->Unit(benchmark::kMillisecond);

void BM_LoadFkeys150k(benchmark::State& state) {
  str doc = make_fkeys(150 * 1024);
  for (auto _ : state) {
    settings set;
    set.reset_to_defaults(str());
    benchmark::DoNotOptimize(set.read_xml_text(doc, 1));
  }
  state.SetBytesProcessed(state.iterations() * doc.length());
}
BENCHMARK(BM_LoadFkeys150k)->Unit(benchmark::kMillisecond);

void BM_ReadById(benchmark::State& state) {
  settings set;
  set.reset_to_defaults(str());
  // The remainder walks through the scalar ids in turn, so the figure is an average over the table
  // and not the cost of one entry.
  for (auto _ : state)
    for (int i = 0; i < 10000; ++i) benchmark::DoNotOptimize(set.get_value(i % kScalarSettingCount));
  per_op(state, 10000);
}
BENCHMARK(BM_ReadById);

void BM_WriteById(benchmark::State& state) {
  settings set;
  set.reset_to_defaults(str());
  // Alternating two values makes each write differ from the one before it, also across passes: a
  // pass ends on beta and the next begins with alpha.
  str values[2] = {"alpha", "beta"};
  for (auto _ : state)
    for (int i = 0; i < 10000; ++i) set.set_value(sid::phone_name, values[i & 1], false, true);
  per_op(state, 10000);
}
BENCHMARK(BM_WriteById);

// The loops pick a name with i & 7 and copy into arrays of 8, so the number of entries has to stay
// at eight unless those change too.
const char* const kNames[] = {"language", "webserver_type", "dial_from_wui", "ldap_password",
                              "user_host3", "fkey[12]", "LED_ON", "sip_health_check_max_time"};

void BM_ReadByName(benchmark::State& state) {
  settings set;
  set.reset_to_defaults(str());
  // The names are converted before the loop, so building strings is not counted as lookup time.
  str names[8];
  for (int i = 0; i < 8; ++i) names[i] = kNames[i];
  for (auto _ : state)
    for (int i = 0; i < 10000; ++i) benchmark::DoNotOptimize(set.get_value_by_name(names[i & 7]));
  per_op(state, 10000);
}
BENCHMARK(BM_ReadByName);

void BM_WriteByName(benchmark::State& state) {
  settings set;
  set.reset_to_defaults(str());
  str names[2] = {"phone_name", "user_realname4"};
  // Bit 0 of i picks the name and bit 1 the value, giving phone_name alpha, user_realname4 alpha,
  // phone_name beta, user_realname4 beta. Using bit 0 for both would write the same value to a
  // name each time.
  str values[2] = {"alpha", "beta"};
  for (auto _ : state)
    for (int i = 0; i < 10000; ++i) set.set_by_name(names[i & 1], values[(i >> 1) & 1], -1);
  per_op(state, 10000);
}
BENCHMARK(BM_WriteByName);

// find_setting through the name index, and the plain case-blind scan it
// replaces, over the same names.
void BM_FindSettingIndexed(benchmark::State& state) {
  settings set;
  set.reset_to_defaults(str());
  str names[8];
  for (int i = 0; i < 8; ++i) names[i] = kNames[i];
  for (auto _ : state)
    for (int i = 0; i < 10000; ++i) benchmark::DoNotOptimize(set.find_setting(names[i & 7]));
  per_op(state, 10000);
}
BENCHMARK(BM_FindSettingIndexed);

// Keeps the names, order and count of the indexed case, so the two per_op figures can be compared
// directly.
void BM_FindSettingLinearScan(benchmark::State& state) {
  settings set;
  set.reset_to_defaults(str());
  str names[8];
  for (int i = 0; i < 8; ++i) names[i] = kNames[i];
  for (auto _ : state)
    for (int i = 0; i < 10000; ++i) benchmark::DoNotOptimize(find_setting_linear(set, names[i & 7]));
  per_op(state, 10000);
}
BENCHMARK(BM_FindSettingLinearScan);

}  // namespace
