// In-memory devices for kintab tests.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "kintab/output.h"

namespace kintab_test {

// Collects what is written; lines end with `lineEnd`. Can be told to fail from the
// n-th write on.
class FakeSink : public kintab::LineSink {
 public:
  explicit FakeSink(std::string lineEnd = "\n") : lineEnd_(std::move(lineEnd)) {}
  bool Write(std::string_view text) override { return Put(text); }
  bool EndLine() override { return Put(lineEnd_); }
  bool Close() override {
    closed = true;
    return !failClose;
  }
  std::string ErrorText() const override { return "No space left on device"; }

  std::string text;
  int failFromWrite = -1;  // index of the first write that fails; -1: never
  bool failClose = false;
  bool closed = false;
  int writes = 0;

 private:
  bool Put(std::string_view s) {
    if (failFromWrite >= 0 && writes >= failFromWrite) return false;
    ++writes;
    text += s;
    return true;
  }
  std::string lineEnd_;
};

// Keys given in advance; counts the reads, including those that met the end.
class FakeKeys : public kintab::KeySource {
 public:
  explicit FakeKeys(std::string keys = {}) {
    for (char c : keys) queue.push_back(static_cast<std::uint8_t>(c));
  }
  bool ReadKey(std::uint8_t& key) override {
    ++reads;
    if (queue.empty()) return false;
    key = queue.front();
    queue.pop_front();
    return true;
  }
  std::deque<std::uint8_t> queue;
  int reads = 0;
};

}  // namespace kintab_test
