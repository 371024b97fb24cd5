/*
 * Implements the buffers, items, lists and blocks that hold PLC memory. Lists and blocks enter a
 * registry when constructed and leave it when destroyed, so a cookie that arrives in a message can
 * be turned back into the live object.
 */
#include "link/memory.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace merix::link {

namespace {

// Hands out cookies and finds the live object for one. A cookie is never 0; the counter only
// repeats after 2^32 objects, and then skips the cookies still alive.
template <typename T>
class CookieRegistry {
  public:
    // One registry exists per type, so a list and a block may carry the same cookie.
    static CookieRegistry& Instance() {
        static CookieRegistry registry;
        return registry;
    }
    uint32_t Register(T* object) {
        std::lock_guard lock(mutex_);
        // After 0xFFFFFFFF the counter wraps to 0, which is skipped; 1 is tried next and is
        // skipped too if its object still lives.
        do {
            ++next_;
        } while (next_ == 0 || live_.contains(next_));
        live_.emplace(next_, object);
        return next_;
    }
    void Forget(uint32_t cookie) {
        std::lock_guard lock(mutex_);
        live_.erase(cookie);
    }
    // The lock covers the lookup, not the object: the caller must make sure that it is not
    // destroyed while the pointer is in use.
    T* Find(uint32_t cookie) {
        std::lock_guard lock(mutex_);
        auto it = live_.find(cookie);
        return it == live_.end() ? nullptr : it->second;
    }

  private:
    std::mutex mutex_;
    uint32_t next_ = 0;
    std::unordered_map<uint32_t, T*> live_;
};

}  // namespace

void ByteBuffer::UseCallers(uint8_t* buffer, uint16_t capacity) {
    // Frees the object's own buffer, so `buffer` must not point into it.
    owned_.reset();
    data_ = buffer;
    capacity_ = capacity;
}

void ByteBuffer::ResetOwned(uint16_t size) {
    owned_.reset(size > 0 ? new uint8_t[size]() : nullptr);
    data_ = owned_.get();
    capacity_ = size;
}

// The size is clamped because an item's byteSize can be changed without the buffer: 100 over a
// capacity of 64 gives 64 bytes.
std::span<uint8_t> ByteBuffer::First(uint16_t size) const {
    return data_ ? std::span<uint8_t>(data_, std::min(size, capacity_)) : std::span<uint8_t>();
}

MemoryItem::MemoryItem(uint16_t area, uint32_t address, uint16_t count, uint16_t byteSize,
                       uint8_t* buffer)
    : area(area), address(address), count(count), byteSize(byteSize) {
    if (buffer) {
        buffer_.UseCallers(buffer, byteSize);
    } else {
        buffer_.ResetOwned(byteSize);
    }
}

MemoryItem::~MemoryItem() = default;

void MemoryItem::SetFlag(int bit, bool on) {
    // Bit 2 gives mask 0x4. A bit above 3 would change the value stored in the upper bits.
    const uint16_t mask = static_cast<uint16_t>(1u << bit);
    flagsValue = on ? (flagsValue | mask) : (flagsValue & ~mask);
}

TransferList::TransferList(bool isWrite, MemoryItem* firstItem, NotifyReceiver* notifyWnd,
                           uint32_t tag)
    : notifyWnd(notifyWnd), tag(tag), flags(isWrite ? 1 : 0) {
    if (firstItem) {
        Append(firstItem);
    }
    // Registered last: if the constructor threw after this, no destructor would run to remove the
    // entry.
    cookie_ = CookieRegistry<TransferList>::Instance().Register(this);
}

TransferList::~TransferList() {
    CookieRegistry<TransferList>::Instance().Forget(cookie_);
}

TransferList* TransferList::FromCookie(uint32_t cookie) {
    return CookieRegistry<TransferList>::Instance().Find(cookie);
}

void TransferList::Append(MemoryItem* item) {
    Append(std::unique_ptr<MemoryItem>(item));
}

void TransferList::Append(std::unique_ptr<MemoryItem> item) {
    // Null is ignored, so the list holds no null entries.
    if (item) {
        items_.push_back(std::move(item));
    }
}

std::optional<size_t> TransferList::IndexOf(const MemoryItem* item) const {
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].get() == item) {
            return i;
        }
    }
    return std::nullopt;
}

DataBlock::DataBlock(uint16_t kind, uint16_t length, uint8_t* buffer, NotifyReceiver* notifyWnd)
    : kind(kind), length(length), notifyWnd(notifyWnd) {
    if (buffer) {
        buffer_.UseCallers(buffer, length);
    } else {
        buffer_.ResetOwned(length);
    }
    cookie_ = CookieRegistry<DataBlock>::Instance().Register(this);
}

DataBlock::~DataBlock() {
    CookieRegistry<DataBlock>::Instance().Forget(cookie_);
}

DataBlock* DataBlock::FromCookie(uint32_t cookie) {
    return CookieRegistry<DataBlock>::Instance().Find(cookie);
}

}  // namespace merix::link
