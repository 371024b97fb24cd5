/*
 * Writes and reads the bodies of the record kinds through one archive, and moves received values
 * into the objects the records refer to. Each Cerealize works in both directions: storing writes
 * the object at once, while loading parses into temporary storage, checks sizes and registers a
 * commit step that fills the target. The item and list helpers follow the same split, with the
 * apply functions called from commit steps. Those steps capture the record's address, so a record
 * has to stay alive and in place until its commit has run.
 */
#include "link/records.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "ipc/frame.h"

namespace merix::link {

using ipc::CArkive;

namespace {

// Stores exactly `size` bytes: what the buffer holds, zeros beyond it.
void StoreBytes(CArkive& ar, std::span<const uint8_t> data, size_t size) {
    // The byte count written has to match the size sent ahead of it: 6 bytes held with a size of
    // 10 give those 6 and then four zeros. Data beyond `size` is cut off.
    const size_t present = std::min(data.size(), size);
    ar.Write(data.data(), present);
    for (size_t i = present; i < size; ++i) {
        ar.StoreByte(0);
    }
}

}  // namespace

// LoadItem reads the fields in this same order, so both change together. Without data an item
// takes 2+4+2+2+2+4+2+1+4+2 = 25 bytes, which is the value kMinItemBytes has to keep.
void StoreItem(CArkive& ar, const MemoryItem& item) {
    ar.StoreWord(item.area);
    ar.StoreDWord(item.address);
    ar.StoreWord(item.count);
    ar.StoreWord(item.reserved);
    ar.StoreWord(item.byteSize);
    StoreBytes(ar, item.Data(), item.byteSize);
    ar.StoreDWord(item.status);
    ar.StoreWord(item.code);
    ar.StoreByte(item.mark);
    for (int bit = 0; bit < 4; ++bit) {
        ar.StoreByte(item.Flag(bit) ? 1 : 0);
    }
    ar.StoreWord(item.Value());
}

bool LoadItem(CArkive& ar, MemoryItem& item) {
    const uint16_t area = ar.LoadWord();
    const uint32_t address = ar.LoadDWord();
    const uint16_t count = ar.LoadWord();
    const uint16_t reserved = ar.LoadWord();
    const uint16_t byteSize = ar.LoadWord();
    // Testing the size before the item is touched leaves its old fields and buffer intact when the
    // data is short. A shortage in the fields after the data shows only in the final check, when
    // the item has already changed, so callers drop the item on false.
    if (ar.Failed() || byteSize > ar.Remaining()) {
        ar.Fail("item data ends early");
        return false;
    }
    item.area = area;
    item.address = address;
    item.count = count;
    item.reserved = reserved;
    item.byteSize = byteSize;
    item.spare = 0;
    // The buffer stays when it is the item's own and of the received size, as a new one would be.
    if (!item.OwnsBuffer() || item.Capacity() != byteSize) {
        item.ResetOwnedBuffer(byteSize);
    }
    ar.Read(item.Buffer(), byteSize);
    item.status = ar.LoadDWord();
    item.code = ar.LoadWord();
    item.mark = ar.LoadByte();
    for (int bit = 0; bit < 4; ++bit) {
        item.SetFlag(bit, ar.LoadByte() != 0);
    }
    // Only the low 12 bits are kept: a received 0xF123 becomes 0x123.
    item.SetValue(ar.LoadWord() & 0x0FFF);
    return !ar.Failed();
}

// A null result goes with an archive that has already failed, so the caller returns without
// reporting a second error.
std::unique_ptr<MemoryItem> ParseItem(CArkive& ar) {
    auto item = std::make_unique<MemoryItem>();
    if (!LoadItem(ar, *item)) {
        return nullptr;
    }
    return item;
}

// An item without data fits anywhere, and a target without a buffer gets one from ApplyItem.
// Otherwise the capacity decides, not the bytes now in use: a target of capacity 64 using 8
// accepts 64 bytes and refuses 65.
bool ItemFits(const MemoryItem& received, const MemoryItem& target) {
    return received.byteSize == 0 || target.Buffer() == nullptr ||
           received.byteSize <= target.Capacity();
}

// Callers check ItemFits first, because byteSize is taken over in full while the copy stops at the
// target's capacity.
void ApplyItem(const MemoryItem& received, MemoryItem& target) {
    target.area = received.area;
    target.address = received.address;
    target.count = received.count;
    target.reserved = received.reserved;
    target.byteSize = received.byteSize;
    // With no data the target's buffer keeps its old bytes and only byteSize says that none count.
    if (received.byteSize > 0) {
        if (target.Buffer() == nullptr) {
            target.ResetOwnedBuffer(received.byteSize);
        }
        const auto data = received.Data();
        std::memcpy(target.Buffer(), data.data(), std::min<size_t>(data.size(), target.Capacity()));
    }
    target.status = received.status;
    target.code = received.code;
    target.mark = received.mark;
    target.flagsValue = received.flagsValue;
}

// ListRecord's load reads these fields back in this order. They take 4+4+2+4+4+4+1 = 23 bytes, the
// value of kListHeaderBytes.
void StoreListHeader(CArkive& ar, const TransferList& list) {
    ar.StoreDWord(list.tag);
    ar.StoreDWord(list.info1);
    ar.StoreWord(list.info2);
    ar.StoreDWord(list.info3);
    ar.StoreDWord(list.info4);
    ar.StoreDWord(list.info5);
    ar.StoreByte(static_cast<uint8_t>(list.flags & TransferList::kSentFlags));
}

void ApplyListHeader(const TransferList& received, TransferList& target) {
    target.tag = received.tag;
    target.info1 = received.info1;
    target.info2 = received.info2;
    target.info3 = received.info3;
    target.info4 = received.info4;
    target.info5 = received.info5;
    // Only the bits in kSentFlags come from the received list; the target's other flag bits are
    // local state and survive the load.
    target.flags = static_cast<uint16_t>((target.flags & ~TransferList::kSentFlags) |
                                         (received.flags & TransferList::kSentFlags));
}

// ByteBlockRecord

ByteBlockRecord::ByteBlockRecord() : IPCData(kByteBlockRecord) {}

// A negative length counts as 0. A null buffer also gives capacity 0 and makes the record behave
// as one that owns its bytes.
ByteBlockRecord::ByteBlockRecord(uint8_t* buffer, int32_t length)
    : IPCData(kByteBlockRecord),
      buffer_(buffer),
      capacity_(buffer ? std::max(length, 0) : 0),
      length_(buffer ? std::max(length, 0) : 0) {}

ByteBlockRecord::ByteBlockRecord(std::span<const uint8_t> data)
    : IPCData(kByteBlockRecord),
      length_(static_cast<int32_t>(data.size())),
      owned_(data.begin(), data.end()) {}

std::span<const uint8_t> ByteBlockRecord::Data() const {
    if (buffer_) {
        return {buffer_, static_cast<size_t>(length_)};
    }
    return owned_;
}

void ByteBlockRecord::Cerealize(CArkive& ar) {
    if (ar.IsStoring()) {
        const auto data = Data();
        ar.StoreDWord(static_cast<uint32_t>(data.size()));
        ar.Write(data.data(), data.size());
        return;
    }
    const uint32_t length = ar.LoadDWord();
    if (ar.Failed()) {
        return;
    }
    // Checked before the vector is allocated, so a length larger than the body never turns into a
    // large allocation.
    if (length > ar.Remaining()) {
        ar.Fail("byte block of " + std::to_string(length) + " bytes ends early");
        return;
    }
    // capacity_ stays as constructed while length_ follows each load, so a 100-byte buffer can
    // take 40 bytes and later 90. The cast is sound because capacity_ is never negative.
    if (buffer_ && length > static_cast<uint32_t>(capacity_)) {
        ar.Fail("byte block of " + std::to_string(length) + " bytes exceeds the buffer of " +
                std::to_string(capacity_));
        return;
    }
    auto bytes = std::make_shared<std::vector<uint8_t>>(length);
    ar.Read(bytes->data(), length);
    // The bytes sit behind a shared_ptr because a std::function needs a copyable callable, and
    // copies of it then share one vector.
    ar.OnCommit([this, bytes] {
        length_ = static_cast<int32_t>(bytes->size());
        if (buffer_) {
            if (!bytes->empty()) {
                std::memcpy(buffer_, bytes->data(), bytes->size());
            }
        } else {
            owned_ = std::move(*bytes);
        }
    });
}

// ListRecord

ListRecord::ListRecord() : IPCData(kListRecord) {}

ListRecord::ListRecord(TransferList* list) : IPCData(kListRecord), list_(list) {}

ListRecord::~ListRecord() = default;

// An owned list moves to spare_ unless it is the very list being attached. Attaching null also
// clears list_, so the next load builds a list of its own instead of filling an existing one.
void ListRecord::Attach(TransferList* list) {
    if (list != owned_.get() && owned_) {
        spare_ = std::move(owned_);
    }
    list_ = list;
}

// The result is null when the record refers to a caller's list or to none; either way the record
// is left without a list.
std::unique_ptr<TransferList> ListRecord::Release() {
    list_ = nullptr;
    return std::move(owned_);
}

void ListRecord::Cerealize(CArkive& ar) {
    if (ar.IsStoring()) {
        static const TransferList empty;
        const TransferList& list = list_ ? *list_ : empty;
        StoreListHeader(ar, list);
        ar.StoreDWord(static_cast<uint32_t>(list.Size()));
        for (size_t i = 0; i < list.Size(); ++i) {
            StoreItem(ar, *list.Item(i));
        }
        return;
    }
    // A load reads into the list the record let go of last (its items and buffers reused).
    if (!incoming_) {
        // incoming_ can still hold a list from a load that failed or was never committed. It is
        // reused as it stands, since the fields and items are set again below.
        incoming_ = spare_ ? std::move(spare_) : std::make_unique<TransferList>();
    }
    TransferList& received = *incoming_;
    // These fields are not part of the body. Without clearing, a reused list would carry values
    // from its earlier use into the one the record ends up owning.
    received.notifyWnd = nullptr;
    received.spare = 0;
    received.result = 0;
    received.extra = {};
    received.tag = ar.LoadDWord();
    received.info1 = ar.LoadDWord();
    received.info2 = ar.LoadWord();
    received.info3 = ar.LoadDWord();
    received.info4 = ar.LoadDWord();
    received.info5 = ar.LoadDWord();
    received.flags = ar.LoadByte() & TransferList::kSentFlags;
    const uint32_t count = ar.LoadDWord();
    if (ar.Failed()) {
        return;
    }
    // Every item takes at least 25 bytes, so with 100 bytes left a count of 5 is refused before
    // any item is created.
    if (count > ar.Remaining() / kMinItemBytes) {
        ar.Fail("list names " + std::to_string(count) + " items, more than the body holds");
        return;
    }
    if (list_ && count > list_->Size()) {
        ar.Fail("list body names " + std::to_string(count) + " items, the list holds " +
                std::to_string(list_->Size()));
        return;
    }
    // Surplus items are dropped and the loop appends missing ones: a reused list of five cut to a
    // count of three needs no new items, and one of two gets a third.
    received.Truncate(count);
    for (uint32_t i = 0; i < count; ++i) {
        if (i == received.Size()) {
            received.Append(std::make_unique<MemoryItem>());
        }
        MemoryItem& item = *received.Item(i);
        if (!LoadItem(ar, item)) {
            return;
        }
        // The count check above makes index i valid in list_. All items are tested before any is
        // applied, so one oversized item refuses the whole list and leaves the target unchanged.
        if (list_ && !ItemFits(item, *list_->Item(i))) {
            ar.Fail("item " + std::to_string(i) + " brings " + std::to_string(item.byteSize) +
                    " bytes, its buffer holds " + std::to_string(list_->Item(i)->Capacity()));
            return;
        }
    }
    // Capturing `this` alone keeps the commit within std::function's own storage.
    ar.OnCommit([this] {
        // Target items past the received count keep their contents: three items loaded into a list
        // of five change the first three. The target must not shrink between load and commit.
        if (list_) {
            ApplyListHeader(*incoming_, *list_);
            for (size_t i = 0; i < incoming_->Size(); ++i) {
                ApplyItem(*incoming_->Item(i), *list_->Item(i));
            }
            spare_ = std::move(incoming_);
        } else {
            // From here on list_ is set, so a further load fills this list within its size limits
            // unless Attach(nullptr) comes first.
            owned_ = std::move(incoming_);
            list_ = owned_.get();
        }
    });
}

// ItemRecord

ItemRecord::ItemRecord() : IPCData(kItemRecord) {}

ItemRecord::ItemRecord(MemoryItem* item) : IPCData(kItemRecord), item_(item) {}

ItemRecord::~ItemRecord() = default;

void ItemRecord::Cerealize(CArkive& ar) {
    if (ar.IsStoring()) {
        static const MemoryItem empty;
        StoreItem(ar, item_ ? *item_ : empty);
        return;
    }
    std::shared_ptr<MemoryItem> received = ParseItem(ar);
    if (!received) {
        return;
    }
    if (item_ && !ItemFits(*received, *item_)) {
        ar.Fail("item brings " + std::to_string(received->byteSize) + " bytes, its buffer holds " +
                std::to_string(item_->Capacity()));
        return;
    }
    ar.OnCommit([this, received] {
        // The item is created only on commit, so a refused load leaves Item() null.
        if (!item_) {
            owned_ = std::make_unique<MemoryItem>();
            item_ = owned_.get();
        }
        ApplyItem(*received, *item_);
    });
}

// TripleRecord

TripleRecord::TripleRecord() : IPCData(kTripleRecord), values_{&own_[0], &own_[1], &own_[2]} {}

// A null argument falls back to the record's own slot, so values_ never holds null and neither the
// loops nor the accessors test for it.
TripleRecord::TripleRecord(uint32_t* a, uint32_t* b, uint32_t* c)
    : IPCData(kTripleRecord), values_{a ? a : &own_[0], b ? b : &own_[1], c ? c : &own_[2]} {}

void TripleRecord::Cerealize(CArkive& ar) {
    if (ar.IsStoring()) {
        for (uint32_t* value : values_) {
            ar.StoreDWord(*value);
        }
        return;
    }
    // Collected locally first, so the bound variables change together on commit rather than one by
    // one during parsing.
    std::array<uint32_t, 3> loaded{};
    for (uint32_t& value : loaded) {
        value = ar.LoadDWord();
    }
    ar.OnCommit([this, loaded] {
        for (int i = 0; i < 3; ++i) {
            *values_[i] = loaded[i];
        }
    });
}

// BlockRecord

BlockRecord::BlockRecord() : IPCData(kBlockRecord) {}

BlockRecord::BlockRecord(DataBlock* block) : IPCData(kBlockRecord), block_(block) {}

BlockRecord::~BlockRecord() = default;

// Unlike ListRecord, this destroys an owned block instead of keeping it for reuse, which ends the
// life of any pointer taken from Block(). Passing the owned block itself keeps it.
void BlockRecord::Attach(DataBlock* block) {
    if (block != owned_.get()) {
        owned_.reset();
    }
    block_ = block;
}

void BlockRecord::Cerealize(CArkive& ar) {
    if (ar.IsStoring()) {
        static const DataBlock empty;
        const DataBlock& block = block_ ? *block_ : empty;
        ar.StoreWord(block.kind);
        for (uint32_t value : block.values) {
            ar.StoreDWord(value);
        }
        ar.Write(block.field.data(), block.field.size());
        ar.StoreByte(block.byteValue);
        ar.StoreDWord(block.lastValue);
        ar.StoreWord(block.length);
        StoreBytes(ar, block.Data(), block.length);
        return;
    }
    struct Received {
        uint16_t kind = 0;
        std::array<uint32_t, 4> values{};
        std::array<uint8_t, 10> field{};
        uint8_t byteValue = 0;
        uint32_t lastValue = 0;
        std::vector<uint8_t> data;
    };
    auto in = std::make_shared<Received>();
    in->kind = ar.LoadWord();
    for (uint32_t& value : in->values) {
        value = ar.LoadDWord();
    }
    ar.Read(in->field.data(), in->field.size());
    in->byteValue = ar.LoadByte();
    in->lastValue = ar.LoadDWord();
    const uint16_t length = ar.LoadWord();
    if (ar.Failed()) {
        return;
    }
    if (length > ar.Remaining()) {
        ar.Fail("block data ends early");
        return;
    }
    // Only a caller's fixed buffer limits the length; a missing or owned buffer is replaced on
    // commit by one of the received size.
    if (block_ && block_->Buffer() && !block_->OwnsBuffer() && length > block_->Capacity()) {
        ar.Fail("block brings " + std::to_string(length) + " bytes, its buffer holds " +
                std::to_string(block_->Capacity()));
        return;
    }
    in->data.resize(length);
    ar.Read(in->data.data(), length);
    ar.OnCommit([this, in] {
        if (!block_) {
            owned_ = std::make_unique<DataBlock>();
            block_ = owned_.get();
        }
        DataBlock& block = *block_;
        block.kind = in->kind;
        block.values = in->values;
        block.field = in->field;
        block.byteValue = in->byteValue;
        block.lastValue = in->lastValue;
        // Narrowing loses nothing, as the vector was sized from a 16-bit length.
        const auto length = static_cast<uint16_t>(in->data.size());
        if (!block.Buffer() || block.OwnsBuffer()) {
            block.ResetOwnedBuffer(length);
        }
        block.length = length;
        if (length > 0) {
            std::memcpy(block.Buffer(), in->data.data(), length);
        }
    });
}

}  // namespace merix::link
