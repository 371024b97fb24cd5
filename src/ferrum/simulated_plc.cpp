#include "ferrum/simulated_plc.h"

#include <algorithm>
#include <cstdio>

namespace merix::ferrum {

namespace {

// Stable per-name number: module scan jitter and the serial number follow the link's name.
uint32_t nameHash(const std::string& name) {
    // FNV-1a over the bytes of the name. Its result does not depend on the standard library, as
    // std::hash would, so a link keeps its serial number from run to run.
    uint32_t h = 2166136261u;
    for (unsigned char c : name)
        h = (h ^ c) * 16777619u;
    return h;
}

}  // namespace

std::string describeResult(uint32_t result) {
    switch (result) {
        case kOk:
            return "ok";
        case kUnknownConnection:
            return "unknown connection";
        case kNoAnswer:
            return "the PLC does not answer";
        case kBadArea:
            return "unknown memory area";
        case kBadAddress:
            return "address range outside the area";
        case kBadCount:
            return "count and byte size do not agree";
        case kWriteProtected:
            return "system area byte is read-only";
        case kInjectedFault:
            return "injected write fault";
        case kStateNotSaved:
            return "retentive memory not saved";
        default:
            return "result " + std::to_string(result);
    }
}

SimulatedPlc::SimulatedPlc(const LinkConfig& config)
    : config_(config),
      family_(familyOf(config.typeCode)),
      mode_(config.mode),
      r_(kRWords, 0),
      system_(kSystemBytes, 0) {
    system_[kTypeCodeByte] = config_.typeCode;
    applyMode();
    if (family_) {
        for (int i = 0; i < PlcFamily::kSlots; ++i) {
            // Configured pointers count only as a full set of three; with any other number the
            // family's defaults are used for every slot.
            const uint16_t pointer =
                config_.pointers.size() == 3 ? config_.pointers[i] : family_->defaultPointers[i];
            r_[family_->pointerWord + i] = pointer;
        }
        for (int slot : config_.moduleSlots) {
            // A slot the family does not have gets neither a table entry nor a module.
            if (!family_->hasSlot(slot))
                continue;
            system_[kSlotTable + family_->tableByteOf(slot)] = kMerixModuleId;
            // Adding the slot gives modules in different slots of one link different numbers.
            modules_.emplace_back(slot, config_.moduleVersion, nameHash(config_.name) + slot);
        }
    }
    // Comes after the modules are built: a configured table changes what clients read, not which
    // modules exist.
    if (config_.slotTable) {
        std::copy(config_.slotTable->begin(), config_.slotTable->end(),
                  system_.begin() + kSlotTable);
    }
    // Treats the whole of R as just written, so the pointer word of each module falls in the range
    // and is followed.
    followPointers(0, kRWords - 1);
}

bool SimulatedPlc::setMode(PlcMode mode) {
    if (mode == mode_)
        return false;
    mode_ = mode;
    applyMode();
    return true;
}

// Keeps the two system bytes in step with mode_, so it must run after each change of it. TermRun
// and TermStop share mode byte 2 and differ only in the sub-mode byte, 3 against 0.
void SimulatedPlc::applyMode() {
    switch (mode_) {
        case PlcMode::Run:
            system_[kModeByte] = 1, system_[kSubModeByte] = 0;
            break;
        case PlcMode::TermRun:
            system_[kModeByte] = 2, system_[kSubModeByte] = 3;
            break;
        case PlcMode::TermStop:
            system_[kModeByte] = 2, system_[kSubModeByte] = 0;
            break;
        case PlcMode::Stop:
            system_[kModeByte] = 4, system_[kSubModeByte] = 0;
            break;
    }
}

uint32_t SimulatedPlc::checkItem(const MemoryAccess& item) const {
    const uint64_t size = item.data.size();
    if (item.area == kAreaR) {
        if (item.count == 0 || size != 2u * item.count)
            return kBadCount;
        // Added in 64 bits, because address 0xFFFFFFFF with count 1 would wrap to 0 in 32 bits and
        // pass. Address 16383 with count 1 is the last word that fits.
        if (uint64_t(item.address) + item.count > kRWords)
            return kBadAddress;
        return kOk;
    }
    if (item.area == kAreaSystem) {
        // Bytes, or byte pairs when the byte size is twice the count (the slot table is read as
        // five elements of ten bytes).
        if (item.count == 0 || (size != item.count && size != 2u * item.count))
            return kBadCount;
        // Measured in bytes, not elements: the slot table at 358 with count 5 and 10 bytes ends
        // before 368.
        if (uint64_t(item.address) + size > kSystemBytes)
            return kBadAddress;
        return kOk;
    }
    return kBadArea;
}

void SimulatedPlc::takeBack(Undo& undo) {
    for (auto it = undo.r.rbegin(); it != undo.r.rend(); ++it)
        std::copy(it->words.begin(), it->words.end(), r_.begin() + it->first);
    system_ = undo.system;
    modules_ = undo.modules;
    failWriteCountdown_ = undo.failWriteCountdown;
    served_ = undo.served;
    undo.r.clear();
}

void SimulatedPlc::touchR(size_t first, size_t count) {
    first = std::min(first, r_.size());
    count = std::min(count, r_.size() - first);
    if (count == 0)
        return;
    if (changedEnd_ == changedFirst_) {
        changedFirst_ = first;
        changedEnd_ = first + count;
    } else {
        changedFirst_ = std::min(changedFirst_, first);
        changedEnd_ = std::max(changedEnd_, first + count);
    }
    if (undo_) {
        undo_->r.push_back(
            {uint32_t(first), std::vector<uint16_t>(r_.begin() + std::ptrdiff_t(first),
                                                    r_.begin() + std::ptrdiff_t(first + count))});
    }
}

SimulatedPlc::Range SimulatedPlc::rChanges() const {
    return {changedFirst_, changedEnd_ - changedFirst_};
}

void SimulatedPlc::clearRChanges() {
    changedFirst_ = changedEnd_ = 0;
}

// Returns the result of the first item that fails; an empty list passes.
uint32_t SimulatedPlc::check(std::span<const MemoryAccess> items) const {
    for (const MemoryAccess& item : items) {
        if (const uint32_t r = checkItem(item); r != kOk)
            return r;
    }
    return kOk;
}

uint32_t SimulatedPlc::transfer(std::span<MemoryAccess> items, bool isWrite, Undo* undo) {
    if (undo) {
        undo->r.clear();
        undo->system = system_;
        undo->modules = modules_;
        undo->failWriteCountdown = failWriteCountdown_;
        undo->served = served_;
    }
    undo_ = undo;
    struct StopRecording {
        Undo*& undo;
        ~StopRecording() { undo = nullptr; }
    } stop{undo_};
    if (cablePulled_)
        return kNoAnswer;
    if (isWrite && failWriteCountdown_ > 0 && --failWriteCountdown_ == 0)
        return kInjectedFault;
    if (const uint32_t r = check(items); r != kOk)
        return r;
    if (isWrite) {
        // Only the CPU information request byte takes writes in the system area.
        for (const MemoryAccess& item : items) {
            if (item.area == kAreaSystem &&
                (item.address != kCpuInfoRequest || item.data.size() != 1)) {
                return kWriteProtected;
            }
        }
    }
    ++served_;
    if (isWrite) {
        for (const MemoryAccess& item : items)
            writeItem(item);
    } else {
        refreshModules();
        for (MemoryAccess& item : items)
            readItem(item);
    }
    return kOk;
}

void SimulatedPlc::writeItem(const MemoryAccess& item) {
    if (item.area == kAreaSystem) {
        writeSystemByte(item.address, item.data[0]);
        return;
    }
    touchR(item.address, item.count);
    for (uint32_t i = 0; i < item.count; ++i) {
        r_[item.address + i] = uint16_t(item.data[2 * i] | (item.data[2 * i + 1] << 8));
    }
    const uint32_t last = item.address + item.count - 1;
    followPointers(item.address, last);
    if (!running())
        return;  // the module looks at its end code only while the PLC runs
    for (MerixModule& module : modules_) {
        const uint32_t endCode = uint32_t(module.base()) + kEndCodeOffset;
        if (module.mapped() && endCode >= item.address && endCode <= last) {
            module.onEndCodeWritten(r_);
        }
    }
}

void SimulatedPlc::readItem(MemoryAccess& item) {
    if (item.area == kAreaSystem) {
        // The length is the byte size, not the count, so byte pairs are read in full.
        std::copy_n(system_.begin() + item.address, item.data.size(), item.data.begin());
        return;
    }
    for (uint32_t i = 0; i < item.count; ++i) {
        const uint16_t w = r_[item.address + i];
        item.data[2 * i] = uint8_t(w & 0xFF);
        item.data[2 * i + 1] = uint8_t(w >> 8);
    }
}

void SimulatedPlc::writeSystemByte(uint32_t address, uint8_t value) {
    system_[address] = value;
    if (address != kCpuInfoRequest)
        return;
    // 1 fills the information block, bytes 1089 to 1112; any other value clears it. The request
    // byte itself keeps what was written.
    if (value == 1) {
        fillCpuInfo();
    } else {
        std::fill_n(system_.begin() + kCpuInfo, kCpuInfoBytes, 0);
    }
}

// Takes a snapshot: later mode changes and transfers do not show in the block until 1 is written
// again.
void SimulatedPlc::fillCpuInfo() {
    uint8_t* info = system_.data() + kCpuInfo;
    std::fill_n(info, kCpuInfoBytes, 0);
    auto put16 = [&](int at, uint32_t v) {
        info[at] = uint8_t(v & 0xFF);
        info[at + 1] = uint8_t((v >> 8) & 0xFF);
    };
    info[0] = config_.typeCode;
    info[1] = family_ ? uint8_t(family_->seriesChar) : 0;
    info[2] = 3;  // firmware 3.12
    info[3] = 12;
    put16(4, kRWords);
    put16(6, kSystemBytes);
    info[8] = 4;  // slot positions of the base
    info[9] = uint8_t(modules_.size());
    info[10] = system_[kModeByte];
    info[11] = system_[kSubModeByte];
    char serial[9];
    // The remainder has at most six digits, so the text is 8 characters and fits the buffer with
    // its terminator. Only the 8 characters are copied, to info[12] through info[19].
    std::snprintf(serial, sizeof serial, "FE%06u", unsigned(nameHash(config_.name) % 1000000u));
    std::copy_n(serial, 8, info + 12);
    // The 32-bit count goes out as two words, low word first: 70000 gives 4464 and 1.
    put16(20, served_ & 0xFFFF);
    put16(22, served_ >> 16);
}

void SimulatedPlc::refreshModules() {
    // The modules write R memory only here, the status words at the start of their blocks
    // (attaching and checking a configuration read it).
    for (MerixModule& module : modules_) {
        if (module.mapped())
            touchR(module.base(), kImageWords);
        module.refreshStatus(r_, running(), clock_());
    }
}

// Both bounds are inclusive.
void SimulatedPlc::followPointers(uint32_t first, uint32_t last) {
    if (!family_)
        return;
    for (MerixModule& module : modules_) {
        const uint16_t word = family_->pointerWordOf(module.slot());
        if (word < first || word > last)
            continue;
        // Writing the same pointer again is not a move, so a mapped module keeps its state. An
        // unmapped one is tried again even with the same value.
        if (module.mapped() && r_[word] == module.base())
            continue;
        module.attach(r_, r_[word]);
    }
}

void SimulatedPlc::restoreRMemory(std::span<const uint16_t> words) {
    touchR(0, r_.size());
    std::fill(r_.begin(), r_.end(), 0);
    std::copy_n(words.begin(), std::min(words.size(), r_.size()), r_.begin());
    for (MerixModule& module : modules_) {
        if (family_)
            module.attach(r_, r_[family_->pointerWordOf(module.slot())]);
    }
}

std::string SimulatedPlc::dump(uint16_t area, uint32_t address, uint32_t count) const {
    // An unknown area has size 0 and so fails the range test below.
    const size_t size = area == kAreaR ? kRWords : area == kAreaSystem ? kSystemBytes : 0;
    if (count == 0 || uint64_t(address) + count > size)
        return {};
    std::string out;
    char text[32];
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = address + i;
        // The line break goes before each row but the first, and the last one follows the loop: 10
        // elements give rows of 8 and 2.
        if (i % 8 == 0) {
            if (i != 0)
                out += '\n';
            if (area == kAreaR) {
                // R addresses appear in decimal and octal, so word 8 is R00010.
                std::snprintf(text, sizeof text, "%5u R%05o ", unsigned(at), unsigned(at));
            } else {
                std::snprintf(text, sizeof text, "%4u 0x%03X ", unsigned(at), unsigned(at));
            }
            out += text;
        }
        if (area == kAreaR) {
            std::snprintf(text, sizeof text, " %04X", unsigned(r_[at]));
        } else {
            std::snprintf(text, sizeof text, " %02X", unsigned(system_[at]));
        }
        out += text;
    }
    out += '\n';
    return out;
}

}  // namespace merix::ferrum
