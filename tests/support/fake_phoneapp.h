#pragma once
// A fake phoneapp for lid's tests: an LPCP server on 127.0.0.1 that
// accepts lid's connection, records every complete message it receives,
// and sends what a test gives it. Single-threaded: the test calls poll()
// (directly or through wait_for) between its own steps.

#include <functional>
#include <string>
#include <vector>

class fake_phoneapp {
 public:
  fake_phoneapp() = default;
  ~fake_phoneapp();
  fake_phoneapp(const fake_phoneapp&) = delete;
  fake_phoneapp& operator=(const fake_phoneapp&) = delete;

  // Listens on 127.0.0.1 (port 0: an ephemeral one). False on failure.
  bool listen(int port = 0);
  int port() const { return port_; }
  bool connected() const { return conn_ >= 0; }
  int accepted_count() const { return accepted_; }

  // Accepts a waiting connection and reads what has arrived, waiting at
  // most timeout_ms for something to happen.
  void poll(int timeout_ms = 0);
  // Repeats `step` and poll() until `done` holds or the time is up.
  bool wait_for(const std::function<bool()>& done, int timeout_ms, const std::function<void()>& step);

  void send(const std::string& message);
  // A request with the given first line (without " LPCP/1.1"), headers
  // ("Name: value" each) and body.
  void send_request(const std::string& words, const std::vector<std::string>& headers = {},
                    const std::string& body = "");
  // Drops the connection (lid sees it end).
  void close_connection();
  void stop();

  // Every complete message received, in order.
  const std::vector<std::string>& messages() const { return messages_; }
  void clear() { messages_.clear(); }
  // Messages whose first line starts with `prefix`.
  std::vector<std::string> starting_with(const std::string& prefix) const;
  int count(const std::string& prefix) const { return static_cast<int>(starting_with(prefix).size()); }

  // Helpers on one message.
  static std::string first_line(const std::string& message);
  static std::string header(const std::string& message, const std::string& name);
  static std::string body(const std::string& message);

 private:
  void split_messages();

  int listen_fd_ = -1;
  int conn_ = -1;
  int port_ = 0;
  int accepted_ = 0;
  std::string buffer_;
  std::vector<std::string> messages_;
};
