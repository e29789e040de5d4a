/*
 * Builds firmware images block by block as byte strings, signs them with an RSA key made for the
 * test, and puts the public half in the configuration. The servers run as forked children; their
 * pids are kept and TearDown kills them, so a test needs only the returned port. SetUp must have
 * run before signed_image, which uses the private key it made.
 */
#pragma once
// Update images signed by openssl, an HTTP peer that answers one canned
// response per connection, and tftpd-hpa on the loopback.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lid/update.h"
#include "net_fixture.h"

// Big-endian whatever the host's order: 0x01020304 gives the bytes 01 02 03 04.
inline std::string be32(uint32_t v) {
  return bytes({static_cast<int>(v >> 24), static_cast<int>(v >> 16) & 0xff, static_cast<int>(v >> 8) & 0xff,
                static_cast<int>(v) & 0xff});
}

// Adds the payload as big-endian 32-bit words, wrapping at 2^32: 00 00 00 01 00 00 00 02 gives 3.
// One to three bytes left over at the end are not counted.
inline uint32_t payload_checksum(const std::string& payload) {
  uint32_t sum = 0;
  for (size_t i = 0; i + 4 <= payload.size(); i += 4)
    sum += static_cast<uint32_t>(static_cast<unsigned char>(payload[i])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(payload[i + 1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(payload[i + 2])) << 8 |
           static_cast<unsigned char>(payload[i + 3]);
  return sum;
}

// A 16-byte header of checksum, payload length, type and zero, then the payload. The length does
// not include the header.
inline std::string image_block_bytes(uint32_t type, const std::string& payload) {
  return be32(payload_checksum(payload)) + be32(static_cast<uint32_t>(payload.size())) + be32(type) + be32(0) +
         payload;
}

inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Gives the wait status of system(), not the exit code: 0 is success, but exit code 1 comes back
// as 256 on Linux.
inline int run_shell(const std::string& command) { return system(command.c_str()); }

class UpdateTest : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    keys_ = path("/keys");
    ASSERT_EQ(run_shell("mkdir -p " + keys_ + " && openssl genrsa -out " + keys_ + "/k.pem 1024 2>/dev/null && "
                        "openssl rsa -in " + keys_ + "/k.pem -pubout -out " + keys_ + "/pub.pem 2>/dev/null"),
              0);
    // The configured value is the PEM text itself, not the path of the file.
    config("firmware_public_key", slurp(keys_ + "/pub.pem"));
  }

  void TearDown() override {
    for (pid_t p : children_) {
      // A child that has already exited stays a zombie until waitpid, so its pid cannot have
      // passed to another process.
      kill(p, SIGKILL);
      waitpid(p, nullptr, 0);
    }
    NetTest::TearDown();
  }

  // The signature block in front of the blocks, signed with the test key.
  std::string signed_image(const std::string& blocks, const std::string& model = "qelt456",
                           const std::string& version = "5.2.7.1") {
    // Model and version each end in a NUL; the defaults give 7 + 1 + 7 + 1 = 16 bytes.
    std::string prefix = model + std::string(1, '\0') + version + std::string(1, '\0');
    // The signature covers the prefix and the blocks, not the signature block's own header. The
    // temporary stream closes at the end of the statement, so openssl reads a complete file.
    std::ofstream(keys_ + "/signed", std::ios::binary) << prefix << blocks;
    EXPECT_EQ(run_shell("openssl dgst -sha256 -sign " + keys_ + "/k.pem -out " + keys_ + "/sig " + keys_ + "/signed"),
              0);
    return image_block_bytes(kImageSignature, prefix + slurp(keys_ + "/sig")) + blocks;
  }

  // Answers each of `responses` on one connection, in order; the requests
  // are kept in <root>/requests.
  int serve_http(const std::vector<std::string>& responses) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // Port 0 lets the kernel choose, and getsockname reads the choice back. Listening before the
    // fork lets a client connect at once and wait in the backlog.
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 4) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return -1;
    std::string requests = path("/requests");
    pid_t pid = fork();
    if (pid == 0) {
      for (const std::string& r : responses) {
        int c = accept(fd, nullptr, nullptr);
        if (c < 0) _exit(1);
        std::string got;
        char buf[4096];
        while (got.find("\r\n\r\n") == std::string::npos) {
          ssize_t n = read(c, buf, sizeof buf);
          if (n <= 0) break;
          got.append(buf, static_cast<size_t>(n));
        }
        // Logged before the answer goes out, so a client that has its response can already find
        // its request in the file.
        std::ofstream(requests, std::ios::app) << got;
        size_t done = 0;
        while (done < r.size()) {
          ssize_t n = write(c, r.data() + done, r.size() - done);
          if (n <= 0) break;
          done += static_cast<size_t>(n);
        }
        close(c);
      }
      // _exit keeps the child from running the exit handlers it inherited from the test program.
      _exit(0);
    }
    close(fd);
    children_.push_back(pid);
    return ntohs(a.sin_port);
  }

  static std::string ok_response(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  }

  // tftpd-hpa serving <root>/tftp on a free loopback port; 0 when absent.
  int serve_tftp() {
    if (access("/usr/sbin/in.tftpd", X_OK) != 0) return 0;
    // A throwaway socket finds a free port number and is closed so that tftpd can bind it.
    int probe = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(probe, reinterpret_cast<sockaddr*>(&a), &len);
    close(probe);
    int port = ntohs(a.sin_port);
    pid_t pid = fork();
    if (pid == 0) {
      std::string listen = "127.0.0.1:" + std::to_string(port);
      std::string dir = path("/tftp");
      execl("/usr/sbin/in.tftpd", "in.tftpd", "--foreground", "--listen", "--address", listen.c_str(), "--user",
            "root", "--secure", dir.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    children_.push_back(pid);
    usleep(200 * 1000);
    return port;
  }

  // Also holds the scratch files "signed" and "sig", which each signed_image call overwrites.
  std::string keys_;
  std::vector<pid_t> children_;
};
