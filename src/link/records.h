// The records nested in messages. Each refers to an object: attached to a caller's object it
// loads into that object (not owned); with none it creates one when loading and owns it.
// Loading validates the whole record against the object's limits and writes only on commit.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "ipc/arkive.h"
#include "ipc/message.h"
#include "link/memory.h"

namespace merix::link {

// Record kind codes.
enum RecordKind : uint32_t {
    kByteBlockRecord = 1,
    kListRecord = 2,
    kItemRecord = 3,
    kTripleRecord = 4,
    kBlockRecord = 5,
};

// Smallest stored item: every fixed field, no data.
inline constexpr size_t kMinItemBytes = 25;
// Stored list header: tag, info1, info2, info3, info4, info5, flags.
inline constexpr size_t kListHeaderBytes = 23;

// Item and list bodies, for the records and for code that handles them directly.
void StoreItem(ipc::CArkive& ar, const MemoryItem& item);
// Parses an item body into a new item whose owned buffer has the received size.
std::unique_ptr<MemoryItem> ParseItem(ipc::CArkive& ar);
// Parses an item body into `item`, which ends with an owned buffer of the received size (its
// own kept when it is that already); false when the body is short.
bool LoadItem(ipc::CArkive& ar, MemoryItem& item);
// Whether `received` may be loaded into `target` (its data fits the target's buffer).
bool ItemFits(const MemoryItem& received, const MemoryItem& target);
// Copies every sent field and the data; creates an owned buffer when the target has none.
void ApplyItem(const MemoryItem& received, MemoryItem& target);
void StoreListHeader(ipc::CArkive& ar, const TransferList& list);
void ApplyListHeader(const TransferList& received, TransferList& target);

// Kind 1: u32 length, then the bytes.
class ByteBlockRecord : public ipc::IPCData {
  public:
    // Empty; loading replaces the (owned) contents.
    ByteBlockRecord();
    // A caller's buffer of `length` bytes: sent as it is, filled in place by a load that fits.
    ByteBlockRecord(uint8_t* buffer, int32_t length);
    // An owned copy of `data`.
    explicit ByteBlockRecord(std::span<const uint8_t> data);

    void Cerealize(ipc::CArkive& ar) override;

    std::span<const uint8_t> Data() const;
    int32_t Length() const { return length_; }
    bool OwnsBuffer() const { return buffer_ == nullptr; }

  private:
    uint8_t* buffer_ = nullptr;  // caller's buffer, or null when the bytes are owned_
    int32_t capacity_ = 0;
    int32_t length_ = 0;
    std::vector<uint8_t> owned_;
};

// Kind 2: the list header, u32 item count, then each item.
class ListRecord : public ipc::IPCData {
  public:
    ListRecord();
    explicit ListRecord(TransferList* list);
    ~ListRecord() override;

    void Cerealize(ipc::CArkive& ar) override;
    // Attaches to `list` before loading (not owned); null to load into a list of the record's
    // own, made from the storage of the one it held before.
    void Attach(TransferList* list);

    TransferList* List() const { return list_; }
    bool OwnsList() const { return owned_ != nullptr; }
    // Hands the owned list to the caller.
    std::unique_ptr<TransferList> Release();

  private:
    TransferList* list_ = nullptr;
    std::unique_ptr<TransferList> owned_;
    // What a load read, until the message commits it.
    std::unique_ptr<TransferList> incoming_;
    // The list the record let go of, whose storage the next load reuses.
    std::unique_ptr<TransferList> spare_;
};

// Kind 3: one item.
class ItemRecord : public ipc::IPCData {
  public:
    ItemRecord();
    explicit ItemRecord(MemoryItem* item);
    ~ItemRecord() override;

    void Cerealize(ipc::CArkive& ar) override;
    MemoryItem* Item() const { return item_; }
    bool OwnsItem() const { return owned_ != nullptr; }

  private:
    MemoryItem* item_ = nullptr;
    std::unique_ptr<MemoryItem> owned_;
};

// Kind 4: three u32 values, its own or bound to a caller's three.
class TripleRecord : public ipc::IPCData {
  public:
    TripleRecord();
    TripleRecord(uint32_t* a, uint32_t* b, uint32_t* c);

    void Cerealize(ipc::CArkive& ar) override;
    uint32_t Value(int index) const { return *values_[index]; }
    void SetValue(int index, uint32_t value) { *values_[index] = value; }

  private:
    std::array<uint32_t, 3> own_{};
    std::array<uint32_t*, 3> values_;
};

// Kind 5: u16 kind, four u32, bytes[10], u8, u32, u16 length, bytes[length].
class BlockRecord : public ipc::IPCData {
  public:
    BlockRecord();
    explicit BlockRecord(DataBlock* block);
    ~BlockRecord() override;

    void Cerealize(ipc::CArkive& ar) override;
    void Attach(DataBlock* block);
    DataBlock* Block() const { return block_; }
    bool OwnsBlock() const { return owned_ != nullptr; }

  private:
    DataBlock* block_ = nullptr;
    std::unique_ptr<DataBlock> owned_;
};

}  // namespace merix::link
