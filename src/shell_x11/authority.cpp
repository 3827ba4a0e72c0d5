/*
 * Walks the authority file entry by entry until a cookie fits. One reader keeps the position, so
 * fields must be taken in file order; its strings are views into the caller's bytes, and only the
 * chosen cookie is copied.
 */
#include "shell_x11/authority.h"

namespace {

// The file's fields: a 16-bit family, then counted strings, each length 16
// bits, most significant byte first.
class TReader {
 public:
  explicit TReader(std::string_view bytes) : bytes_(bytes) {}

  bool More() const { return at_ < bytes_.size(); }

  std::optional<std::uint16_t> Short() {
    // at_ never passes the end, so this unsigned subtraction cannot wrap.
    if (bytes_.size() - at_ < 2) return std::nullopt;
    // Without unsigned char, a byte from 0x80 up could turn negative; 0x01 0x00 gives 256.
    const auto high = static_cast<unsigned char>(bytes_[at_]), low = static_cast<unsigned char>(bytes_[at_ + 1]);
    at_ += 2;
    return static_cast<std::uint16_t>(high << 8 | low);
  }

  std::optional<std::string_view> Counted() {
    const std::optional<std::uint16_t> length = Short();
    if (!length || bytes_.size() - at_ < *length) return std::nullopt;
    const std::string_view text = bytes_.substr(at_, *length);
    at_ += *length;
    return text;
  }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

}  // namespace

std::optional<TCookie> FindCookie(std::string_view file, std::uint16_t family, std::string_view address,
                                  std::string_view display) {
  TReader reader(file);
  while (reader.More()) {
    const std::optional<std::uint16_t> entryFamily = reader.Short();
    // Declarators are initialised left to right, which keeps these reads in file order.
    const std::optional<std::string_view> entryAddress = reader.Counted(), entryDisplay = reader.Counted(),
                                          name = reader.Counted(), data = reader.Counted();
    // A field cut short leaves no known start for a next entry, so the search ends.
    if (!entryFamily || !entryAddress || !entryDisplay || !name || !data) return std::nullopt;
    const bool place = family == kFamilyWild || *entryFamily == kFamilyWild ||
                       (*entryFamily == family && *entryAddress == address);
    const bool number = display.empty() || entryDisplay->empty() || *entryDisplay == display;
    if (place && number && *name == kCookieName) return TCookie{std::string(*name), std::string(*data)};
  }
  return std::nullopt;
}
