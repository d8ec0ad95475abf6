// The path conversion with its backslash rule: '\' becomes '/' except as
// the second byte of a double-byte character.
#include "platform/text.h"

namespace platform::text {

std::string sjisPathToUtf8(std::string_view sjisPath) {
  std::string slashed;
  slashed.reserve(sjisPath.size());
  for (size_t i = 0; i < sjisPath.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(sjisPath[i]);
    if (isSjisLeadByte(c) && i + 1 < sjisPath.size()) {
      slashed += sjisPath[i];
      slashed += sjisPath[i + 1];
      ++i;
    } else if (c == '\\') {
      slashed += '/';
    } else {
      slashed += static_cast<char>(c);
    }
  }
  return sjisToUtf8(slashed);
}

std::string utf8PathToSjis(std::string_view utf8Path) { return utf8ToSjis(utf8Path); }

}  // namespace platform::text
