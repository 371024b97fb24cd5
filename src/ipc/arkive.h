// The archive that messages serialize into: a direction, a byte buffer, little-endian values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace merix::ipc {

// Stores into a growing buffer, or loads from a fixed one. Loading past the end never reads out
// of bounds: it sets the failed flag, returns zeros and leaves destinations untouched; every
// later load fails too.
//
// Loading into objects that outlive the message (a caller's list, a buffer) is done in two
// steps: a record parses into scratch storage and registers a commit; the message's Unpack runs
// the commits only after the whole body loaded cleanly, so a bad body changes nothing.
class CArkive {
  public:
    // An archive that stores into its own buffer.
    CArkive();
    // An archive that loads from `data`; the bytes must outlive the archive.
    explicit CArkive(std::span<const uint8_t> data);

    CArkive(const CArkive&) = delete;
    CArkive& operator=(const CArkive&) = delete;

    bool IsStoring() const { return storing_; }
    bool IsLoading() const { return !storing_; }

    void StoreByte(uint8_t value);
    void StoreWord(uint16_t value);
    void StoreDWord(uint32_t value);
    void Write(const void* data, size_t length);

    uint8_t LoadByte();
    uint16_t LoadWord();
    uint32_t LoadDWord();
    // Reads `length` bytes into `data`; false (and failed) when fewer remain.
    bool Read(void* data, size_t length);

    // One call for both directions: stores the value, or loads into it (unchanged on failure).
    void Transfer(uint8_t& value);
    void Transfer(uint16_t& value);
    void Transfer(uint32_t& value);

    // Loading state. A record that finds a body it cannot accept calls Fail with a reason.
    bool Failed() const { return failed_; }
    void Fail(std::string reason);
    const std::string& FailReason() const { return failReason_; }
    size_t Remaining() const { return storing_ ? 0 : input_.size() - position_; }
    bool AtEnd() const { return Remaining() == 0; }

    // Deferred writes into outside objects, run by Commit when the load succeeded.
    void OnCommit(std::function<void()> apply);
    // Runs the registered commits once when the archive has not failed; true when it ran them.
    bool Commit();

    // Room for `size` stored bytes in all, so that storing a packet of known size allocates once.
    void Reserve(size_t size) { output_.reserve(size); }
    // Goes on storing in `storage`'s room (its bytes are dropped, the ones stored so far kept).
    void StoreIn(std::vector<uint8_t> storage);
    // The stored bytes.
    const std::vector<uint8_t>& Buffer() const { return output_; }
    std::vector<uint8_t> TakeBuffer() { return std::move(output_); }

  private:
    bool Take(size_t length);

    bool storing_;
    std::vector<uint8_t> output_;
    std::span<const uint8_t> input_;
    size_t position_ = 0;
    bool failed_ = false;
    std::string failReason_;
    // The first commit of a load (mostly the only one) needs no vector.
    std::function<void()> firstCommit_;
    std::vector<std::function<void()>> commits_;
};

}  // namespace merix::ipc
