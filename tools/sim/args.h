// The words of one sim step after its command, read in order. Every reader checks its whole word
// ("3x" is no number, "-5" is no count) and keeps the first problem; `finish` refuses words left over,
// so a mistyped line stops the script instead of half-running.
#pragma once

#include <string>
#include <string_view>

namespace kx::sim {

class Args {
 public:
  // `usage` (such as "frames N") goes into the messages about missing and extra words.
  Args(std::string_view text, std::string_view usage);

  // The next word; `what` names it in the message when it is missing ("N", "FILE.png").
  bool word(std::string& out, std::string_view what);
  // The next word as a whole number, or as any finite number, within lo..hi.
  bool integer(long long& out, std::string_view what, long long lo, long long hi);
  bool number(double& out, std::string_view what, double lo, double hi);
  // The rest of the line after the one space that ends the command (texts keep their other spaces).
  std::string rest();
  // The rest of the line without the spaces around it and with runs of spaces made one ("Left Shift").
  std::string restWords();
  bool more() const;
  // False (with a message) when words are left.
  bool finish();

  // Records a problem of the step (the first one wins) and returns false.
  bool fail(std::string why);
  const std::string& error() const { return error_; }

 private:
  std::string_view next();
  std::string_view text_;
  std::string usage_;
  size_t pos_ = 0;
  std::string error_;
};

// A number as a script would write it: 12, 0.5, 1e+12.
std::string showNumber(double v);

}  // namespace kx::sim
