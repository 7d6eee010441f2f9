#include "firebase/util/base64.h"

#include <array>
#include <cstdint>

namespace firebase {

namespace {

constexpr char kStandardAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kUrlSafeAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr char kPad = '=';
constexpr int8_t kInvalid = -1;

// Character -> 6-bit value for both alphabets; -1 for anything else.
constexpr std::array<int8_t, 256> MakeDecodeTable() {
  std::array<int8_t, 256> table = {};
  for (auto& entry : table) entry = kInvalid;
  for (int i = 0; i < 64; ++i) {
    table[static_cast<unsigned char>(kStandardAlphabet[i])] =
        static_cast<int8_t>(i);
    table[static_cast<unsigned char>(kUrlSafeAlphabet[i])] =
        static_cast<int8_t>(i);
  }
  return table;
}
constexpr std::array<int8_t, 256> kDecodeTable = MakeDecodeTable();

bool Encode(std::string_view input, const char* alphabet, std::string* output) {
  if (output == nullptr) return false;
  std::string result;
  result.reserve((input.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= input.size(); i += 3) {
    uint32_t group = static_cast<unsigned char>(input[i]) << 16 |
                     static_cast<unsigned char>(input[i + 1]) << 8 |
                     static_cast<unsigned char>(input[i + 2]);
    result.push_back(alphabet[(group >> 18) & 63]);
    result.push_back(alphabet[(group >> 12) & 63]);
    result.push_back(alphabet[(group >> 6) & 63]);
    result.push_back(alphabet[group & 63]);
  }
  // A final group of one or two bytes gives two or three characters; the
  // padding that would complete it is left out.
  size_t rest = input.size() - i;
  if (rest > 0) {
    uint32_t group = static_cast<unsigned char>(input[i]) << 16;
    if (rest == 2) group |= static_cast<unsigned char>(input[i + 1]) << 8;
    result.push_back(alphabet[(group >> 18) & 63]);
    result.push_back(alphabet[(group >> 12) & 63]);
    if (rest == 2) result.push_back(alphabet[(group >> 6) & 63]);
  }
  *output = std::move(result);
  return true;
}

}  // namespace

bool Base64Encode(std::string_view input, std::string* output) {
  return Encode(input, kStandardAlphabet, output);
}

bool Base64EncodeUrlSafe(std::string_view input, std::string* output) {
  return Encode(input, kUrlSafeAlphabet, output);
}

bool Base64Decode(std::string_view input, std::string* output) {
  if (output == nullptr || input.size() % 4 == 1) return false;
  // Trailing padding only completes the last group (missing characters
  // count as "="); dropping it first lets padded and unpadded input take
  // the same path. At most two "=" pad a group, and any "=" left after this
  // is out of place.
  size_t length = input.size();
  size_t padding = 0;
  while (length > 0 && input[length - 1] == kPad && padding < 2) {
    --length;
    ++padding;
  }
  size_t rest = length % 4;
  if (rest == 1) return false;  // One character cannot hold a byte.
  // Padding ends a group that has at least two characters of its own.
  if (padding > 0 && rest == 0) return false;

  std::string result;
  result.reserve(length / 4 * 3 + (rest == 0 ? 0 : rest - 1));
  uint32_t group = 0;
  int bits = 0;
  for (size_t i = 0; i < length; ++i) {
    int8_t value = kDecodeTable[static_cast<unsigned char>(input[i])];
    if (value == kInvalid) return false;
    group = (group << 6) | static_cast<uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      result.push_back(static_cast<char>((group >> bits) & 0xff));
    }
  }
  // A short final group leaves 2 or 4 bits that no byte uses; they must be
  // zero, or two different texts would decode to the same bytes.
  if ((group & ((1u << bits) - 1)) != 0) return false;
  *output = std::move(result);
  return true;
}

}  // namespace firebase
