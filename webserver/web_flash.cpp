// The flash image download: the root file system is remounted read-only,
// the partition is sent in chunks as the connection drains, and the file
// system is made writable again when the image is out or the connection
// went away.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/host_devices.h"
#include "platform/platform.h"
#include "sip/sip_interface.h"
#include "webserver/web_files.h"
#include "webserver/web_private.h"

namespace {

constexpr int kChunkBytes = 1024;
// Chunks are read while less than this waits to be sent.
constexpr int kQueuedBytes = 65536;
constexpr int kPollMs = 5;

}  // namespace

void webserver::remount_writable() {
  if (!platform::privileged_remount_root(false)) {
    WEB_LOG(LOG_NOTICE, "Could not remount falsh partition read write. Reboot Phone.\n");
    if (!closing_) links_.sip.reboot_request(true, false);
    return;
  }
  WEB_LOG(LOG_NOTICE, "Flash partition is writable again\n");
}

struct webserver::flash_download {
  TplSocket* connection = nullptr;
  int fd = -1;
  int chunks = 0;
  timeout timer;
};

void webserver::start_flash_download(TplSocket& connection) {
  WEB_LOG(LOG_NOTICE, "Preparing download of flash partition\n");
  const str file = html_dir() + "flash_partition";
  auto not_found = [&] {
    send_response(connection, error_page("HTTP/1.1 404 Not Found\r\n", "File " + html_escape(file, false) + " not found"));
    finish_response(connection);
  };
  if (!setting_on(sid::admin_mode)) return not_found();
  WEB_LOG(LOG_NOTICE, "Remount flash partition read only\n");
  if (!platform::privileged_remount_root(true)) {
    WEB_LOG(LOG_NOTICE, "Could not mount flash partition. Return value %d\n", -1);
    return not_found();
  }
  int fd = ::open(platform_path("/dev/mtd2").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    WEB_LOG(LOG_NOTICE, "Could not open flash partition. Error: %s\n", strerror(errno));
    remount_writable();
    return not_found();
  }
  WEB_LOG(LOG_NOTICE, "Successfully opened flash partition\n");
  off_t size = lseek(fd, 0, SEEK_END);
  lseek(fd, 0, SEEK_SET);
  send_response(connection, str::format(
      "HTTP/1.1 200 Ok\r\nServer: qelt embedded\r\nContent-Type: application/binary\r\nCache-Control: "
      "no-cache\r\nCache-Control: no-store\r\nContent-Length: %ld\r\n\r\n",
      static_cast<long>(size < 0 ? 0 : size)), true);
  auto* d = new flash_download;
  d->connection = &connection;
  d->fd = fd;
  flash_downloads_.push_back(d);
  d->timer.start(__FILE__, __LINE__, __func__, 0, on_flash_timer, 0, this, d);
}

void webserver::on_flash_timer(void* self, void* download) {
  auto* ws = static_cast<webserver*>(self);
  auto* d = static_cast<flash_download*>(download);
  char buf[kChunkBytes];
  bool done = false;
  while (d->connection->sendBufferLength() < kQueuedBytes) {
    ssize_t n = ::read(d->fd, buf, sizeof(buf));
    if (n <= 0) {
      done = true;
      break;
    }
    ++d->chunks;
    d->connection->send(str(buf, static_cast<int>(n)));
    // A failed send disconnects, and the disconnect event ends the download.
    if (!ws->flash_downloads_.contains(d)) return;
  }
  if (!done) {
    d->timer.start(__FILE__, __LINE__, __func__, kPollMs, on_flash_timer, 0, ws, d);
    return;
  }
  WEB_LOG(LOG_NOTICE, "Partition image has been send out in %d chunks\n", d->chunks);
  TplSocket* connection = d->connection;
  ws->forget_connection(connection);
  connection->disconnect(false);
  connection->deleteLater();
}

void webserver::forget_connection(TplSocket* connection) {
  web_files::forget(connection);
  for (auto it = flash_downloads_.begin(); it.valid();) {
    flash_download* d = *it;
    if (connection != nullptr && d->connection != connection) {
      ++it;
      continue;
    }
    it = flash_downloads_.erase(it);
    d->timer.stop();
    ::close(d->fd);
    delete d;
    remount_writable();
  }
}
