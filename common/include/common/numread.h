// Reading numbers from a line stream, as the console's Read and ReadLn do.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>
#include <utility>

namespace num {

// Status of one read. The numeric values are the error codes that kintab reports
// as its exit status.
enum class ReadStatus : int {
  Ok = 0,
  EndOfInput = 100,  // the line source ended before a value was found
  BadNumber = 106,   // the run of characters is not a number of the expected kind
};

// Where lines come from: the console's line editor, standard input, a test string.
class LineSource {
 public:
  virtual ~LineSource() = default;
  // Fetches the next line without its line end. Returns false when the input has ended
  // or cannot be read.
  virtual bool NextLine(std::string& line) = 0;
  // Why the input could not be read; empty when it simply ended.
  virtual std::string ReadError() const { return {}; }
};

// Lines from a std::istream (std::getline; a carriage return before the line feed is
// dropped). The last line counts even without a line end.
class StreamLineSource : public LineSource {
 public:
  explicit StreamLineSource(std::istream& in) : in_(in) {}
  bool NextLine(std::string& line) override;

 private:
  std::istream& in_;
};

// Lines from a fixed list, for tests and scripted input.
class StringLineSource : public LineSource {
 public:
  explicit StringLineSource(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  bool NextLine(std::string& line) override;

 private:
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
};

// Reads values from a line stream. Blanks, tabs and line ends before a value are
// skipped (a line of blanks does not answer, the next line is fetched); the value is
// the following run of characters above the blank, of which at most 32 count.
class NumberReader {
 public:
  explicit NumberReader(LineSource& source) : source_(source) {}

  // An optionally signed decimal integer that fits 16 bits.
  ReadStatus ReadInt16(std::int16_t& value);
  // An optionally signed decimal number with optional fraction and exponent.
  ReadStatus ReadReal(double& value);
  // Everything up to the end of the current line, as a text (a line of text; not a
  // token). At most `maxLength` characters are kept.
  ReadStatus ReadText(std::string& text, std::size_t maxLength);
  // Discards the rest of the current line; when no line is pending, fetches one and
  // discards it (as ReadLn does).
  ReadStatus DiscardLine();

  // True when a line has been fetched and not yet used up by DiscardLine.
  bool HasPendingLine() const { return havePending_; }
  // The counted characters of the last value read (also of one that did not convert),
  // for error messages.
  const std::string& LastToken() const { return lastToken_; }

 private:
  ReadStatus NextToken(std::string& token);

  LineSource& source_;
  std::string line_;
  std::size_t pos_ = 0;
  bool havePending_ = false;
  std::string lastToken_;
};

// The grammar on its own, for callers that already hold a token.
bool ParseInt16(const std::string& token, std::int16_t& value);
bool ParseReal(const std::string& token, double& value);

}  // namespace num
