/*
 * Builds one line in a fixed buffer and hands it to a single write; names, text and numbers all go
 * through Add, which bounds them by kRoom so that Write has a byte left for the newline.
 */
#include "shell_x11/line.h"

#include <unistd.h>

#include <algorithm>
#include <span>

#include "shell_x11/text.h"

TLine& TLine::Add(std::string_view text, std::size_t most) {
  const std::size_t start = size_, end = std::min(kRoom, start + most);
  if (PrintableInto(std::span<char>(text_.data(), end), size_, text)) return *this;
  // Shortened: the whole characters that leave room for the mark.
  size_ = start;
  // With no more room than the mark itself takes, no text is tried, and the mark alone goes in if
  // it still fits the line.
  if (end > start + kShortened.size()) {
    PrintableInto(std::span<char>(text_.data(), end - kShortened.size()), size_, text);
  }
  if (size_ + kShortened.size() <= kRoom) {
    std::copy(kShortened.begin(), kShortened.end(), text_.begin() + static_cast<std::ptrdiff_t>(size_));
    size_ += kShortened.size();
  }
  return *this;
}

TLine& TLine::Number(long number) {
  std::array<char, 24> digits{};
  std::size_t at = digits.size();
  const bool negative = number < 0;
  // Negated as unsigned: the lowest long has no positive counterpart, and negating it as a long
  // would overflow.
  unsigned long rest = negative ? 0UL - static_cast<unsigned long>(number) : static_cast<unsigned long>(number);
  // Runs at least once, so that 0 still gives a digit; -42 is stored from the end as 2, 4, then
  // the sign.
  do {
    digits[--at] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  if (negative) digits[--at] = '-';
  return Text({digits.data() + at, digits.size() - at});
}

void TLine::Write(int fd) const {
  std::array<char, kRoom + 1> line = text_;
  line[size_] = '\n';
  const ssize_t written = write(fd, line.data(), size_ + 1);
  static_cast<void>(written);  // nowhere left to report it
}
