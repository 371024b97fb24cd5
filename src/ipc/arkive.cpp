/*
 * Moves bytes between values and a buffer in one direction, fixed by the constructor used. Stores
 * append to output_; loads pass through Take, which checks the length before position_ advances
 * over input_. A failed check sets failed_, which nothing here clears, so one test after a series
 * of loads covers them all. Callbacks queued by OnCommit wait for Commit, which runs them or drops
 * them.
 */
#include "ipc/arkive.h"

#include <cstring>

namespace merix::ipc {

CArkive::CArkive() : storing_(true) {}

void CArkive::StoreIn(std::vector<uint8_t> storage) {
    // Clearing keeps the vector's capacity, so the copy allocates only if the bytes stored so far
    // exceed it.
    storage.clear();
    storage.insert(storage.end(), output_.begin(), output_.end());
    output_ = std::move(storage);
}

CArkive::CArkive(std::span<const uint8_t> data) : storing_(false), input_(data) {}

void CArkive::StoreByte(uint8_t value) {
    output_.push_back(value);
}

// Each value goes in with one insertion (one room check), not byte by byte.
void CArkive::StoreWord(uint16_t value) {
    const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    output_.insert(output_.end(), bytes, bytes + 2);
}

void CArkive::StoreDWord(uint32_t value) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    output_.insert(output_.end(), bytes, bytes + 4);
}

void CArkive::Write(const void* data, size_t length) {
    if (length == 0) {
        return;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    output_.insert(output_.end(), bytes, bytes + length);
}

bool CArkive::Take(size_t length) {
    // Loading from a storing archive also fails, but leaves no reason text.
    if (storing_ || failed_) {
        failed_ = true;
        return false;
    }
    // Comparing with what remains, rather than adding to position_, cannot overflow for a huge
    // length.
    if (length > Remaining()) {
        Fail("body ends early");
        return false;
    }
    return true;
}

uint8_t CArkive::LoadByte() {
    if (!Take(1)) {
        return 0;
    }
    return input_[position_++];
}

uint16_t CArkive::LoadWord() {
    if (!Take(2)) {
        return 0;
    }
    const uint16_t value = static_cast<uint16_t>(input_[position_] | (input_[position_ + 1] << 8));
    position_ += 2;
    return value;
}

uint32_t CArkive::LoadDWord() {
    if (!Take(4)) {
        return 0;
    }
    uint32_t value = 0;
    // Starts at the highest byte: 78 56 34 12 in hex loads as 0x12345678.
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | input_[position_ + i];
    }
    position_ += 4;
    return value;
}

bool CArkive::Read(void* data, size_t length) {
    if (!Take(length)) {
        return false;
    }
    if (length > 0) {
        std::memcpy(data, input_.data() + position_, length);
        position_ += length;
    }
    return true;
}

void CArkive::Transfer(uint8_t& value) {
    if (storing_) {
        // A returned 0 may be real data or a failure, so failed_ decides whether to assign.
        StoreByte(value);
    } else if (uint8_t loaded = LoadByte(); !failed_) {
        value = loaded;
    }
}

void CArkive::Transfer(uint16_t& value) {
    if (storing_) {
        StoreWord(value);
    } else if (uint16_t loaded = LoadWord(); !failed_) {
        value = loaded;
    }
}

void CArkive::Transfer(uint32_t& value) {
    if (storing_) {
        StoreDWord(value);
    } else if (uint32_t loaded = LoadDWord(); !failed_) {
        value = loaded;
    }
}

void CArkive::Fail(std::string reason) {
    // Keeps the first reason, since later failures usually follow from it.
    if (!failed_) {
        failReason_ = std::move(reason);
    }
    failed_ = true;
}

void CArkive::OnCommit(std::function<void()> apply) {
    if (failed_) {
        return;
    }
    if (!firstCommit_) {
        firstCommit_ = std::move(apply);
    } else {
        commits_.push_back(std::move(apply));
    }
}

bool CArkive::Commit() {
    // Both are emptied before anything runs, so a second Commit cannot repeat them, and a failed
    // archive discards them.
    auto first = std::move(firstCommit_);
    firstCommit_ = nullptr;
    auto commits = std::move(commits_);
    commits_.clear();
    if (failed_) {
        return false;
    }
    if (first) {
        first();
    }
    for (auto& apply : commits) {
        apply();
    }
    return true;
}

}  // namespace merix::ipc
