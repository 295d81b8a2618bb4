// kintab's whole dialogue on any typed input: it ends with one of its exit statuses,
// and no NaN or infinity ever reaches the terminal or the printer.
#include <cstdint>
#include <deque>
#include <memory>
#include <sstream>
#include <string>

#include "check.h"
#include "kintab/run.h"

namespace {

// The typed input as one stream of lines and keys, as a pipe on standard input is.
class MemoryInput : public num::LineSource, public kintab::KeySource {
 public:
  explicit MemoryInput(std::string text) : text_(std::move(text)) {}
  bool NextLine(std::string& line) override {
    if (pos_ >= text_.size()) return false;
    const std::size_t end = text_.find('\n', pos_);
    line = text_.substr(pos_, end == std::string::npos ? std::string::npos : end - pos_);
    pos_ = end == std::string::npos ? text_.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }
  bool ReadKey(std::uint8_t& key) override {
    if (pos_ >= text_.size()) return false;
    key = static_cast<std::uint8_t>(text_[pos_++]);
    return true;
  }

 private:
  std::string text_;
  std::size_t pos_ = 0;
};

// Collects what is written; takes at most a few thousand lines (a table longer than
// that only repeats the row formula), then fails as a full device would.
class Sink : public kintab::LineSink {
 public:
  bool Write(std::string_view t) override { return Put(t); }
  bool EndLine() override { return Put("\n") && ++lines_ < 3000; }
  std::string text;

 private:
  bool Put(std::string_view t) {
    text += t;
    return true;
  }
  int lines_ = 0;
};

// What the dialogue opens as its printer: lines go on to a sink the harness keeps.
class Forward : public kintab::LineSink {
 public:
  explicit Forward(Sink& to) : to_(to) {}
  bool Write(std::string_view t) override { return to_.Write(t); }
  bool EndLine() override { return to_.EndLine(); }

 private:
  Sink& to_;
};

bool HasNonFinite(const std::string& s) {
  for (const char* bad : {"NAN", "INF", "nan", "inf"}) {
    if (s.find(bad) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MemoryInput input(std::string(reinterpret_cast<const char*>(data), size));
  Sink terminal;
  Sink printer;
  std::ostringstream errors;
  kintab::Session session;
  session.lines = &input;
  session.keys = &input;
  session.terminal = &terminal;
  session.errors = &errors;
  session.openPrinter = [&printer](const std::string&, std::string&) -> std::unique_ptr<kintab::LineSink> {
    return std::make_unique<Forward>(printer);
  };
  const int status = kintab::RunKintab(session);
  FUZZ_CHECK(status == 0 || status == 3 || status == 100 || status == 101 || status == 106);
  FUZZ_CHECK(!HasNonFinite(terminal.text));
  FUZZ_CHECK(!HasNonFinite(printer.text));
  return 0;
}
