// The XML parser and serialiser beside libxml2 doing the same work on the
// same bytes. Each pair is named <case>/xml_tree and <case>/libxml2; after
// the runs the ratio of every pair is printed (below 1: xml_tree is faster).
// libxml2 is linked into this benchmark only.

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/ratio.h"
#include "core/log.h"
#include "xml/read_xml.h"
#include "xml/xml_tree.h"

namespace {

// A settings document of about 200 KB: the layout the settings writers use.
const std::string& settings_document() {
  // Built once, on the first call. The benchmark functions make that call before their timed loop
  // starts, so building the text is in no figure.
  static const std::string doc = [] {
    std::string d = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<settings e=\"2\">\r\n  <phone-settings>\r\n";
    // The size is tested before each line is added, so the text ends a little above 204,800 bytes.
    // Names repeat every 400 lines and idx runs from 1 to 12: i = 413 gives setting_13 with idx 6.
    for (int i = 0; d.size() < 200 * 1024; ++i) {
      // Each value carries a character reference and an escaped ampersand, so escaped text is part
      // of the measured work.
      d += "    <setting_" + std::to_string(i % 400) + " idx=\"" + std::to_string(i % 12 + 1) +
           "\" perm=\"RW\">value " + std::to_string(i) + " J&#252;rgen &amp; Co</setting_" +
           std::to_string(i % 400) + ">\r\n";
    }
    d += "  </phone-settings>\r\n</settings>";
    return d;
  }();
  return doc;
}

// A GUI language file of 1,000 entries.
const std::string& language_document() {
  static const std::string doc = [] {
    std::string d = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<phrases e=\"2\">\r\n";
    for (int i = 0; i < 1000; ++i)
      d += "  <phrase n=\"text_key_" + std::to_string(i) + "\" t=\"Translated text number " + std::to_string(i) +
           " &amp; caf&#233;\"/>\r\n";
    d += "</phrases>";
    return d;
  }();
  return doc;
}

void parse_tree(benchmark::State& st, const std::string& doc) {
  // Converted outside the loop, so only building and destroying the tree is timed.
  str text(doc);
  for (auto _ : st) {
    xml_tree t(text, true);
    benchmark::DoNotOptimize(t);
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(doc.size()));
}

void parse_libxml2(benchmark::State& st, const std::string& doc) {
  for (auto _ : st) {
    xmlDocPtr d = xmlReadMemory(doc.data(), static_cast<int>(doc.size()), "bench.xml", nullptr, XML_PARSE_NONET);
    benchmark::DoNotOptimize(d);
    // Freed inside the loop because the tree in parse_tree is destroyed in each round too; both
    // figures then cover the same lifetime.
    xmlFreeDoc(d);
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(doc.size()));
}

void write_tree(benchmark::State& st, const std::string& doc) {
  // Parsed once before the loop: the figure is for serialising alone.
  xml_tree t(str(doc), true);
  for (auto _ : st) {
    str out = t.ToString(true);
    benchmark::DoNotOptimize(out);
  }
}

void write_libxml2(benchmark::State& st, const std::string& doc) {
  // XML_PARSE_NOBLANKS drops the whitespace between elements. libxml2 does not indent around text
  // nodes, so with the blanks kept the format flag of the dump below would have little effect.
  xmlDocPtr d = xmlReadMemory(doc.data(), static_cast<int>(doc.size()), "bench.xml", nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOBLANKS);
  for (auto _ : st) {
    xmlChar* out = nullptr;
    int size = 0;
    xmlDocDumpFormatMemory(d, &out, &size, 1);
    benchmark::DoNotOptimize(out);
    // The dump allocates a new buffer in each round and the caller owns it; without this call
    // memory would grow with the number of iterations.
    xmlFree(out);
  }
  xmlFreeDoc(d);
}

// The language lookup as the program does it: parse, then read the two
// attributes of every entry, decoded.
void language_read_xml(benchmark::State& st) {
  str text(language_document());
  for (auto _ : st) {
    list<str> values = read_xml(text, str("phrases"), str("phrase"), str("n"), str("t"), false);
    benchmark::DoNotOptimize(values);
  }
}

void language_libxml2(benchmark::State& st) {
  const std::string& doc = language_document();
  for (auto _ : st) {
    std::vector<std::string> values;
    xmlDocPtr d = xmlReadMemory(doc.data(), static_cast<int>(doc.size()), "bench.xml", nullptr, XML_PARSE_NONET);
    for (xmlNodePtr n = xmlDocGetRootElement(d)->children; n != nullptr; n = n->next) {
      // The line breaks between the entries are text nodes in this tree, since XML_PARSE_NOBLANKS
      // is not given here.
      if (n->type != XML_ELEMENT_NODE) continue;
      for (const char* name : {"n", "t"}) {
        xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
        // xmlGetProp returns a decoded copy that has to be freed, or null for a missing attribute.
        // Null becomes an empty text, so an entry adds two values in either case.
        values.emplace_back(v ? reinterpret_cast<const char*>(v) : "");
        xmlFree(v);
      }
    }
    xmlFreeDoc(d);
    benchmark::DoNotOptimize(values);
  }
}

// One case done both ways. The name is the prefix under which main registers the two benchmarks
// and later finds their times again.
struct bench_pair {
  const char* name;
  void (*ours)(benchmark::State&);
  void (*theirs)(benchmark::State&);
};

// The lambdas capture nothing, so they convert to the plain function pointers of bench_pair.
const bench_pair kPairs[] = {
    {"parse settings 200KB", [](benchmark::State& s) { parse_tree(s, settings_document()); },
     [](benchmark::State& s) { parse_libxml2(s, settings_document()); }},
    {"write settings 200KB", [](benchmark::State& s) { write_tree(s, settings_document()); },
     [](benchmark::State& s) { write_libxml2(s, settings_document()); }},
    {"parse language 1000", [](benchmark::State& s) { parse_tree(s, language_document()); },
     [](benchmark::State& s) { parse_libxml2(s, language_document()); }},
    {"write language 1000", [](benchmark::State& s) { write_tree(s, language_document()); },
     [](benchmark::State& s) { write_libxml2(s, language_document()); }},
    {"read language 1000", language_read_xml, language_libxml2},
};

}  // namespace

int main(int argc, char** argv) {
  log_set_level(LOG_WARN);  // the parser's debug lines are not what is measured
  for (const bench_pair& p : kPairs) {
    benchmark::RegisterBenchmark((std::string(p.name) + "/xml_tree").c_str(), p.ours);
    benchmark::RegisterBenchmark((std::string(p.name) + "/libxml2").c_str(), p.theirs);
  }
  benchmark::Initialize(&argc, argv);
  bench::ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n%-22s %14s %14s %8s\n", "case", "xml_tree ns", "libxml2 ns", "ratio");
  for (const bench_pair& p : kPairs) {
    double a, b;
    // A benchmark left out by a command-line filter has no stored time; its case is then missing
    // from the table.
    if (!reporter.times_of(std::string(p.name) + "/xml_tree", std::string(p.name) + "/libxml2", a, b)) continue;
    // For example, 300 ns against 200 ns prints 1.50 and the "(slower)" mark.
    std::printf("%-22s %14.0f %14.0f %8.2f%s\n", p.name, a, b, a / b, a > b ? "  (slower)" : "");
  }
  // Releases libxml2's global state, so it has to follow the last benchmark that parses.
  xmlCleanupParser();
  benchmark::Shutdown();
  return 0;
}
