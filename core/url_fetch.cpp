#include "core/url_fetch.h"

#include <utility>

#include "core/log.h"

bool url_fetcher::fetch_in_blocks(const WebUri& uri, url_body_sink sink, fetch_callback callback, const str& tag,
                                  int max_body_bytes) const {
  return blocks && blocks(uri, std::move(sink), callback, tag, max_body_bytes);
}

bool url_fetcher::fetch_to_file(const WebUri& uri, const str& path, fetch_callback callback, const str& tag,
                                int max_body_bytes) const {
  return to_file && to_file(uri, path, callback, tag, max_body_bytes);
}

void url_fetcher::fetch_capped(const WebUri& uri, fetch_callback callback, const str& tag, int max_body_bytes) const {
  if (!capped) {
    fetch(uri, callback, tag, 0);
    return;
  }
  capped(uri, callback, tag, max_body_bytes);
}

void url_fetcher::fetch(const WebUri& uri, fetch_callback callback, const str& tag, int prompt_mode) const {
  if (!whole) {
    log_printf(LOG_ERROR, LOG_MOD_PHN, "url_fetch: no client to fetch %s://%s/%s\n", uri.GetScheme().c_str(),
               uri.GetHostPort().c_str(), uri.GetPathQuery().c_str());
    return;
  }
  whole(uri, callback, tag, prompt_mode);
}
