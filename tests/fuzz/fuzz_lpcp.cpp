// Bytes on the LPCP link and SIP streams: the one framer cuts them into
// messages, whatever arrives in whatever pieces.

#include "core/message.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_quiet();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte splits the input in two arrivals.
  const str all = fuzz_input(data, size);
  const int cut = size > 0 ? data[0] % (static_cast<int>(size) + 1) : 0;
  for (bool need_length : {false, true}) {
    str stream = all.left(cut);
    str message;
    while (take_first_message(stream, message, need_length, length_header::content_length_or_l)) {
      (void)message_headers(message);
      (void)message_body(message);
    }
    stream = stream + all.substr(cut);
    int guard = 0;
    while (take_first_message(stream, message, need_length, length_header::content_length_or_l) && ++guard < 100000) {
      (void)message_header_end(message);
      (void)message_body(message);
    }
  }
  str body = all, part, type, headers;
  int guard = 0;
  while (mime_extract_part(part, body, str("boundary=b"), type, list<str>(), headers) && ++guard < 10000) {
  }
  return 0;
}
