#pragma once

#include <array>
#include <cstddef>
#include <string_view>

// One line for standard error, made without allocating: it may be what
// reports that memory ran out. Every byte a terminal would act on is escaped
// (as Printable does). Names are shortened to fit, with "…", and so is any
// text past the line's room: the line itself is always whole, newline and
// all.
class TLine {
 public:
  // The longest a name (a program's file, a display) may take of the line.
  static constexpr std::size_t kNameRoom = 160;

  TLine& Text(std::string_view text) { return Add(text, kRoom); }
  TLine& Name(std::string_view name) { return Add(name, kNameRoom); }
  TLine& Number(long number);

  // The line so far, its newline not included.
  std::string_view View() const { return {text_.data(), size_}; }
  // The line and its newline, in one write.
  void Write(int fd) const;

 private:
  // Room for the text, the marks included; past it, the newline.
  static constexpr std::size_t kRoom = 1023;
  static constexpr std::string_view kShortened = "\u2026";
  TLine& Add(std::string_view text, std::size_t most);

  std::array<char, kRoom + 1> text_{};
  std::size_t size_ = 0;
};
