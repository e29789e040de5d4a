#pragma once
// The files the web server serves. A file is looked up through a small
// cache that keeps it open: it is checked with one fstat (device, inode,
// size, times and links left) once in each loop pass that asks for it; only when that changed is
// it confined to its folder again (links resolved), opened and read. Files up to kWholeBytes are kept whole, at most
// kCachedBytes of them in all; a larger file is never held: over plain
// TCP the kernel sends it from its own cache (sendfile), over TLS it is
// sent in blocks of kBlockBytes; either goes on when the connection has
// written out what it had.

#include <cstdint>
#include <ctime>

#include "core/str.h"

class TplSocket;

namespace web_files {

constexpr int kWholeBytes = 64 * 1024;
constexpr long kCachedBytes = 1024 * 1024;
constexpr int kMaxEntries = 32;
constexpr int kBlockBytes = 128 * 1024;

struct served_file {
  bool whole = false;  // content holds the whole file
  str content;
  int64_t size = 0;
  time_t modified = 0;
  str last_modified;  // the modification time as an HTTP date
  // Whole answers built from a cached whole file, one for each connection
  // line (the pointer the server's connection_line gave), kept with the
  // file while it is unchanged.
  const char* answer_lines[2] = {};
  str answers[2];
};

// The file (an absolute path of the system) when it exists, is a regular
// file and lies inside `dir` with every link resolved; false otherwise
// (out untouched).
[[nodiscard]] bool find(const str& file, const str& dir, served_file& out);
// The whole content of a file found by `find`, also one too large to be
// kept; empty when it cannot be read.
str whole_content(const str& file, const served_file& found);
// The answer kept for a file found by `find` with this connection line;
// empty when none was kept.
const str& kept_answer(const served_file& found, const char* line);
// Keeps `answer`, built from `found` as `find` gave it for `file`, with the
// cached file, unless the cache no longer holds that content or has no
// room for it.
void keep_answer(const str& file, const served_file& found, const char* line, const str& answer);
// RFC 7231 IMF-fixdate.
str http_date(time_t t);
// Forgets every cached file.
void clear();
// The server may have changed files: the next request checks again, also
// within the same loop pass.
void recheck();

// Called when a stream has sent all its bytes.
using stream_done = void (*)(TplSocket& connection);
// Sends `head` and then `size` bytes of the file in blocks; `done` runs
// once the last block is queued. A file that has become shorter meanwhile
// closes the connection. False, nothing sent, when the file cannot be
// opened.
[[nodiscard]] bool stream(TplSocket& connection, const str& head, const str& file, int64_t size, stream_done done);
// A stream runs on the connection: its next response must wait.
bool streaming(const TplSocket* connection);
// Ends the stream of the connection (every stream for null) without
// calling its `done`.
void forget(TplSocket* connection);

}  // namespace web_files
