// XML documents (settings files, provisioning, XML applications): the
// lenient parser, its serialiser, the strict check and the recovering
// reader of damaged settings files.

#include "fuzz_common.h"
#include "xml/xml_recover.h"
#include "xml/xml_tree.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_quiet();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const str text = fuzz_input(data, size);
  xml_tree tree(text, true);
  xml_tree again(tree.ToString(false), true);
  (void)xml_unescape(text, false);
  (void)xml_escape(text, true, false, false);
  int offset = -1;
  (void)xml_well_formed(text, &offset);
  xml_recovery r = xml_recover_document(text);
  (void)r.root.ToString(false);
  return 0;
}
