#include "ferrum/state_file.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "files/replace_file.h"

namespace merix::ferrum {

namespace {

constexpr char kMagic[8] = {'F', 'E', 'R', 'R', 'U', 'M', 'R', '1'};
constexpr uint32_t kVersion = 1;
constexpr size_t kHeaderBytes = 8 + 4 + 4 + 4;

uint32_t crc32(std::span<const uint8_t> bytes) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t b : bytes)
        crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

uint32_t get32(std::span<const uint8_t> in, size_t at) {
    return uint32_t(in[at]) | uint32_t(in[at + 1]) << 8 | uint32_t(in[at + 2]) << 16 |
           uint32_t(in[at + 3]) << 24;
}

}  // namespace

std::vector<uint8_t> encodeState(uint8_t typeCode, std::span<const uint16_t> words) {
    std::vector<uint8_t> out(kMagic, kMagic + sizeof kMagic);
    out.reserve(kHeaderBytes + 2 * words.size() + 4);
    put32(out, kVersion);
    out.insert(out.end(), {typeCode, 0, 0, 0});
    put32(out, uint32_t(words.size()));
    for (uint16_t w : words) {
        out.push_back(uint8_t(w & 0xFF));
        out.push_back(uint8_t(w >> 8));
    }
    put32(out, crc32(out));
    return out;
}

StateDecode decodeState(std::span<const uint8_t> bytes, uint8_t typeCode, size_t wordCount) {
    if (bytes.size() < kHeaderBytes || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
        return {std::nullopt, "not a ferrum state file"};
    }
    if (get32(bytes, 8) != kVersion)
        return {std::nullopt, "unknown state file version"};
    const size_t expected = kHeaderBytes + 2 * wordCount + 4;
    if (bytes.size() != expected) {
        // Either torn or from a PLC with other memory; the checksum tells which it is not.
        return {std::nullopt, "state file has " + std::to_string(bytes.size()) +
                                  " bytes, expected " + std::to_string(expected)};
    }
    const uint32_t stored = get32(bytes, bytes.size() - 4);
    if (crc32(bytes.first(bytes.size() - 4)) != stored) {
        return {std::nullopt, "state file checksum does not match (torn or altered)"};
    }
    if (bytes[12] != typeCode) {
        return {std::nullopt, "state file belongs to a PLC of type " + std::to_string(bytes[12])};
    }
    if (get32(bytes, 16) != wordCount)
        return {std::nullopt, "state file memory size differs"};
    std::vector<uint16_t> words(wordCount);
    for (size_t i = 0; i < wordCount; ++i) {
        words[i] = uint16_t(bytes[kHeaderBytes + 2 * i] | (bytes[kHeaderBytes + 2 * i + 1] << 8));
    }
    return {std::move(words), {}};
}

StateLoad loadStateFile(const std::string& path, uint8_t typeCode, size_t wordCount) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return {};
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {std::nullopt, "cannot open state file " + path};
    // Bounded read: a state file is never much larger than its memory.
    const size_t limit = kHeaderBytes + 2 * wordCount + 4 + 1;
    std::vector<uint8_t> bytes(limit);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(limit));
    bytes.resize(size_t(in.gcount()));
    StateDecode decoded = decodeState(bytes, typeCode, wordCount);
    if (decoded.words)
        return {std::move(decoded.words), {}};
    in.close();
    const std::string aside = path + ".refused";
    std::filesystem::rename(path, aside, ec);
    std::string message = "state file " + path + " refused: " + decoded.error;
    message += ec ? " (left in place: " + ec.message() + ")" : "; moved to " + aside;
    return {std::nullopt, message};
}

std::string saveStateFile(const std::string& path, uint8_t typeCode,
                          std::span<const uint16_t> words, files::Durability durability) {
    const std::vector<uint8_t> bytes = encodeState(typeCode, words);
    const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::string reason;
    if (!files::replaceFile(path, data, &reason, durability))
        return "cannot write state file " + path + ": " + reason;
    return {};
}

}  // namespace merix::ferrum
