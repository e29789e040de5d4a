#include "core/url_fetch.h"

#include <utility>

#include "core/log.h"

namespace {
url_fetch_fn installed_fetcher;
url_capped_fetch_fn installed_capped_fetcher;
url_blocks_fetch_fn installed_blocks_fetcher;
url_file_fetch_fn installed_file_fetcher;
}  // namespace

void set_url_fetcher(url_fetch_fn fetcher) { installed_fetcher = std::move(fetcher); }

void set_capped_url_fetcher(url_capped_fetch_fn fetcher) { installed_capped_fetcher = std::move(fetcher); }

void set_blocks_url_fetcher(url_blocks_fetch_fn fetcher) { installed_blocks_fetcher = std::move(fetcher); }

void set_file_url_fetcher(url_file_fetch_fn fetcher) { installed_file_fetcher = std::move(fetcher); }

bool url_fetch_in_blocks(const WebUri& uri, url_body_sink sink, fetch_callback callback, const str& tag,
                         int max_body_bytes) {
  return installed_blocks_fetcher && installed_blocks_fetcher(uri, std::move(sink), callback, tag, max_body_bytes);
}

bool url_fetch_to_file(const WebUri& uri, const str& path, fetch_callback callback, const str& tag,
                       int max_body_bytes) {
  return installed_file_fetcher && installed_file_fetcher(uri, path, callback, tag, max_body_bytes);
}

void url_fetch_capped(const WebUri& uri, fetch_callback callback, const str& tag, int max_body_bytes) {
  if (!installed_capped_fetcher) {
    url_fetch(uri, callback, tag, 0);
    return;
  }
  installed_capped_fetcher(uri, callback, tag, max_body_bytes);
}

void url_fetch(const WebUri& uri, fetch_callback callback, const str& tag, int prompt_mode) {
  if (!installed_fetcher) {
    log_printf(LOG_ERROR, LOG_MOD_PHN, "url_fetch: no client to fetch %s://%s/%s\n", uri.GetScheme().c_str(),
               uri.GetHostPort().c_str(), uri.GetPathQuery().c_str());
    return;
  }
  installed_fetcher(uri, callback, tag, prompt_mode);
}
