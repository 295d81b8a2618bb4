// The input dialogue, the device choice and the loop over the mass ratios.

#include "kintab/run.h"

#include "kintab/core/kinematics.h"

namespace kintab {
namespace {

constexpr std::uint8_t kBell = 7;

// Forwards to a device and remembers whether a write to it failed, so that the error
// report can name the device that failed.
class TrackedSink : public LineSink {
 public:
  TrackedSink(LineSink& inner, std::string name) : inner_(inner), name_(std::move(name)) {}
  bool Write(std::string_view text) override { return Note(inner_.Write(text)); }
  bool EndLine() override { return Note(inner_.EndLine()); }
  bool Close() override { return Note(inner_.Close()); }
  std::string ErrorText() const override { return inner_.ErrorText(); }
  bool Failed() const { return failed_; }
  const std::string& Name() const { return name_; }

 private:
  bool Note(bool ok) {
    failed_ = failed_ || !ok;
    return ok;
  }
  LineSink& inner_;
  std::string name_;
  bool failed_ = false;
};

// The session's state while it runs, with the error reports it can end with.
class Dialogue {
 public:
  explicit Dialogue(Session& s)
      : s_(s), reader_(*s.lines), terminal_(*s.terminal, "the terminal") {}

  int Run();

 private:
  // Each returns false after reporting; `status_` then holds the exit status.
  bool Prompt(std::string_view text) { return terminal_.Write(text) || WriteFailed(); }
  bool PromptLine(std::string_view text) {
    return Prompt(text) && (terminal_.EndLine() || WriteFailed());
  }
  bool ReadInt(std::int16_t& value, const char* name);
  bool ReadReal(double& value, const std::string& name);
  bool Discard();
  bool Checked(const std::string& message);
  bool Read(num::ReadStatus status, const std::string& name, const char* kind);
  bool WriteFailed();
  bool ChooseDevice(OutputDevice& device);
  bool RunRatio(const Output& out, int index);

  // The input ended, or could not be read, before the dialogue was complete.
  void EndOfInput(const std::string& where) {
    const std::string error = s_.lines->ReadError();
    if (error.empty()) {
      Report(kExitEndOfInput, "input ended before the dialogue was complete (" + where + ")");
    } else {
      Report(kExitEndOfInput, "cannot read the input: " + error + " (" + where + ")");
    }
  }

  void Report(int code, const std::string& text) {
    *s_.errors << "kintab: error " << code << ": " << text << '\n';
    status_ = code;
  }

  Session& s_;
  num::NumberReader reader_;
  TrackedSink terminal_;
  std::unique_ptr<LineSink> printerDevice_;  // owns the printer while the run lasts
  std::unique_ptr<TrackedSink> printer_;
  ReactionInput in_;
  int status_ = kExitOk;
};

bool Dialogue::Read(num::ReadStatus status, const std::string& name, const char* kind) {
  switch (status) {
    case num::ReadStatus::Ok:
      return true;
    case num::ReadStatus::BadNumber:
      Report(kExitNotANumber, "\"" + reader_.LastToken() + "\" is not " + kind + " (reading " +
                                  name + ")");
      return false;
    case num::ReadStatus::EndOfInput:
    default:
      EndOfInput("reading " + name);
      return false;
  }
}

bool Dialogue::ReadInt(std::int16_t& value, const char* name) {
  return Read(reader_.ReadInt16(value), name, "a whole number from -32768 to 32767");
}

bool Dialogue::ReadReal(double& value, const std::string& name) {
  return Read(reader_.ReadReal(value), name, "a number");
}

bool Dialogue::Discard() {
  // After a value has been read its line is pending, so this cannot meet the end.
  reader_.DiscardLine();
  return true;
}

bool Dialogue::Checked(const std::string& message) {
  if (message.empty()) return true;
  Report(kExitRefused, message);
  return false;
}

bool Dialogue::WriteFailed() {
  const TrackedSink& sink = printer_ && printer_->Failed() ? *printer_ : terminal_;
  Report(kExitWriteFailed, "cannot write to " + sink.Name() + ": " + sink.ErrorText());
  return false;
}

bool Dialogue::ChooseDevice(OutputDevice& device) {
  if (!Prompt(" WRITE Terminal or Printer (T/P) ")) return false;
  for (;;) {
    std::uint8_t key = 0;
    if (!s_.keys->ReadKey(key)) {
      EndOfInput("waiting for the key T or P");
      return false;
    }
    if (key == 'T' || key == 'P') {
      const char letter[] = {static_cast<char>(key), '\0'};
      if (!PromptLine(letter)) return false;
      device = key == 'P' ? OutputDevice::Printer : OutputDevice::Terminal;
      return true;
    }
    const char bell[] = {static_cast<char>(kBell), '\0'};
    if (!Prompt(bell)) return false;
  }
}

bool Dialogue::RunRatio(const Output& out, int index) {
  const RatioKinematics k = ComputeRatioKinematics(in_, in_.R[index]);
  if (!WriteHeader(out, in_, k)) return WriteFailed();
  auto writeRow = [&](const TableRow& row) { return WriteRow(out, row); };
  if (!SweepAngles(k, in_.E1, in_.step, +1, writeRow)) return WriteFailed();
  if (!WriteEndOfFirstSweep(out)) return WriteFailed();
  if (k.K3 > 1) {
    if (!SweepAngles(k, in_.E1, in_.step, -1, writeRow)) return WriteFailed();
    if (!WriteEndOfSecondSweep(out)) return WriteFailed();
  }
  return true;
}

int Dialogue::Run() {
  if (!Prompt(" WRITE N, E1, M1, M2, PrQ(0,1,-1), Z, A, step  : ")) return status_;
  if (!ReadInt(in_.N, "N") || !ReadReal(in_.E1, "E1") || !ReadReal(in_.M1, "M1") ||
      !ReadReal(in_.M2, "M2") || !ReadInt(in_.PrQ, "PrQ") || !ReadReal(in_.Z, "Z") ||
      !ReadReal(in_.A, "A") || !ReadReal(in_.step, "step") || !Discard()) {
    return status_;
  }
  if (!Checked(CheckParameters(in_))) return status_;

  if (in_.PrQ == -1) {
    if (!Prompt(" WRITE  Qgg : ") || !ReadReal(in_.Qgg, "Qgg") || !Discard()) return status_;
    if (!Checked(CheckQgg(in_))) return status_;
  }

  if (!PromptLine(" WRITE R(I) I=1,N : ")) return status_;
  for (int i = 1; i <= in_.N; ++i) {
    const std::string name = "R(" + std::to_string(i) + ")";
    if (!ReadReal(in_.R[i], name) || !Discard()) return status_;
    if (!Checked(CheckRatio(in_, i, in_.R[i]))) return status_;
  }
  if (!PromptLine("")) return status_;

  Output out;
  out.terminal = &terminal_;
  out.keys = s_.keys;
  if (!ChooseDevice(out.device)) return status_;

  if (out.device == OutputDevice::Printer) {
    std::string reason;
    printerDevice_ = s_.openPrinter(s_.printerPath, reason);
    if (!printerDevice_) {
      Report(kExitPrinterOpen, "cannot open the printer \"" + s_.printerPath + "\": " + reason);
      return status_;
    }
    printer_ = std::make_unique<TrackedSink>(*printerDevice_, "the printer \"" + s_.printerPath + "\"");
    out.printer = printer_.get();
  }

  for (int i = 1; i <= in_.N; ++i) {
    if (!RunRatio(out, i)) return status_;
  }

  if (printer_) {
    if (!printer_->Close()) {
      WriteFailed();
      return status_;
    }
    *s_.errors << "kintab: printer output written to " << s_.printerPath << '\n';
  }
  return kExitOk;
}

}  // namespace

int RunKintab(Session& session) {
  Dialogue dialogue(session);
  return dialogue.Run();
}

}  // namespace kintab
