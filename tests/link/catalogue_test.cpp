// The catalogue's bodies and its loading rules.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "ipc/arkive.h"
#include "ipc/frame.h"
#include "link/messages.h"

namespace merix::link {
namespace {

using Bytes = std::vector<uint8_t>;
using ipc::CArkive;
using ipc::kHeaderSize;

// Serialises one item by itself, with no list or packet header around it, so tests can compare the
// item's stored bytes from offset 0.
Bytes StoredItem(const MemoryItem& item) {
    CArkive ar;
    StoreItem(ar, item);
    return ar.TakeBuffer();
}

// Packs the message and drops the first kHeaderSize bytes, so every offset a test uses on the
// result counts from the start of the body.
Bytes Body(ipc::IPCMessage& message) {
    Bytes packet = message.Pack();
    return Bytes(packet.begin() + kHeaderSize, packet.end());
}

// Pins the layout, with integers in little-endian order: 2 bytes of area (21), 4 of address (15),
// 4 and then 2 for the last two constructor arguments, the data (0x5A), and 13 bytes after it.
// Reordering two fields breaks this test even if storing and loading still agree with each other.
TEST(MemoryItem, StoresEveryFieldInOrder) {
    MemoryItem item(kAreaSystem, 15, 1, 1);
    item.Buffer()[0] = 0x5A;
    EXPECT_EQ(StoredItem(item), (Bytes{21, 0, 15, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0x5A,
                                       0,  0, 0,  0, 0, 0, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(item.OwnsBuffer());
    EXPECT_EQ(item.mark, 1);
}

// In memory the value sits above four low bits: 0xABC << 4 is 0xABC0, and flag 2 adds 1 << 2,
// giving 0xABC4. On the wire they are apart again: the last six bytes are three 16-bit words, here
// 0, then 1 for the set flag, then 0x0ABC.
TEST(MemoryItem, FlagsAndValueShareOneWord) {
    MemoryItem item;
    item.SetFlag(2, true);
    item.SetValue(0xABC);
    EXPECT_EQ(item.flagsValue, 0xABC4);
    const Bytes stored = StoredItem(item);
    EXPECT_EQ(Bytes(stored.end() - 6, stored.end()), (Bytes{0, 0, 1, 0, 0xBC, 0x0A}));
}

// An item without data has a null buffer, not an empty allocation, and a load must keep it so.
// Code that touches Buffer() therefore has to allow for null when the byte size is 0.
TEST(MemoryItem, ZeroByteSizeStoresNoDataAndLoadsNoBuffer) {
    MemoryItem empty(kAreaRegisters, 100, 0, 0);
    EXPECT_EQ(empty.Buffer(), nullptr);
    const Bytes stored = StoredItem(empty);
    // kMinItemBytes is the stored size of an item without data, so each data byte adds one to it.
    EXPECT_EQ(stored.size(), kMinItemBytes);
    CArkive in(stored);
    auto loaded = ParseItem(in);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->Buffer(), nullptr);
    // The parser must consume exactly what was stored; a byte left over here would shift each
    // following item in a list.
    EXPECT_TRUE(in.AtEnd());

    // The same rule over the whole path: the item is packed inside a list message and unpacked
    // into a record that creates its own list.
    TransferList list;
    list.Append(new MemoryItem(kAreaRegisters, 1, 0, 0));
    IPCTransferResp sent(&list);
    IPCTransferResp back;
    ASSERT_TRUE(back.Unpack(sent.Pack()));
    ASSERT_EQ(back.record.List()->Size(), 1u);
    EXPECT_EQ(back.record.List()->Item(0)->Buffer(), nullptr);
}

TEST(TransferList, NewListHeader) {
    // The arguments are the write mark, the first item, a receiver and the tag. The tag 9 opens
    // the stored header and the flags byte closes it, where 1 stands for a write list.
    TransferList list(true, new MemoryItem(kAreaRegisters, 1664, 2, 4), nullptr, 9);
    EXPECT_TRUE(list.IsWrite());
    EXPECT_EQ(list.Size(), 1u);
    CArkive ar;
    StoreListHeader(ar, list);
    EXPECT_EQ(ar.Buffer(), (Bytes{9,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF,
                                  0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
    // Nine bits are set here, but only the low seven are stored: 0x1FF & 0x7F is 0x7F.
    list.flags = 0x1FF;  // local bits 7 and 8 stay home
    CArkive local;
    StoreListHeader(local, list);
    EXPECT_EQ(local.Buffer().back(), 0x7F);
}

// A message names a list or block by its cookie instead of a pointer. Destroying the object must
// end the lookup, so that a late message finds null and not freed memory.
TEST(Cookies, UniqueWhileAliveAndForgottenAfter) {
    auto a = std::make_unique<TransferList>();
    auto b = std::make_unique<TransferList>();
    EXPECT_NE(a->Cookie(), 0u);
    EXPECT_NE(a->Cookie(), b->Cookie());
    EXPECT_EQ(TransferList::FromCookie(a->Cookie()), a.get());
    // The cookie is copied out first, because it can't be read from the list after reset().
    const uint32_t gone = a->Cookie();
    a.reset();
    EXPECT_EQ(TransferList::FromCookie(gone), nullptr);

    auto block = std::make_unique<DataBlock>();
    EXPECT_EQ(DataBlock::FromCookie(block->Cookie()), block.get());
    const uint32_t blockCookie = block->Cookie();
    block.reset();
    EXPECT_EQ(DataBlock::FromCookie(blockCookie), nullptr);
}

// A reply from the server: a list of `items` items of `size` bytes each, filled with `fill`.
Bytes ServerReply(size_t items, uint16_t size, uint8_t fill, uint32_t tag = 77) {
    TransferList list(false, nullptr, nullptr, tag);
    list.info1 = 3;
    list.flags = 0x02;
    for (size_t i = 0; i < items; ++i) {
        // Addresses count up from 15, so a test can tell from an address which item of the reply
        // it is looking at.
        auto* item = new MemoryItem(kAreaSystem, 15 + uint32_t(i), size, size);
        std::memset(item->Buffer(), fill, size);
        item->status = 0x11;
        list.Append(item);
    }
    IPCTransferResp reply(&list);
    // The kind has to be set before Pack(), which turns the message into the finished packet.
    reply.SetKind(ipc::FrameKind::Reply);
    return reply.Pack();
}

// A copy of the values a load may change. Addresses and buffer capacities are not part of it, so a
// test that cares about those compares them separately.
struct Snapshot {
    uint32_t tag, info1;
    uint16_t flags;
    std::vector<Bytes> data;
    std::vector<uint32_t> status;
    bool operator==(const Snapshot&) const = default;
};

// Copies the bytes out of each item. Keeping the view that Data() returns would make an earlier
// snapshot change along with the list and hide a partial load.
Snapshot Take(const TransferList& list) {
    Snapshot s{list.tag, list.info1, list.flags, {}, {}};
    for (size_t i = 0; i < list.Size(); ++i) {
        auto data = list.Item(i)->Data();
        s.data.emplace_back(data.begin(), data.end());
        s.status.push_back(list.Item(i)->status);
    }
    return s;
}

// Both items get one byte each, one into a buffer the item owns and one into the caller's two-byte
// array. The second array byte stays 0 because the reply is shorter than the buffer, and byteSize
// drops from 2 to 1. The flags become 0x02 from the reply plus the local 0x80, which is 0x82.
TEST(ListLoading, ReplyLandsInTheCallersListAndBuffers) {
    uint8_t callerBuffer[2] = {0, 0};
    TransferList list(false, new MemoryItem(kAreaSystem, 15, 1, 1));
    list.Append(new MemoryItem(kAreaSystem, 16, 2, 2, callerBuffer));
    list.flags |= 0x80;  // local bit
    IPCTransferResp response(&list);
    ASSERT_TRUE(response.Unpack(ServerReply(2, 1, 0xC3)));
    EXPECT_EQ(list.tag, 77u);
    EXPECT_EQ(list.info1, 3u);
    EXPECT_EQ(list.flags, 0x82) << "sent bits loaded, local bit kept";
    EXPECT_EQ(list.Item(0)->Buffer()[0], 0xC3);
    EXPECT_EQ(list.Item(0)->status, 0x11u);
    EXPECT_EQ(callerBuffer[0], 0xC3) << "a caller's buffer is filled in place";
    EXPECT_EQ(callerBuffer[1], 0);
    EXPECT_EQ(list.Item(1)->byteSize, 1);
    EXPECT_EQ(list.Item(1)->Buffer(), callerBuffer);
    EXPECT_FALSE(response.record.OwnsList());
}

// A reply is applied whole or not at all. All limits have to be checked before the first write,
// even where the fault shows only at the last byte and the first item was already readable.
TEST(ListLoading, RepliesBreakingTheLimitsChangeNothing) {
    struct Case {
        const char* what;
        Bytes reply;
    };
    // Two items of two bytes fit the target lists below exactly, so each case is refused for its
    // own defect and no other.
    const Bytes good = ServerReply(2, 2, 0xEE);
    const std::vector<Case> cases = {
        {"more items than the list holds", ServerReply(3, 2, 0xEE)},
        {"more data than a buffer holds", ServerReply(2, 3, 0xEE)},
        {"truncated in the last item", Bytes(good.begin(), good.end() - 1)},
        {"trailing bytes",
         [&] {
             Bytes b = good;
             b.push_back(0);
             return b;
         }()},
        {"item count beyond the body",
         [&] {
             Bytes b = good;
             // The item count is a 4-byte little-endian number right after the list header.
             // Setting its top byte turns 2 into 0x40000002, which must be refused by comparison
             // with the body and not by trying to allocate that many items.
             b[kHeaderSize + kListHeaderBytes + 3] = 0x40;
             return b;
         }()},
    };
    for (const Case& c : cases) {
        // The tag 5 and the byte 0x12 differ from the reply's 77 and 0xEE, so a field written
        // before the refusal shows up in the comparison.
        TransferList list(false, new MemoryItem(kAreaSystem, 15, 2, 2), nullptr, 5);
        list.Append(new MemoryItem(kAreaSystem, 17, 2, 2));
        list.Item(0)->Buffer()[0] = 0x12;
        const Snapshot before = Take(list);
        IPCTransferResp response(&list);
        std::string why;
        EXPECT_FALSE(response.Unpack(c.reply, &why)) << c.what;
        // A refusal must also come with a reason, which callers pass on as text.
        EXPECT_FALSE(why.empty()) << c.what;
        EXPECT_EQ(Take(list), before) << c.what;
    }
}

TEST(ListLoading, EveryTruncationOfAReplyIsRefusedWithoutChange) {
    const Bytes good = ServerReply(2, 4, 0x99);
    // Starts at the empty packet and stops one short of the full one, so the cuts fall in the
    // header, the list header, the count and both items. Each length gets a new list, so no pass
    // depends on the one before.
    for (size_t length = 0; length < good.size(); ++length) {
        TransferList list(false, new MemoryItem(kAreaSystem, 15, 4, 4));
        list.Append(new MemoryItem(kAreaSystem, 19, 4, 4));
        const Snapshot before = Take(list);
        IPCTransferResp response(&list);
        EXPECT_FALSE(response.Unpack(good.data(), length)) << length;
        EXPECT_EQ(Take(list), before) << length;
    }
}

// Without a list from the caller the record creates the list, its items and their buffers, so the
// item limits of a caller's list do not apply. The third item has address 15 + 2 = 17.
TEST(ListLoading, NewListCreatesOwnedItemsAndABufferPerItem) {
    IPCTransferResp response;
    ASSERT_TRUE(response.Unpack(ServerReply(3, 2, 0x44)));
    ASSERT_TRUE(response.record.OwnsList());
    TransferList* list = response.record.List();
    ASSERT_EQ(list->Size(), 3u);
    EXPECT_TRUE(list->Item(2)->OwnsBuffer());
    EXPECT_EQ(list->Item(2)->Buffer()[1], 0x44);
    EXPECT_EQ(list->Item(2)->address, 17u);
}

// One record loaded again and again (into its own list, or into a caller's) ends each load as a
// fresh record would: more or fewer items, other sizes, and after a load that was refused.
TEST(ListLoading, ARecordLoadedAgainEndsAsAFreshOne) {
    const Bytes good = ServerReply(2, 2, 0x31);
    // The order makes the item count go 3, 1, refused, 2, 0, 2 and the size 2, 4, refused, 1, 0,
    // 2, so a reused record has to shrink, grow and recover from both a refusal and an empty list.
    const std::vector<Bytes> replies = {
        ServerReply(3, 2, 0x44), ServerReply(1, 4, 0x55), Bytes(good.begin(), good.end() - 3),
        ServerReply(2, 1, 0x66), ServerReply(0, 0, 0),    ServerReply(2, 2, 0x77),
    };
    // Three items of four bytes are enough for the largest count and the largest size among the
    // replies.
    const auto callersList = [] {
        auto list = std::make_unique<TransferList>(false, new MemoryItem(kAreaSystem, 15, 4, 4));
        for (int i = 0; i < 2; ++i) {
            list->Append(new MemoryItem(kAreaSystem, 16, 4, 4));
        }
        return list;
    };
    // Two caller's lists with the same history: one behind one record, one loaded by a new
    // record each time.
    const auto callers = callersList();
    const auto reference = callersList();
    IPCTransferResp reused;
    IPCTransferResp reusedIntoCallers(callers.get());
    for (size_t i = 0; i < replies.size(); ++i) {
        // With no caller's list attached, the record loads into a list of its own.
        reused.record.Attach(nullptr);
        IPCTransferResp fresh;
        const bool loaded = fresh.Unpack(replies[i]);
        ASSERT_EQ(reused.Unpack(replies[i]), loaded) << i;
        IPCTransferResp freshIntoCallers(reference.get());
        // Only agreement is asked for, not success: what a caller's list accepts may depend on the
        // loads before it, and both lists have gone through the same ones.
        ASSERT_EQ(reusedIntoCallers.Unpack(replies[i]), freshIntoCallers.Unpack(replies[i])) << i;
        EXPECT_TRUE(Take(*callers) == Take(*reference)) << i;
        // A refused reply leaves no loaded list to compare. The next pass then shows whether the
        // refusal left traces in the reused record.
        if (!loaded) {
            continue;
        }
        const TransferList& got = *reused.record.List();
        const TransferList& want = *fresh.record.List();
        EXPECT_TRUE(Take(got) == Take(want)) << i;
        // Covers what the snapshot leaves out. A capacity kept from an earlier, larger load would
        // differ from the fresh record's here.
        for (size_t j = 0; j < want.Size(); ++j) {
            EXPECT_EQ(got.Item(j)->Capacity(), want.Item(j)->Capacity()) << i << " item " << j;
            EXPECT_EQ(got.Item(j)->address, want.Item(j)->address) << i << " item " << j;
        }
    }
}

TEST(Updates, ResolverNamesTheListAndUnknownCookiesAreRefused) {
    auto list = std::make_unique<TransferList>(false, new MemoryItem(kAreaRegisters, 3896, 1, 2));
    TransferList source(false, new MemoryItem(kAreaRegisters, 3896, 1, 2));
    source.Item(0)->Buffer()[0] = 0x34;
    source.flags = 0x02;
    // The cookie names the list to be updated, while the source only supplies the contents; its
    // own cookie plays no part in finding the target.
    IPCListUpdateMsg update(list->Cookie(), 12, &source);
    update.SetKind(ipc::FrameKind::Notice);
    const Bytes packet = update.Pack();

    const uint32_t cookie = list->Cookie();
    auto resolve = [](uint32_t c) { return TransferList::FromCookie(c); };
    IPCListUpdateMsg received(resolve);
    ASSERT_TRUE(received.Unpack(packet));
    EXPECT_EQ(received.tag, 12);
    EXPECT_EQ(received.record.List(), list.get());
    EXPECT_EQ(list->Item(0)->Buffer()[0], 0x34);
    EXPECT_EQ(list->flags & 0x02, 0x02);

    // The same packet is now late: its cookie no longer resolves. The load must fail, name the
    // cookie in its reason and leave the record without a list.
    list.reset();
    IPCListUpdateMsg late(resolve);
    std::string why;
    EXPECT_FALSE(late.Unpack(packet, &why));
    EXPECT_NE(why.find(std::to_string(cookie)), std::string::npos);
    EXPECT_EQ(late.record.List(), nullptr);
}

// The resolver turns the cookie into the target block, and the data goes straight into the
// caller's four bytes. A block of five bytes is over that limit and is refused before any field
// changes.
TEST(Updates, BlockUpdateLoadsIntoTheNamedBlockWithinItsBuffer) {
    uint8_t callerBuffer[4] = {};
    DataBlock target(1, 4, callerBuffer);
    DataBlock source(2, 4);
    source.values = {1, 2, 3, 4};
    source.lastValue = 99;
    std::memcpy(source.Buffer(), "abcd", 4);
    IPCBlockUpdateMsg update(target.Cookie(), 3, &source);
    auto resolve = [](uint32_t c) { return DataBlock::FromCookie(c); };
    IPCBlockUpdateMsg received(resolve);
    ASSERT_TRUE(received.Unpack(update.Pack()));
    EXPECT_EQ(target.kind, 2);
    EXPECT_EQ(target.lastValue, 99u);
    EXPECT_EQ(std::memcmp(callerBuffer, "abcd", 4), 0);

    DataBlock big(2, 5);
    IPCBlockUpdateMsg tooLong(target.Cookie(), 3, &big);
    // A marker that must survive the refused load.
    target.lastValue = 1;
    IPCBlockUpdateMsg refused(resolve);
    EXPECT_FALSE(refused.Unpack(tooLong.Pack()));
    EXPECT_EQ(target.lastValue, 1u);
}

// A record built on a caller's pointer and length treats the length as a hard limit: five bytes
// for a buffer of four are refused, and not even the first four are written. A record without a
// buffer makes room for what arrives.
TEST(Records, CallerByteBufferMayNotReceiveMoreThanItsLength) {
    const Bytes five{1, 2, 3, 4, 5};
    IPCByteBlockMsg sent(kByteBlock, ByteBlockRecord(std::span<const uint8_t>(five)));
    uint8_t small[4] = {9, 9, 9, 9};
    IPCByteBlockMsg into(kByteBlock, ByteBlockRecord(small, 4));
    EXPECT_FALSE(into.Unpack(sent.Pack()));
    EXPECT_EQ(small[0], 9);

    IPCByteBlockMsg owned;
    ASSERT_TRUE(owned.Unpack(sent.Pack()));
    EXPECT_EQ(Bytes(owned.record.Data().begin(), owned.record.Data().end()), five);
}

// The bound list receives the 7 in its result field. In item and index messages the receiving side
// finds the sender's cookie in that same field, so there result identifies a list and is not an
// outcome.
TEST(Records, ListResultAndIndexMessagesWriteTheListsResult) {
    TransferList list;
    IPCListResultMsg answer(nullptr, 7);
    IPCListResultMsg bound(&list);
    ASSERT_TRUE(bound.Unpack(answer.Pack()));
    EXPECT_EQ(list.result, 7u);

    TransferList sent(false, new MemoryItem(kAreaSystem, 1, 1, 1));
    IPCListItemMsg flagMessage(5, &sent, 0, 2, 1);
    IPCListItemMsg received;
    ASSERT_TRUE(received.Unpack(flagMessage.Pack()));
    EXPECT_EQ(received.flagNumber, 2);
    EXPECT_EQ(received.record.List()->result, sent.Cookie());
    IPCListIndexMsg indexMessage(5, &sent, 0);
    IPCListIndexMsg indexReceived;
    ASSERT_TRUE(indexReceived.Unpack(indexMessage.Pack()));
    EXPECT_EQ(indexReceived.record.List()->result, sent.Cookie());
}

TEST(Catalogue, BodiesInTableOrder) {
    TransferList list(false, nullptr);
    IPCTransferReq transfer(0x0A0B0C0D, &list, kTransferConfirmed, nullptr);
    Bytes body = Body(transfer);
    // Three 4-byte words come first, then the list header, then a 4-byte item count that is
    // present even when the list is empty. Byte 8 is the low byte of the third word, the transfer
    // flags.
    ASSERT_EQ(body.size(), 12 + kListHeaderBytes + 4);
    EXPECT_EQ(Bytes(body.begin(), body.begin() + 4), (Bytes{0x0D, 0x0C, 0x0B, 0x0A}));
    EXPECT_EQ(body[8], 2);
    EXPECT_EQ(Bytes(body.end() - 4, body.end()), (Bytes{0, 0, 0, 0})) << "item count 0";

    IPCParamMsg param(1, 0xAB, 0x01020304);
    EXPECT_EQ(Body(param), (Bytes{1, 0, 0, 0, 0xAB, 4, 3, 2, 1}));

    TransferList update(false);
    IPCListUpdateMsg notice(0x55, 0x1234, &update);
    body = Body(notice);
    EXPECT_EQ(Bytes(body.begin(), body.begin() + 10),
              (Bytes{0, 0, 0, 0, 0x55, 0, 0, 0, 0x34, 0x12}));

    DataBlock block(0x0102, 1);
    block.Buffer()[0] = 0xEE;
    block.byteValue = 0x77;
    IPCBlockResp blockResp(&block);
    body = Body(blockResp);
    // The sum follows the body's parts in order. The first three take 2 + 16 + 10 = 28 bytes,
    // which puts byteValue at offset 28, and the single data byte comes last.
    ASSERT_EQ(body.size(), 2 + 16 + 10 + 1 + 4 + 2 + 1u);
    EXPECT_EQ(body[0], 0x02);
    EXPECT_EQ(body[28], 0x77);
    EXPECT_EQ(body.back(), 0xEE);

    IPCListItemMsg flag(1, &update, 3, 2, 1);
    body = Body(flag);
    // After two 4-byte words come the item index 3 and the flag number 2 with 2 bytes each, then
    // the flag's value 1 with 4 bytes.
    EXPECT_EQ(Bytes(body.begin() + 8, body.begin() + 16), (Bytes{3, 0, 2, 0, 1, 0, 0, 0}));
}

// Comparing the repacked bytes catches a field that is stored but not loaded, or loaded in another
// order, for each type the factory knows. A new type is covered as soon as kLastType includes it.
TEST(Catalogue, EveryTypeRoundTripsThroughItsMessageClass) {
    for (uint16_t type = 1; type <= kLastType; ++type) {
        auto message = CreateMessageForType(type);
        ASSERT_TRUE(message) << type;
        EXPECT_EQ(message->Type(), type);
        const Bytes packet = message->Pack();
        auto back = CreateMessageForType(type);
        std::string why;
        ASSERT_TRUE(back->Unpack(packet, &why)) << type << ": " << why;
        EXPECT_EQ(back->Pack(), packet) << type;
        Bytes cut(packet.begin(), packet.end() - 1);
        // A packet without a body has nothing to cut but its header, so the check is for types
        // that carry a body.
        if (packet.size() > kHeaderSize) {
            EXPECT_FALSE(CreateMessageForType(type)->Unpack(cut)) << type;
        }
    }
    EXPECT_FALSE(CreateMessageForType(0));
    EXPECT_FALSE(CreateMessageForType(47));
}

// For a transfer the reply type depends on the flags: only confirmed mode gets the short list
// result in place of the full list. The busy flag doesn't change the reply.
TEST(Catalogue, ReplyTypes) {
    EXPECT_EQ(ReplyTypeFor(kTransfer, 0), kTransferResp);
    EXPECT_EQ(ReplyTypeFor(kTransfer, kTransferBusy), kTransferResp);
    EXPECT_EQ(ReplyTypeFor(kTransfer, kTransferConfirmed), kListResult);
    EXPECT_EQ(ReplyTypeFor(kRegisterPoll), kListResult);
    EXPECT_EQ(ReplyTypeFor(kTripleRequest), kTriple);
    EXPECT_EQ(ReplyTypeFor(kBlock), kBlockResp);
    // These are answered with type 0 in the header but still carry a body, so a zero reply type
    // must not be read as an empty reply.
    for (uint16_t type : {7, 11, 12, 27, 42, 44}) {
        EXPECT_EQ(ReplyTypeFor(type), 0) << type;
        EXPECT_TRUE(ReplyHasBody(type)) << type;
    }
    EXPECT_EQ(ReplyTypeFor(kOpenConnection), kOpenConnection);
    EXPECT_FALSE(ReplyHasBody(kOpenConnection));
    EXPECT_FALSE(IsRequestType(kNotice));
    EXPECT_FALSE(IsRequestType(kListUpdate));
    EXPECT_TRUE(IsRequestType(kByteBlock));
}

}  // namespace
}  // namespace merix::link
