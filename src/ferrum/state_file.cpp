#include "ferrum/state_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

#include "files/replace_file.h"

namespace merix::ferrum {

namespace {

constexpr char kMagic[8] = {'F', 'E', 'R', 'R', 'U', 'M', 'R', '1'};
constexpr uint32_t kVersion = 1;
constexpr size_t kHeaderBytes = 8 + 4 + 4 + 4;
constexpr char kJournalMagic[8] = {'F', 'E', 'R', 'R', 'U', 'M', 'J', '1'};
constexpr size_t kJournalHeaderBytes = 8 + 4;
constexpr size_t kRecordOverhead = 4 + 4 + 4;

constexpr uint32_t kPolynomial = 0xEDB88320u;  // CRC-32 (IEEE), reflected

const std::array<std::array<uint32_t, 256>, 8>& crcTables() {
    static const auto tables = [] {
        std::array<std::array<uint32_t, 256>, 8> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? kPolynomial ^ (c >> 1) : c >> 1;
            t[0][i] = c;
        }
        for (uint32_t i = 0; i < 256; ++i) {
            for (size_t k = 1; k < 8; ++k)
                t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
        }
        return t;
    }();
    return tables;
}

// The CRC register after `bytes`, from `crc`, eight bytes per step, without the final inversion.
uint32_t crcRegister(uint32_t crc, std::span<const uint8_t> bytes) {
    const auto& t = crcTables();
    size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
        const uint8_t* b = bytes.data() + at;
        const uint32_t low = crc ^ (uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
                                    uint32_t(b[3]) << 24);
        crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^
              t[4][low >> 24] ^ t[3][b[4]] ^ t[2][b[5]] ^ t[1][b[6]] ^ t[0][b[7]];
    }
    for (; at < bytes.size(); ++at)
        crc = t[0][(crc ^ bytes[at]) & 0xFF] ^ (crc >> 8);
    return crc;
}

uint32_t crc32(std::span<const uint8_t> bytes) {
    return crcRegister(0xFFFFFFFFu, bytes) ^ 0xFFFFFFFFu;
}

// a(x) * b(x) modulo the polynomial, in the reflected bit order.
uint32_t multiplyModP(uint32_t a, uint32_t b) {
    uint32_t product = 0;
    for (uint32_t m = 1u << 31; m != 0; m >>= 1) {
        if (a & m)
            product ^= b;
        b = (b & 1) ? (b >> 1) ^ kPolynomial : b >> 1;
    }
    return product;
}

// x^(8 * n) modulo the polynomial: what n zero bytes after a span do to its CRC register.
uint32_t zeroBytesFactor(size_t n) {
    static const auto powers = [] {
        std::array<uint32_t, 64> p{};  // p[k] = x^(8 * 2^k)
        uint32_t x = 1u << 30;         // x^1
        for (int i = 0; i < 3; ++i)
            x = multiplyModP(x, x);  // x^8
        for (auto& power : p) {
            power = x;
            x = multiplyModP(x, x);
        }
        return p;
    }();
    uint32_t factor = 1u << 31;  // x^0
    for (size_t k = 0; n != 0; n >>= 1, ++k) {
        if (n & 1)
            factor = multiplyModP(powers[k], factor);
    }
    return factor;
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    // Shifts fix the byte order in the file whatever the host's is.
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

uint32_t get32(std::span<const uint8_t> in, size_t at) {
    // The caller makes sure that four bytes exist at `at`. Each byte is widened before its shift,
    // since 0x80 << 24 does not fit a signed int.
    return uint32_t(in[at]) | uint32_t(in[at + 1]) << 8 | uint32_t(in[at + 2]) << 16 |
           uint32_t(in[at + 3]) << 24;
}

}  // namespace

std::vector<uint8_t> encodeState(uint8_t typeCode, std::span<const uint16_t> words) {
    std::vector<uint8_t> out(kMagic, kMagic + sizeof kMagic);
    put32(out, kVersion);
    out.insert(out.end(), {typeCode, 0, 0, 0});
    put32(out, uint32_t(words.size()));
    out.resize(kHeaderBytes + 2 * words.size());
    uint8_t* at = out.data() + kHeaderBytes;
    for (uint16_t w : words) {
        *at++ = uint8_t(w & 0xFF);
        *at++ = uint8_t(w >> 8);
    }
    out.reserve(out.size() + 4);
    put32(out, crc32(out));
    return out;
}

std::span<const uint8_t> StateEncoder::encode(uint8_t typeCode, std::span<const uint16_t> words,
                                              size_t from, size_t to) {
    const size_t covered = kHeaderBytes + 2 * words.size();
    if (bytes_.size() != covered + 4 || bytes_[12] != typeCode || words_.size() != words.size()) {
        bytes_ = encodeState(typeCode, words);
        words_.assign(words.begin(), words.end());
        change_ = {0, words.size(), true};
        return bytes_;
    }
    // Only the words between the first and the last that changed are encoded again; the CRC
    // follows from the old one, since two messages of one length differ in their CRC by the CRC
    // (from zero, not inverted) of their difference. Runs of words are compared at memcmp's
    // speed.
    constexpr size_t kRun = 256;
    const auto differs = [&](size_t from, size_t count) {
        return std::memcmp(words_.data() + from, words.data() + from, count * 2) != 0;
    };
    to = std::min(to, words.size());
    size_t first = std::min(from, to);
    while (first < to && !differs(first, std::min(kRun, to - first)))
        first += kRun;
    if (first >= to) {
        change_ = {0, 0, false};
        return bytes_;
    }
    while (!differs(first, 1))
        ++first;
    size_t last = to - 1;
    while (last >= first + kRun && !differs(last + 1 - kRun, kRun))
        last -= kRun;
    while (!differs(last, 1))
        --last;
    change_ = {first, last + 1 - first, false};
    std::copy(words.begin() + ptrdiff_t(first), words.begin() + ptrdiff_t(last + 1),
              words_.begin() + ptrdiff_t(first));
    uint8_t* at = bytes_.data() + kHeaderBytes;
    std::vector<uint8_t>& difference = scratch_;
    difference.resize(2 * (last - first + 1));
    for (size_t i = first; i <= last; ++i) {
        const uint8_t low = uint8_t(words[i] & 0xFF);
        const uint8_t high = uint8_t(words[i] >> 8);
        difference[2 * (i - first)] = at[2 * i] ^ low;
        difference[2 * (i - first) + 1] = at[2 * i + 1] ^ high;
        at[2 * i] = low;
        at[2 * i + 1] = high;
    }
    const size_t after = covered - (kHeaderBytes + 2 * (last + 1));
    const uint32_t change = multiplyModP(zeroBytesFactor(after), crcRegister(0, difference));
    const uint32_t crc = get32(bytes_, covered) ^ change;
    for (int i = 0; i < 4; ++i)
        bytes_[covered + size_t(i)] = uint8_t(crc >> (8 * i));
    return bytes_;
}

StateDecode decodeState(std::span<const uint8_t> bytes, uint8_t typeCode, size_t wordCount) {
    // The size test comes first: memcmp and the header reads below need these 20 bytes.
    if (bytes.size() < kHeaderBytes || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
        return {std::nullopt, "not a ferrum state file"};
    }
    // Tested before the length, because the expected length holds only for this version's layout.
    if (get32(bytes, 8) != kVersion)
        return {std::nullopt, "unknown state file version"};
    const size_t expected = kHeaderBytes + 2 * wordCount + 4;
    if (bytes.size() != expected) {
        // Either torn or from a PLC with other memory; the checksum tells which it is not.
        return {std::nullopt, "state file has " + std::to_string(bytes.size()) +
                                  " bytes, expected " + std::to_string(expected)};
    }
    const uint32_t stored = get32(bytes, bytes.size() - 4);
    // Before the type code and word count are compared, so a damaged header byte is reported as
    // damage and not as another PLC's file.
    if (crc32(bytes.first(bytes.size() - 4)) != stored) {
        return {std::nullopt, "state file checksum does not match (torn or altered)"};
    }
    if (bytes[12] != typeCode) {
        return {std::nullopt, "state file belongs to a PLC of type " + std::to_string(bytes[12])};
    }
    // The length already fits wordCount, so this catches a count field that disagrees with the
    // file's own length.
    if (get32(bytes, 16) != wordCount)
        return {std::nullopt, "state file memory size differs"};
    std::vector<uint16_t> words(wordCount);
    for (size_t i = 0; i < wordCount; ++i) {
        words[i] = uint16_t(bytes[kHeaderBytes + 2 * i] | (bytes[kHeaderBytes + 2 * i + 1] << 8));
    }
    return {std::move(words), {}};
}

std::string journalPath(const std::string& statePath) {
    return statePath + ".journal";
}

namespace {

// Applies the records of the journal that follows the state file whose CRC is `stateCrc`.
void replayJournal(const std::string& statePath, uint32_t stateCrc, std::vector<uint16_t>& words) {
    std::ifstream in(journalPath(statePath), std::ios::binary);
    if (!in)
        return;
    std::vector<uint8_t> bytes(StateStore::kJournalLimit);  // a journal never grows beyond it
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    bytes.resize(size_t(in.gcount()));
    if (bytes.size() < kJournalHeaderBytes ||
        std::memcmp(bytes.data(), kJournalMagic, sizeof kJournalMagic) != 0 ||
        get32(bytes, 8) != stateCrc)
        return;  // torn at its start, or left beside an earlier state file
    for (size_t at = kJournalHeaderBytes; at + kRecordOverhead <= bytes.size();) {
        const size_t first = get32(bytes, at);
        const size_t count = get32(bytes, at + 4);
        if (count == 0 || first > words.size() || count > words.size() - first ||
            2 * count > bytes.size() - at - kRecordOverhead)
            return;
        const size_t crcAt = at + 8 + 2 * count;
        if (crc32(std::span(bytes).subspan(at, crcAt - at)) != get32(bytes, crcAt))
            return;  // torn: a save that was cut short and never answered
        for (size_t i = 0; i < count; ++i)
            words[first + i] = uint16_t(bytes[at + 8 + 2 * i] | (bytes[at + 9 + 2 * i] << 8));
        at = crcAt + 4;
    }
}

}  // namespace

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
    if (decoded.words) {
        replayJournal(path, get32(bytes, bytes.size() - 4), *decoded.words);
        return {std::move(decoded.words), {}};
    }
    in.close();
    const std::string aside = path + ".refused";
    std::filesystem::rename(path, aside, ec);
    std::string message = "state file " + path + " refused: " + decoded.error;
    message += ec ? " (left in place: " + ec.message() + ")" : "; moved to " + aside;
    return {std::nullopt, message};
}

StateStore::StateStore(std::string path) : path_(std::move(path)), stateWriter_(path_) {}

StateStore::~StateStore() {
    if (journalFd_ >= 0)
        ::close(journalFd_);
}

std::string StateStore::save(uint8_t typeCode, std::span<const uint16_t> words, size_t from,
                             size_t to) {
    const auto encoded = encoder_.encode(typeCode, words, from, to);
    const StateEncoder::Change& change = encoder_.lastChange();
    if (journalFd_ < 0 || change.whole)
        return replaceWhole(encoded);
    if (change.count == 0)
        return {};
    const size_t size = kRecordOverhead + 2 * change.count;
    if (journalSize_ + size > kJournalLimit)
        return replaceWhole(encoded);
    record_.clear();
    put32(record_, uint32_t(change.first));
    put32(record_, uint32_t(change.count));
    for (size_t i = change.first; i < change.first + change.count; ++i) {
        record_.push_back(uint8_t(words[i] & 0xFF));
        record_.push_back(uint8_t(words[i] >> 8));
    }
    put32(record_, crc32(record_));
    // A test's failing disk fails the record half-way, whichever step of a replacement it names.
    const files::ReplaceFault fault = files::injectedReplaceFault();
    const bool failing = fault != files::ReplaceFault::none && fault != files::ReplaceFault::sync;
    const size_t length = failing ? record_.size() / 2 : record_.size();
    for (size_t done = 0; done < record_.size();) {
        const ssize_t n = done < length ? ::pwrite(journalFd_, record_.data() + done, length - done,
                                                   off_t(journalSize_ + done))
                                        : 0;
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // What the files hold now ends with a torn record, which the next start ignores:
            // the next save replaces the state file whole.
            const std::string reason = std::strerror(n < 0 ? errno : ENOSPC);
            ::close(journalFd_);
            journalFd_ = -1;
            return "cannot write " + journalPath(path_) + ": " + reason;
        }
        done += size_t(n);
    }
    journalSize_ += size;
    return {};
}

std::string StateStore::replaceWhole(std::span<const uint8_t> encoded) {
    if (journalFd_ >= 0) {
        ::close(journalFd_);
        journalFd_ = -1;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(encoded.data()), encoded.size());
    if (std::string reason; !stateWriter_.replace(bytes, &reason))
        return "cannot write state file " + path_ + ": " + reason;
    // The state file holds everything now; the old journal follows another one and is not read
    // any more. A new one is started for the saves to come: when it cannot be, this save stands
    // all the same, and the next one replaces the state file again.
    const std::string journal = journalPath(path_);
    const int fd = ::open(journal.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return {};
    std::vector<uint8_t> header(kJournalMagic, kJournalMagic + sizeof kJournalMagic);
    header.insert(header.end(), encoded.end() - 4, encoded.end());  // the state file's CRC
    if (::pwrite(fd, header.data(), header.size(), 0) != ssize_t(header.size())) {
        ::close(fd);
        return {};
    }
    journalFd_ = fd;
    journalSize_ = header.size();
    return {};
}

std::string StateStore::sync() {
    if (journalFd_ >= 0 && ::fsync(journalFd_) != 0)
        return "cannot flush " + journalPath(path_) + ": " + std::strerror(errno);
    // The state file, and the folder that holds both names.
    std::string reason;
    if (!files::syncFile(path_, &reason))
        return reason;
    return {};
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
