// The server's side of the catalogue without a socket: every request type gets its reply of the
// right shape, the types a client never sends are refused, and bodies that do not load exactly
// never reach the core.
#include <gtest/gtest.h>

#include <memory>

#include "ferrum/request_dispatcher.h"
#include "ipc/frame.h"
#include "link/memory.h"
#include "link/messages.h"

namespace merix::ferrum {
namespace {

using namespace merix::link;

// The header is parsed from the bytes before they are moved into the packet, and braces evaluate
// left to right, so the order is sound. Bytes without a readable header fail the expectation, but
// the test goes on with a default header.
ipc::Packet packetOf(std::vector<uint8_t> bytes) {
    std::string why;
    const auto header = ipc::ParseHeader(bytes, &why);
    EXPECT_TRUE(header) << why;
    return ipc::Packet{header.value_or(ipc::FrameHeader{}), std::move(bytes)};
}

// Changes the message itself: its kind and request id are overwritten before packing. The default
// id 9 is the one the reply checks compare with, so changing it here breaks them.
ipc::Packet request(ipc::IPCMessage& message, uint32_t id = 9) {
    message.SetKind(ipc::FrameKind::Request);
    message.SetRequestId(id);
    return packetOf(message.Pack());
}

// Members are built in the order they are declared: the dispatcher refers to the core, and the
// connection is opened on it, so the core has to stay first. The connection is opened for client
// 1, the same number the tests pass to `handle`.
struct DispatcherFixture : ::testing::Test {
    ServerCore core{builtInConfig(""), [](const std::string&) {}};
    RequestDispatcher dispatcher{core};
    uint32_t connection = core.openConnection(1, 0);

    // Keeps just the packed reply. Tests that look at the refusal text or the delay call `handle`
    // themselves, because both are lost here.
    ipc::Packet answer(const ipc::Packet& p) {
        Answer a = dispatcher.handle(1, p);
        return packetOf(a.take());
    }
    ipc::Packet answer(ipc::IPCMessage& m) { return answer(request(m)); }
};

TEST_F(DispatcherFixture, UnusedTypesGetTheNeutralReplyOfTheirShape) {
    struct Case {
        uint16_t type;
        uint16_t replyType;
        size_t bodyBytes;  // after the 12-byte header
    };
    // Each row is request type, reply type, body size. {7, 0, 4} means that a request of type 7 is
    // answered by type 0 with four body bytes; {2, 2, 0} is answered by its own type with no body.
    const std::vector<Case> simple = {
        {2, 2, 0},   {3, 3, 0},   {4, 4, 0},   {6, 6, 0},   {10, 10, 0}, {13, 13, 0},  {14, 14, 0},
        {15, 15, 0}, {20, 20, 0}, {28, 28, 0}, {31, 31, 0}, {32, 32, 0}, {38, 38, 0},  {40, 40, 0},
        {7, 0, 4},   {12, 0, 2},  {27, 0, 2},  {44, 0, 2},  {42, 0, 12}, {33, 34, 16},
    };
    for (const Case& c : simple) {
        // Both parameters are nonzero, so a reply that copied one of them into its body would fail
        // the check for zero bytes below.
        ipc::IPCSimpleMessage m(c.type, 77, 3);
        const ipc::Packet reply = answer(m);
        EXPECT_EQ(reply.header.kind, ipc::FrameKind::Reply) << c.type;
        EXPECT_EQ(reply.header.type, c.replyType) << c.type;
        EXPECT_EQ(reply.header.requestId, 9u) << c.type;
        EXPECT_EQ(reply.header.result, 0u) << c.type;
        EXPECT_EQ(reply.Body().size(), c.bodyBytes) << c.type;
        // Type 33 returns the request's first parameter in the first four of its 16 bytes, so the
        // zero check covers bytes 4 to 15 there and the whole body for the other types.
        for (size_t i = c.type == 33 ? 4 : 0; i < reply.Body().size(); ++i) {
            EXPECT_EQ(reply.Body()[i], 0) << c.type << " byte " << i;
        }
        if (c.type == 33) {
            EXPECT_EQ(reply.Body()[0], 77) << "the request's p1 comes back";
        }
    }

    // These requests have message classes of their own. Each is answered with its own type and an
    // empty body, which is why one loop can check them all without a table.
    std::vector<std::unique_ptr<ipc::IPCMessage>> classed;
    classed.push_back(std::make_unique<IPCByteBlockMsg>());
    classed.push_back(std::make_unique<IPCByteBlockSendMsg>());
    classed.push_back(std::make_unique<IPCParamMsg>(connection, 1, 2));
    MemoryItem item(17, 0, 1, 2);
    classed.push_back(std::make_unique<IPCItemMsg>(connection, &item));
    DataBlock block(1, 4);
    classed.push_back(std::make_unique<IPCBlockRegisterReq>(connection, &block));
    classed.push_back(std::make_unique<IPCValuesMsg>());
    TransferList list(false, new MemoryItem(21, 15, 1, 1));
    classed.push_back(std::make_unique<IPCListIndexMsg>(connection, &list, 0));
    classed.push_back(std::make_unique<IPCListItemMsg>(connection, &list, 0, 1, 1));
    for (const auto& m : classed) {
        const ipc::Packet reply = answer(*m);
        EXPECT_EQ(reply.header.kind, ipc::FrameKind::Reply) << m->Type();
        EXPECT_EQ(reply.header.type, m->Type());
        EXPECT_EQ(reply.header.result, 0u);
        EXPECT_TRUE(reply.Body().empty()) << m->Type();
    }

    // Kept out of the loop above because its reply has another type and a body. The response
    // object writes into `loaded`, which must come back with length 0 and four zero values
    // although the block asked for was built with 4.
    IPCBlockReq blockReq(connection, 1, &block, nullptr);
    const ipc::Packet blockReply = answer(blockReq);
    EXPECT_EQ(blockReply.header.type, kBlockResp);
    DataBlock loaded;
    IPCBlockResp resp(&loaded);
    ASSERT_TRUE(resp.Unpack(blockReply.bytes));
    EXPECT_EQ(loaded.length, 0);
    EXPECT_EQ(loaded.values, (std::array<uint32_t, 4>{}));
}

// What the documents promise of a transfer reply: info1 and every status hold the result, the
// client's code and the other fields come back unchanged, a set bit 7 of the flags is dropped,
// and the request id (0 or reused) is echoed.
TEST_F(DispatcherFixture, TransferRepliesCarryTheResultAndReturnTheClientsFields) {
    // The second id was never opened, so the same request is expected to give result 0 in the
    // first round and 1 in the second.
    for (const uint32_t connectionId : {connection, connection + 100}) {
        TransferList list(false, new MemoryItem(kAreaSystem, 15, 1, 1));
        list.info2 = 0x1234;
        list.Item(0)->code = 0xBEEF;
        list.Item(0)->mark = 7;
        IPCTransferReq req(connectionId, &list, 0, nullptr);
        for (const uint32_t id : {0u, 9u, 9u}) {
            // Packed anew for each id, so the bit set below does not carry over and the assertion
            // finds a zero flags byte each time.
            ipc::Packet sent = request(req, id);
            // The list's flags byte: after the header, three u32 and 22 bytes of list header.
            constexpr size_t kFlagsOffset = ipc::kHeaderSize + 12 + 22;
            ASSERT_EQ(sent.bytes[kFlagsOffset], 0);
            sent.bytes[kFlagsOffset] |= 0x80;  // no client of ours sends it
            const ipc::Packet reply = answer(sent);
            EXPECT_EQ(reply.header.requestId, id);
            TransferList back(false, new MemoryItem(kAreaSystem, 15, 1, 1));
            IPCTransferResp resp(&back);
            ASSERT_TRUE(resp.Unpack(reply.bytes));
            const uint32_t result = connectionId == connection ? 0u : 1u;
            EXPECT_EQ(reply.header.result, result);
            EXPECT_EQ(back.info1, result);
            EXPECT_EQ(back.Item(0)->status, result);
            EXPECT_EQ(back.Item(0)->code, 0xBEEF);
            EXPECT_EQ(back.Item(0)->mark, 7);
            EXPECT_EQ(back.info2, 0x1234);
            // The list header follows the packet header directly in a reply, without the three u32
            // of the request, so the flags byte sits 12 bytes earlier than in `sent`.
            EXPECT_EQ(reply.bytes[ipc::kHeaderSize + 22] & 0x80, 0) << "as the reply carries it";
        }
    }
}

TEST_F(DispatcherFixture, TypesAClientNeverSendsAreRefused) {
    for (uint16_t type : {0, 18, 22, 26, 34, 36, 39, 41, 47, 0xFFFF}) {
        const ipc::Packet p = packetOf(
            ipc::EncodePacket({type, ipc::FrameKind::Request, 5, 0}, std::vector<uint8_t>(8)));
        // Refusal text is for the server's side and is read from the Answer before the packet is
        // taken. The client gets an Error packet whose result field holds the error code and which
        // still echoes the request id.
        Answer a = dispatcher.handle(1, p);
        EXPECT_FALSE(a.refusal.empty()) << type;
        const ipc::Packet reply = packetOf(a.take());
        EXPECT_EQ(reply.header.kind, ipc::FrameKind::Error) << type;
        EXPECT_EQ(reply.header.result, uint32_t(ipc::ErrorCode::UnknownType)) << type;
        EXPECT_EQ(reply.header.requestId, 5u);
    }
}

TEST_F(DispatcherFixture, BodiesThatDoNotLoadExactlyNeverReachThePlc) {
    TransferList write(true, new MemoryItem(17, 5000, 1, 2));
    write.Item(0)->Data()[0] = 0x34;
    IPCTransferReq req(connection, &write, 0, nullptr);
    const std::vector<uint8_t> good = request(req).bytes;
    // The last cut leaves 13 bytes, the 12-byte header and a single body byte. None of the cuts
    // touches the header, so `packetOf` still parses it and the refusal comes from the body.
    for (size_t cut : {size_t(1), size_t(2), size_t(10), good.size() - 12 - 1}) {
        std::vector<uint8_t> shorter(good.begin(), good.end() - cut);
        Answer a = dispatcher.handle(1, packetOf(shorter));
        EXPECT_EQ(packetOf(a.take()).header.result, uint32_t(ipc::ErrorCode::MalformedBody)) << cut;
    }
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    Answer a = dispatcher.handle(1, packetOf(longer));
    EXPECT_EQ(packetOf(a.take()).header.kind, ipc::FrameKind::Error);
    // Must stand before the intact request is sent: at this point any change at 5000 could come
    // from a refused packet alone.
    EXPECT_EQ(core.plc(0).rMemory()[5000], 0) << "nothing written";

    // The uncut bytes do write 0x34, which shows that the earlier packets were refused for their
    // length and not for what they ask.
    Answer ok = dispatcher.handle(1, packetOf(good));
    EXPECT_EQ(packetOf(ok.take()).header.result, 0u);
    EXPECT_EQ(core.plc(0).rMemory()[5000], 0x34);
}

TEST_F(DispatcherFixture, TransfersAnswerWithTheListOrTheResultValue) {
    TransferList read(false, new MemoryItem(21, 15, 1, 1));
    IPCTransferReq normal(connection, &read, kTransferBusy, nullptr);
    ipc::Packet reply = answer(normal);
    EXPECT_EQ(reply.header.type, kTransferResp);
    EXPECT_EQ(reply.header.result, 0u);
    // Unpacks into the list the request was made from, so the value checked next is the one the
    // reply brought.
    IPCTransferResp resp(&read);
    ASSERT_TRUE(resp.Unpack(reply.bytes));
    EXPECT_EQ(read.Item(0)->Data()[0], 90);

    // The commands change the core for what follows, so their order matters: the normal read comes
    // before the failing write, and the latency is set last.
    core.control("fail-write 1");
    TransferList write(true, new MemoryItem(17, 5000, 1, 2));
    IPCTransferReq confirmed(connection, &write, kTransferConfirmed, nullptr);
    reply = answer(confirmed);
    EXPECT_EQ(reply.header.type, kListResult);
    EXPECT_EQ(reply.header.result, 7u);
    IPCListResultMsg result(&write);
    ASSERT_TRUE(result.Unpack(reply.bytes));
    // The failure is reported twice, in the packet header and in the list, and both must say 7.
    EXPECT_EQ(write.result, 7u);

    core.control("latency 300");
    Answer delayed = dispatcher.handle(1, request(normal));
    EXPECT_EQ(delayed.delayMs, 300u);
}

// A transfer reply is the list the client sent with the served data: loaded and packed again it
// gives the same bytes, and every field the client sent comes back in place.
TEST_F(DispatcherFixture, TransferRepliesAreTheBytesTheMessageClassesPack) {
    for (const bool isWrite : {false, true}) {
        TransferList list(isWrite, new MemoryItem(kAreaRegisters, 4017, 2, 4), nullptr, 0xA1B2C3D4);
        list.Append(std::make_unique<MemoryItem>(kAreaSystem, 15, 1, 1));
        list.Append(std::make_unique<MemoryItem>(kAreaRegisters, 4100, 1, 2));
        list.info2 = 0x1234;
        list.info3 = 0x01020304;
        list.info4 = 5;
        list.info5 = 6;
        for (size_t i = 0; i < list.Size(); ++i) {
            MemoryItem& item = *list.Item(i);
            // Every value depends on the index, so that swapped or repeated items show: the codes
            // are 0xBEE0, 0xBEE1 and 0xBEE2, and the data bytes 0x40, 0x41 and 0x42.
            item.reserved = uint16_t(0x0100 + i);
            item.code = uint16_t(0xBEE0 + i);
            item.mark = uint8_t(7 + i);
            item.SetFlag(int(i), true);
            item.SetValue(uint16_t(0x0ABC + i));
            std::fill(item.Data().begin(), item.Data().end(), uint8_t(0x40 + i));
        }
        IPCTransferReq req(connection, &list, 0, nullptr);
        const ipc::Packet reply = answer(req);
        IPCTransferResp loaded;
        ASSERT_TRUE(loaded.Unpack(reply.bytes)) << isWrite;
        // Kind, request id and result belong to the packet header and not to the list, so they are
        // set by hand before the two packets can be compared byte for byte.
        IPCTransferResp repacked(loaded.record.List());
        repacked.SetKind(ipc::FrameKind::Reply);
        repacked.SetRequestId(9);
        repacked.SetResult(reply.header.result);
        EXPECT_EQ(repacked.Pack(), reply.bytes) << isWrite;

        const TransferList& served = *loaded.record.List();
        EXPECT_EQ(served.tag, 0xA1B2C3D4u);
        EXPECT_EQ(served.info3, 0x01020304u);
        EXPECT_EQ(served.info5, 6u);
        EXPECT_EQ(served.IsWrite(), isWrite);
        ASSERT_EQ(served.Size(), 3u);
        for (size_t i = 0; i < served.Size(); ++i) {
            const MemoryItem& item = *served.Item(i);
            EXPECT_EQ(item.reserved, 0x0100 + i);
            EXPECT_EQ(item.code, 0xBEE0 + i);
            EXPECT_EQ(item.mark, 7 + i);
            EXPECT_TRUE(item.Flag(int(i)));
            EXPECT_EQ(item.Value(), 0x0ABC + i);
            EXPECT_EQ(item.byteSize, list.Item(i)->byteSize);
        }
        // A write returns the 0x40 it was sent, while in a read the 0x41 filled into item 1 has to
        // be replaced by the served 90.
        if (isWrite) {
            EXPECT_EQ(served.Item(0)->Data()[0], 0x40) << "a write answers the data it wrote";
        } else {
            EXPECT_EQ(served.Item(1)->Data()[0], 90) << "the read landed in the reply";
        }
    }
}

TEST_F(DispatcherFixture, ConnectionRequestsAnswerWithTheirResults) {
    ipc::IPCSimpleMessage open(kOpenConnection, 0, 0);
    // The new connection's id travels in the result field, so here 0 would mean failure. For
    // attach and close 0 means success, and for the name request 1 means that a name was found.
    const uint32_t id = answer(open).header.result;
    EXPECT_NE(id, 0u);
    ipc::IPCSimpleMessage name(kGetConnectionName, id, 0);
    ipc::Packet reply = answer(name);
    EXPECT_EQ(reply.header.type, 0);
    EXPECT_EQ(reply.header.result, 1u);
    ipc::IPCGetStringResp text;
    ASSERT_TRUE(text.Unpack(reply.bytes));
    EXPECT_EQ(text.text, "PLC1");
    ipc::IPCSimpleMessage attach(kAttachConnection, id, 0);
    EXPECT_EQ(answer(attach).header.result, 0u);
    // Close takes the id as its second parameter, unlike attach and the name request, which take
    // it as their first.
    ipc::IPCSimpleMessage close(kCloseConnection, 0, id);
    EXPECT_EQ(answer(close).header.result, 0u);
    EXPECT_EQ(answer(close).header.result, 1u) << "already closed";
    EXPECT_EQ(answer(name).header.result, 0u);
}

TEST(ControlHandler, AnswersCommandsAndRefusesOtherTypes) {
    ServerCore core(builtInConfig(""), [](const std::string&) {});
    ControlRequest command("mode STOP");
    ControlOutcome outcome = handleControl(core, request(command));
    ipc::IPCGetStringResp reply;
    // The name reply above unpacks as type 0 with the same class; a control reply carries the
    // command's own type, which is set before unpacking.
    reply.SetType(kControlCommand);
    ASSERT_TRUE(reply.Unpack(outcome.reply));
    EXPECT_EQ(reply.Result(), 0u);
    EXPECT_EQ(reply.text, "mode STOP\n");
    // Asks the core itself, since the reply text alone would not prove that the mode changed.
    EXPECT_EQ(core.plc(0).mode(), PlcMode::Stop);

    // The dispatcher answers type 2 with a neutral reply, but the control handler takes no such
    // request and returns an Error packet with a refusal.
    ipc::IPCSimpleMessage other(2, 0, 0);
    outcome = handleControl(core, request(other));
    EXPECT_FALSE(outcome.refusal.empty());
    EXPECT_EQ(packetOf(outcome.reply).header.kind, ipc::FrameKind::Error);
}

}  // namespace
}  // namespace merix::ferrum
