// The client's view of replies and updates: arbitrary packets loaded into lists and blocks that
// already exist, with caller and owned buffers. A refused packet changes nothing; an accepted one
// never changes the number of items or a caller's buffer address, and never writes past a buffer
// (the sanitizers watch the bytes around each one).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "link/messages.h"

namespace {

using namespace merix::link;

struct Fixture {
    uint8_t callerBuffer[3] = {1, 2, 3};
    TransferList list{false, new MemoryItem(kAreaSystem, 15, 1, 1)};
    uint8_t blockBuffer[4] = {};
    DataBlock block{1, 4, blockBuffer};
    Fixture() {
        list.Append(new MemoryItem(kAreaRegisters, 3896, 2, 4));
        list.Append(new MemoryItem(kAreaRegisters, 4017, 1, 3, callerBuffer));
        list.Append(new MemoryItem(kAreaRegisters, 1, 0, 0));  // no buffer yet
    }
    std::vector<uint8_t> Snapshot() const {
        std::vector<uint8_t> out;
        auto put = [&](const void* p, size_t n) {
            const auto* b = static_cast<const uint8_t*>(p);
            out.insert(out.end(), b, b + n);
        };
        put(&list.tag, 4);
        put(&list.info1, 4);
        put(&list.flags, 2);
        put(&list.result, 4);
        for (size_t i = 0; i < list.Size(); ++i) {
            const MemoryItem& item = *list.Item(i);
            put(&item.address, 4);
            put(&item.byteSize, 2);
            put(&item.status, 4);
            const auto data = item.Data();
            put(data.data(), data.size());
        }
        put(&block.lastValue, 4);
        put(blockBuffer, sizeof blockBuffer);
        return out;
    }
};

template <typename Message>
void Load(Message& message, Fixture& fixture, const uint8_t* data, size_t size) {
    const auto before = fixture.Snapshot();
    if (!message.Unpack(data, size) && fixture.Snapshot() != before) {
        std::abort();
    }
    if (fixture.list.Size() != 4 || fixture.list.Item(2)->Buffer() != fixture.callerBuffer ||
        fixture.block.Buffer() != fixture.blockBuffer) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    Fixture fixture;
    {
        IPCTransferResp reply(&fixture.list);
        Load(reply, fixture, data, size);
    }
    {
        IPCListUpdateMsg update([&](uint32_t) { return &fixture.list; });
        Load(update, fixture, data, size);
    }
    {
        IPCListResultMsg result(&fixture.list);
        Load(result, fixture, data, size);
    }
    {
        IPCBlockResp reply(&fixture.block);
        Load(reply, fixture, data, size);
    }
    {
        IPCBlockUpdateMsg update([&](uint32_t) { return &fixture.block; });
        Load(update, fixture, data, size);
    }
    {
        uint8_t small[2] = {};
        IPCByteBlockMsg bytes(0, ByteBlockRecord(small, sizeof small));
        Load(bytes, fixture, data, size);
        merix::ipc::IPCGetStringResp text;
        text.Unpack(data, size);
        if (text.text.size() > merix::ipc::IPCGetStringResp::kMaxLength) {
            std::abort();
        }
    }
    return 0;
}
