// The update at start: fetch by HTTP and TFTP, verification before any
// erase, flashing into the file-backed MTD and the recorded outcome.

#include <sys/resource.h>

#include <filesystem>

#include "support/heap_growth.h"
#include "update_fixture.h"

namespace {

// Byte i is seed + 13 * i cut to eight bits, so payload(3000, 'a') starts 97, 110, 123. As 13 is
// odd, the pattern repeats after 256 bytes and no two neighbours are equal, which makes lost or
// swapped bytes show in a comparison.
std::string payload(size_t n, char seed) {
  std::string p;
  for (size_t i = 0; i < n; ++i) p.push_back(static_cast<char>(seed + i * 13));
  return p;
}

std::string text_of(const image_file& image) { return std::string(image.text(0, image.size()).view()); }

// The body fetch_file takes ("" when it fails).
std::string fetched(const std::string& url, const std::string& server) {
  // The image goes in unopened: fetch_file has to set it up itself, while the direct http_get
  // calls below open theirs first. An empty result also stands for an empty body, so callers use
  // "" just where the fetch must fail.
  image_file image;
  return fetch_file(url.c_str(), server.c_str(), true, 0, image) ? text_of(image) : std::string();
}

TEST_F(UpdateTest, HttpGetRequestsThroughServerOrProxy) {
  int port = serve_http({ok_response("abc"), ok_response("def")});
  ASSERT_GT(port, 0);
  std::string host = "127.0.0.1:" + std::to_string(port);
  image_file first, second;
  ASSERT_TRUE(first.open_new() && second.open_new());
  // The server is the URL's own host, so the request line must carry the bare path, and the Host
  // header drops the port.
  EXPECT_EQ(http_get(("http://" + host + "/images/fw.bin").c_str(), host.c_str(), 0, first), 200);
  EXPECT_EQ(text_of(first), "abc");
  // Set between the two requests, so that the first goes direct and the second through the proxy.
  config("http_proxy", host);
  // Both addresses come from a range reserved for documentation, so "def" can arrive through the
  // proxy alone.
  EXPECT_EQ(http_get("http://192.0.2.5:8080/images/fw.bin", "192.0.2.99", 0, second), 200);
  EXPECT_EQ(text_of(second), "def");
  std::string requests = read_host_file("/requests");
  EXPECT_NE(requests.find("GET /images/fw.bin HTTP/1.1\r\n"), std::string::npos) << requests;
  EXPECT_NE(requests.find("Host: 127.0.0.1\r\n"), std::string::npos);
  // A proxy needs the absolute URL in the request line. Host names the URL's host without its
  // port, not the server argument.
  EXPECT_NE(requests.find("GET http://192.0.2.5:8080/images/fw.bin HTTP/1.1\r\nUser-Agent: Mozilla/4.0 (compatible; "
                          "qelt lid 5.2.6.14.3)\r\nHost: 192.0.2.5\r\n"),
            std::string::npos);
  EXPECT_NE(requests.find("Proxy-Connection: keep-alive\r\n"), std::string::npos);
}

TEST_F(UpdateTest, FetchTakesOnlyCompleteBodies) {
  // An empty body marks a response that must be refused. Without a length, the close of the
  // connection ends the body; with a length of 20, five bytes are too few. Chunks of 4 and 3 bytes
  // join to "chunked" with the extension x=1 ignored, but without the zero chunk the body counts
  // as cut.
  struct {
    std::string response;
    std::string body;
  } cases[] = {
      {ok_response("image"), "image"},
      {"HTTP/1.0 200 OK\r\n\r\nuntil close", "until close"},
      {"HTTP/1.1 200 OK\r\nContent-Length: 20\r\n\r\nshort", ""},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nchun\r\n3;x=1\r\nked\r\n0\r\n\r\n", "chunked"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nchun\r\n", ""},
      {"HTTP/1.1 500 Oops\r\nContent-Length: 0\r\n\r\n", ""},
  };
  for (const auto& c : cases) {
    int port = serve_http({c.response});
    std::string host = "127.0.0.1:" + std::to_string(port);
    EXPECT_EQ(fetched("http://x/f", host), c.body) << c.response;
  }
  // A missing file is shown with the URL.
  int port = serve_http({"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"});
  EXPECT_TRUE(fetched("http://x/", "127.0.0.1:" + std::to_string(port)).empty());
  EXPECT_STREQ(lcd_row_text(1).c_str(), "File not found:");
  EXPECT_STREQ(lcd_row_text(6).c_str(), "   Press any key.");
  // The URL ended in a slash and named no file, so the request has to ask for this default name.
  EXPECT_NE(read_host_file("/requests").find("GET /qelt456.htm HTTP/1.1"), std::string::npos);
}

class ImageFlashTest : public UpdateTest {
 protected:
  // Call it before each check_update: it queues a single response, and a run clears update_host_f
  // again. The connection goes to update_host_f, so the host in the firmware URL is not looked up.
  void serve(const std::string& image) {
    int port = serve_http({ok_response(image)});
    config("update_host_f", "127.0.0.1:" + std::to_string(port));
    config("firmware", "http://updates.example/fw.bin");
  }
  std::string mtd(int n) { return read_host_file("/dev/mtd" + std::to_string(n)); }
};

TEST_F(ImageFlashTest, SignedBootImageIsWrittenAndRecorded) {
  std::string boot = payload(3000, 'a');
  serve(signed_image(image_block_bytes(kImageBoot, boot)));
  check_update();
  std::string flash = mtd(0);
  // Fatal on a mismatch, because the index behind the payload below needs a flash of full size.
  ASSERT_EQ(flash.size(), 1024u * 1024u);
  EXPECT_EQ(flash.substr(0, boot.size()), boot);
  // The first byte behind the 3000 written ones must read as erased flash.
  EXPECT_EQ(flash[boot.size()], '\xff');
  EXPECT_EQ(get_setting("swupd_failed").length(), 0);
  // With the host emptied, the next start finds no update to do and does not flash the same image
  // again.
  EXPECT_NE(read_host_file("/qeltconfig/config.xml").find("<update_host_f perm=\"R\"></update_host_f>"),
            std::string::npos);
  EXPECT_STREQ(lcd_row_text(1).c_str(), "Update Successful");
  EXPECT_TRUE(lid_reboot_requested());
}

TEST_F(ImageFlashTest, RefusedImagesEraseNothing) {
  std::string boot = payload(3000, 'a');
  std::string good = signed_image(image_block_bytes(kImageBoot, boot));
  std::string tampered = good;
  // One payload word changed, its block checksum fixed: only the
  // signature tells.
  size_t at = good.size() - 100;
  // 100 bytes before the end is byte 2900 of the 3000-byte payload, which closes the image.
  tampered[at] = static_cast<char>(tampered[at] + 1);
  // The checksum is four big-endian bytes starting 16 bytes before the payload, here 3016 bytes
  // from the end. Without this repair the checksum test could refuse the image and the signature
  // would go untested.
  tampered.replace(tampered.size() - boot.size() - 16, 4, be32(payload_checksum(tampered.substr(tampered.size() - boot.size()))));
  // The first block stays good, and the pair is signed after the damage, so the signature holds.
  // An update that flashed block by block would have overwritten mtd0 before it met the bad second
  // block.
  std::string second_bad = image_block_bytes(kImageBoot, boot) + image_block_bytes(kImageFirmware, payload(2000, 'b'));
  second_bad[second_bad.size() - 1] ^= 0x40;  // the second block's checksum breaks
  struct {
    const char* what;
    std::string image;
    bool with_key;
    const char* shown;
  } cases[] = {
      {"tampered", tampered, true, "bad signature - aborted"},
      {"no key", good, false, "no update key - aborted"},
      {"other model", signed_image(image_block_bytes(kImageBoot, boot), "other9"), true, "wrong model - aborted"},
      {"unsigned", image_block_bytes(kImageBoot, boot), true, "unsigned image - aborted"},
      {"second block", signed_image(second_bad), true, " CRC error - aborted."},
      {"type 7", signed_image(image_block_bytes(7, boot)), true, "wrong image - aborted"},
      {"extra bytes", signed_image(image_block_bytes(kImageBoot, boot) + "tail"), true, "wrong image - aborted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The marker and the empty outcome are set anew for each case; otherwise the "true" left by
    // the case before would hide a missing record.
    write_host_file("/dev/mtd0", "ORIGINAL");
    config("swupd_failed", "");
    if (!c.with_key) config("firmware_public_key", "");
    serve(c.image);
    check_update();
    EXPECT_EQ(mtd(0), "ORIGINAL");
    EXPECT_STREQ(get_setting("swupd_failed").c_str(), "true");
    // A refused update clears the host as well, so the phone does not fetch the same bad image at
    // each start.
    EXPECT_EQ(get_setting("update_host_f").length(), 0);
    EXPECT_TRUE(lcd_row_text(2).starts_with("Canceled"));
    EXPECT_TRUE(logged(std::string("Update: ") + c.shown));
    if (!c.with_key) config("firmware_public_key", slurp(keys_ + "/pub.pem"));
  }
}

// An image near the largest lid loads is fetched, checked and written in
// blocks: the heap never holds more than a small part of it.
TEST_F(ImageFlashTest, BigImagesAreTakenInBlocks) {
  // 2 MiB is a sixth of the HTTP image and half of the TFTP one, so holding either image whole in
  // memory breaks the bound.
  constexpr size_t kBound = 2 * 1024 * 1024;
  struct {
    const char* what;
    bool tftp;
    size_t size;
  } cases[] = {{"http", false, 12 * 1024 * 1024}, {"tftp", true, 4 * 1024 * 1024}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string boot = payload(c.size, 'z');
    std::string image = signed_image(image_block_bytes(kImageBoot, boot));
    if (c.tftp) {
      write_host_file("/tftp/fw.bin", image);
      int port = serve_tftp();
      if (port == 0) GTEST_SKIP() << "tftpd-hpa is not installed";
      config("update_host_f", "127.0.0.1:" + std::to_string(port));
      config("firmware", "fw.bin");
    } else {
      serve(image);
    }
    write_host_file("/dev/mtd0", "ORIGINAL");
    // The flash file gets exactly the payload's size, so the whole of it can be compared with the
    // payload afterwards.
    std::filesystem::resize_file(path("/dev/mtd0"), c.size);
    // The test's own copies of the image are allocated before this call and do not count as
    // growth.
    size_t growth = heap_growth_during([] { check_update(); });
    EXPECT_LT(growth, kBound) << growth << " bytes more on the heap";
    // A plain truth check keeps a failure from printing megabytes of binary data.
    EXPECT_TRUE(mtd(0) == boot);
    EXPECT_STREQ(lcd_row_text(1).c_str(), "Update Successful");
    EXPECT_FALSE(std::filesystem::exists(path("/tmp/swupd_image")));
  }
}

// A download cut short or refused on its way flashes nothing and leaves no
// part of it behind.
TEST_F(ImageFlashTest, CutDownloadsKeepTheStoredImage) {
  std::string image = signed_image(image_block_bytes(kImageBoot, payload(300000, 'c')));
  std::string half = image.substr(0, image.size() / 2);
  // The first response announces the full length and sends half; the second sends half as one
  // valid chunk without the closing zero chunk. The third starts with a complete signed image and
  // gives no length, so the excess shows only while the bytes are counted.
  struct {
    const char* what;
    std::string response;
  } cases[] = {
      {"short of its length", "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(image.size()) + "\r\n\r\n" + half},
      {"no last chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" +
                            std::string(str::format("%x", static_cast<unsigned>(half.size())).c_str()) + "\r\n" +
                            half + "\r\n"},
      {"over the largest image", "HTTP/1.1 200 OK\r\n\r\n" + image +
                                     std::string(static_cast<size_t>(kMaxImageBytes) + 65536, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_host_file("/dev/mtd0", "ORIGINAL");
    config("swupd_failed", "");
    // serve() is no use here, since it wraps its image in a complete response.
    int port = serve_http({c.response});
    config("update_host_f", "127.0.0.1:" + std::to_string(port));
    config("firmware", "http://updates.example/fw.bin");
    check_update();
    EXPECT_EQ(mtd(0), "ORIGINAL");
    EXPECT_STREQ(get_setting("swupd_failed").c_str(), "true");
    EXPECT_FALSE(std::filesystem::exists(path("/tmp/swupd_image")));
  }
}

TEST_F(ImageFlashTest, FailedWriteAbortsAsFailed) {
  serve(signed_image(image_block_bytes(kImageBoot, payload(3000, 'a'))));
  write_host_file("/dev/mtd0", std::string(1024 * 1024, '\0'));
  // The flash takes no more than 64 KiB: every erase fails.
  rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  // Writing past the limit raises SIGXFSZ, which ends the process by default. Once ignored, the
  // write fails with EFBIG and the update can handle the error.
  signal(SIGXFSZ, SIG_IGN);
  rlimit limit = old;
  // Only the soft limit drops: a process without privileges may raise it again up to the hard
  // limit. The small image stays below 64 KiB, so its download still succeeds.
  limit.rlim_cur = 64 * 1024;
  setrlimit(RLIMIT_FSIZE, &limit);
  check_update();
  // The limit holds for the whole process, so it is lifted before the checks and later tests write
  // files.
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_STREQ(get_setting("swupd_failed").c_str(), "true");
  EXPECT_TRUE(logged("Update: erase failed:"));
  EXPECT_NE(lcd_row_text(1).c_str(), std::string("Update Successful"));
}

TEST_F(ImageFlashTest, FirmwareByTftpCarriesTheSettingsOver) {
  std::string firmware = payload(5000, 'f');
  write_host_file("/tftp/images/fw.bin", signed_image(image_block_bytes(kImageFirmware, firmware)));
  int port = serve_tftp();
  if (port == 0) GTEST_SKIP() << "tftpd-hpa is not installed";
  config("update_host_f", "127.0.0.1:" + std::to_string(port));
  // Without a URL scheme the name is fetched by TFTP from update_host_f, relative to the served
  // folder.
  config("firmware", "images/fw.bin");
  config("display_name", "kept");
  write_host_file("/qeltconfig/certificates/server_certs/a.pem", "cert");
  check_update();
  std::string flash = read_host_file("/dev/mtd2");
  ASSERT_GE(flash.size(), firmware.size());
  EXPECT_EQ(flash.substr(0, firmware.size()), firmware);
  // Back in the flash file system: the settings with the outcome, and the
  // certificates.
  std::string config_xml = read_host_file("/qeltconfig/config.xml");
  EXPECT_NE(config_xml.find("<display_name perm=\"RW\">kept</display_name>"), std::string::npos);
  EXPECT_NE(config_xml.find("<swupd_failed perm=\"RW\"></swupd_failed>"), std::string::npos) << config_xml;
  EXPECT_NE(config_xml.find("<update_host_f perm=\"R\"></update_host_f>"), std::string::npos);
  // Read under /tmp/root, not where the test stored it, so it is found only if the update copied
  // it there.
  EXPECT_EQ(read_host_file("/tmp/root/qeltconfig/certificates/server_certs/a.pem"), "cert");
  EXPECT_STREQ(lcd_row_text(1).c_str(), "Update Successful");
}

TEST_F(ImageFlashTest, UpdatesThatNeverEndAreGivenUp) {
  serve(signed_image(image_block_bytes(kImageBoot, payload(3000, 'a'))));
  // The image served is valid, so the count at its limit is the one reason to refuse it.
  write_host_file("/qeltconfig/swupd_attempts", std::to_string(kMaxUpdateAttempts));
  check_update();
  // A run that flashes leaves a full-sized file here, so an empty one shows that nothing was
  // erased or written.
  EXPECT_TRUE(mtd(0).empty());
  EXPECT_STREQ(get_setting("swupd_failed").c_str(), "true");
  EXPECT_FALSE(lid_reboot_requested());
  // The counter file is gone, so a later update starts with a fresh count.
  EXPECT_EQ(file_size("/qeltconfig/swupd_attempts"), -1);
}

TEST_F(ImageFlashTest, NoUpdateWithoutBothSettings) {
  // Just the host is set. The check must end before a download, with its first text still on the
  // display and no reboot asked for.
  config("update_host_f", "127.0.0.1:1");
  check_update();
  EXPECT_STREQ(lcd_row_text(2).c_str(), "Check update");
  EXPECT_FALSE(lid_reboot_requested());
}

}  // namespace
