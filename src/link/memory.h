// The objects that carry PLC memory through the server: items, transfer lists, data blocks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "ipc/vantor_time.h"

namespace merix::link {

// Receives the updates of a list or block (defined by the Qt part of the link; the catalogue
// only carries the pointer).
class NotifyReceiver;

// The bytes of an item or block: the caller's buffer (not owned), or one of the object's own.
class ByteBuffer {
  public:
    // Uses the caller's buffer of `capacity` bytes.
    void UseCallers(uint8_t* buffer, uint16_t capacity);
    // Replaces the buffer by an owned, zeroed one of `size` bytes (none for 0).
    void ResetOwned(uint16_t size);
    uint8_t* Get() const { return data_; }
    bool Owns() const { return owned_ != nullptr; }
    uint16_t Capacity() const { return capacity_; }
    // The first min(size, capacity) bytes; empty without a buffer.
    std::span<uint8_t> First(uint16_t size) const;

  private:
    uint8_t* data_ = nullptr;
    std::unique_ptr<uint8_t[]> owned_;
    uint16_t capacity_ = 0;
};

// Memory areas the program uses.
inline constexpr uint16_t kAreaRegisters = 17;  // R memory, 16-bit words
inline constexpr uint16_t kAreaSystem = 21;     // the byte-addressed system area ("SPD")

// One block of PLC memory: where, how much, and the bytes.
class MemoryItem {
  public:
    // With no buffer and a nonzero byte size the item allocates and owns a zeroed buffer.
    // A caller's buffer must hold at least `byteSize` bytes and outlive the item.
    MemoryItem(uint16_t area = 0, uint32_t address = 0, uint16_t count = 0, uint16_t byteSize = 0,
               uint8_t* buffer = nullptr);
    ~MemoryItem();
    MemoryItem(const MemoryItem&) = delete;
    MemoryItem& operator=(const MemoryItem&) = delete;

    uint8_t* Buffer() const { return buffer_.Get(); }
    bool OwnsBuffer() const { return buffer_.Owns(); }
    // How many bytes the buffer holds; a reply may not bring more.
    uint16_t Capacity() const { return buffer_.Capacity(); }
    // Replaces the buffer by an owned, zeroed one of `size` bytes (none for 0).
    void ResetOwnedBuffer(uint16_t size) { buffer_.ResetOwned(size); }
    // The data bytes: the first min(byteSize, capacity) bytes of the buffer.
    std::span<uint8_t> Data() const { return buffer_.First(byteSize); }

    bool Flag(int bit) const { return (flagsValue >> bit) & 1u; }
    void SetFlag(int bit, bool on);
    uint16_t Value() const { return flagsValue >> 4; }
    void SetValue(uint16_t value) {
        flagsValue = static_cast<uint16_t>((flagsValue & 0xF) | (value << 4));
    }

    uint16_t area;
    uint32_t address;
    uint16_t count;
    uint16_t reserved = 0;
    uint16_t byteSize;
    uint32_t status = 0;
    uint16_t code = 0;
    uint32_t spare = 0;  // never sent
    uint8_t mark = 1;
    uint16_t flagsValue = 0;  // bits 0-3 flags, bits 4-15 value

  private:
    ByteBuffer buffer_;
};

// The unit of one transfer: a list of items with a header. The list owns its items.
class TransferList {
  public:
    static constexpr uint32_t kNoInfo3 = 0xFFFFFFFFu;
    static constexpr uint16_t kSentFlags = 0x7F;  // flags bits 0-6 travel with the list

    TransferList(bool isWrite = false, MemoryItem* firstItem = nullptr,
                 NotifyReceiver* notifyWnd = nullptr, uint32_t tag = 0);
    ~TransferList();
    TransferList(const TransferList&) = delete;
    TransferList& operator=(const TransferList&) = delete;

    // Identity sent with the list; unique among the lists that exist.
    uint32_t Cookie() const { return cookie_; }
    // The live list with this cookie, or null.
    static TransferList* FromCookie(uint32_t cookie);

    void Append(MemoryItem* item);  // takes ownership
    void Append(std::unique_ptr<MemoryItem> item);
    size_t Size() const { return items_.size(); }
    MemoryItem* Item(size_t index) const { return items_[index].get(); }
    std::optional<size_t> IndexOf(const MemoryItem* item) const;
    void Clear() { items_.clear(); }
    // Drops the items from `size` on.
    void Truncate(size_t size) {
        if (size < items_.size()) {
            items_.resize(size);
        }
    }

    bool IsWrite() const { return flags & 1u; }

    uint32_t spare = 0;
    ipc::CVantorTime created;
    NotifyReceiver* notifyWnd;
    uint32_t tag;
    uint32_t info1 = 0;
    uint16_t info2 = 0;
    uint32_t info3 = kNoInfo3;
    uint32_t info4 = 0;
    uint32_t info5 = 0;
    uint16_t flags;  // bits 0-6 sent (bit 0 = isWrite), bits 7 and 8 local
    uint32_t result = 0;
    std::array<uint32_t, 3> extra{};

  private:
    std::vector<std::unique_ptr<MemoryItem>> items_;
    uint32_t cookie_;
};

// A block of values with a byte buffer, used by the block operations.
class DataBlock {
  public:
    // With no buffer and a nonzero length the block allocates and owns a zeroed buffer.
    explicit DataBlock(uint16_t kind = 0, uint16_t length = 0, uint8_t* buffer = nullptr,
                       NotifyReceiver* notifyWnd = nullptr);
    ~DataBlock();
    DataBlock(const DataBlock&) = delete;
    DataBlock& operator=(const DataBlock&) = delete;

    uint32_t Cookie() const { return cookie_; }
    static DataBlock* FromCookie(uint32_t cookie);

    uint8_t* Buffer() const { return buffer_.Get(); }
    bool OwnsBuffer() const { return buffer_.Owns(); }
    uint16_t Capacity() const { return buffer_.Capacity(); }
    void ResetOwnedBuffer(uint16_t size) { buffer_.ResetOwned(size); }
    std::span<uint8_t> Data() const { return buffer_.First(length); }

    uint16_t kind;
    uint16_t length;
    std::array<uint32_t, 4> values{};
    std::array<uint8_t, 10> field{};
    uint8_t byteValue = 0;
    uint32_t lastValue = 0;
    NotifyReceiver* notifyWnd;
    ipc::CVantorTime created;
    uint32_t handle = 0;
    uint32_t extra = 0;

  private:
    ByteBuffer buffer_;
    uint32_t cookie_;
};

}  // namespace merix::link
