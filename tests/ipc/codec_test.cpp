// Archive, message packing and frame decoding.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "ipc/arkive.h"
#include "ipc/frame.h"
#include "ipc/message.h"

namespace merix::ipc {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(Arkive, StoresLittleEndianAndLoadsBack) {
    CArkive out;
    out.StoreByte(0xAB);
    out.StoreWord(0x1234);
    out.StoreDWord(0xDEADBEEF);
    const uint8_t run[] = {1, 2, 3};
    out.Write(run, sizeof run);
    EXPECT_EQ(out.Buffer(), (Bytes{0xAB, 0x34, 0x12, 0xEF, 0xBE, 0xAD, 0xDE, 1, 2, 3}));

    CArkive in(out.Buffer());
    EXPECT_TRUE(in.IsLoading());
    EXPECT_EQ(in.LoadByte(), 0xAB);
    EXPECT_EQ(in.LoadWord(), 0x1234);
    EXPECT_EQ(in.LoadDWord(), 0xDEADBEEFu);
    uint8_t back[3] = {};
    EXPECT_TRUE(in.Read(back, 3));
    EXPECT_EQ(back[2], 3);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_FALSE(in.Failed());
}

TEST(Arkive, LoadingPastTheEndFailsAndTouchesNothing) {
    const Bytes data{1, 2, 3};
    CArkive in(data);
    uint32_t value = 77;
    in.Transfer(value);
    EXPECT_TRUE(in.Failed());
    EXPECT_EQ(value, 77u);
    // Once failed, every later load fails, even one that would fit.
    EXPECT_EQ(in.LoadByte(), 0);
    uint8_t buffer[2] = {9, 9};
    EXPECT_FALSE(in.Read(buffer, 1));
    EXPECT_EQ(buffer[0], 9);
    EXPECT_FALSE(in.FailReason().empty());
}

TEST(Arkive, CommitsRunOnlyAfterACleanLoad) {
    const Bytes data{5};
    int applied = 0;
    {
        CArkive in(data);
        in.LoadByte();
        in.OnCommit([&] { ++applied; });
        EXPECT_TRUE(in.Commit());
        in.Commit();  // commits run once
    }
    {
        CArkive in(data);
        in.OnCommit([&] { ++applied; });
        in.LoadWord();  // fails
        EXPECT_FALSE(in.Commit());
    }
    EXPECT_EQ(applied, 1);
}

TEST(Message, PacksTypeAndHeaderFirstAndUnpacksStrictly) {
    IPCSimpleMessage sent(19, 10, 0);
    sent.SetRequestId(0x01020304);
    const Bytes packet = sent.Pack();
    ASSERT_EQ(packet.size(), kHeaderSize + 8);
    EXPECT_EQ(packet[0], 19);
    EXPECT_EQ(packet[1], 0);
    EXPECT_EQ(packet[2], uint8_t(FrameKind::Request));
    EXPECT_EQ(packet[4], 0x04);

    IPCSimpleMessage back;
    ASSERT_TRUE(back.Unpack(packet));
    EXPECT_EQ(back.Type(), 19);
    EXPECT_EQ(back.p1, 10u);
    EXPECT_EQ(back.RequestId(), 0x01020304u);

    std::string why;
    Bytes longer = packet;
    longer.push_back(0);
    EXPECT_FALSE(back.Unpack(longer, &why));
    EXPECT_NE(why.find("longer"), std::string::npos);
    Bytes badKind = packet;
    badKind[2] = 9;
    EXPECT_FALSE(back.Unpack(badKind, &why));
    EXPECT_FALSE(back.Unpack(nullptr, 0, &why));
}

// A packet packed in the room of an earlier, longer one is the same packet, none of the
// earlier bytes left in it.
TEST(Message, PacksTheSameInTheRoomOfAnEarlierPacket) {
    IPCSimpleMessage message(9, 0x01020304, 0x0A0B0C0D);
    const Bytes packed = message.Pack();
    Bytes room(4096, 0xEE);
    const uint8_t* const roomData = room.data();
    const Bytes again = message.Pack(std::move(room));
    EXPECT_EQ(again, packed);
    EXPECT_EQ(again.data(), roomData) << "packed in the room it was given";
}

TEST(Message, StringResponseIsBounded) {
    IPCGetStringResp sent;
    sent.text = "PLC-1";
    IPCGetStringResp back;
    ASSERT_TRUE(back.Unpack(sent.Pack()));
    EXPECT_EQ(back.text, "PLC-1");

    CArkive forged;
    forged.Write(sent.Pack().data(), kHeaderSize);
    forged.StoreWord(uint16_t(IPCGetStringResp::kMaxLength + 1));
    Bytes tail(IPCGetStringResp::kMaxLength + 1, 'x');
    forged.Write(tail.data(), tail.size());
    EXPECT_FALSE(back.Unpack(forged.Buffer()));
    EXPECT_EQ(back.text, "PLC-1");
}

Bytes Frame(const FrameHeader& header, const Bytes& body = {}) {
    return EncodeFrame(EncodePacket(header, body));
}

TEST(FrameDecoder, ReassemblesFramesFedByteByByte) {
    Bytes stream = Frame({21, FrameKind::Reply, 7, 3}, {1, 2, 3});
    const Bytes second = Frame({18, FrameKind::Notice, 0, 0}, {9});
    stream.insert(stream.end(), second.begin(), second.end());

    // Fed byte by byte, and read the way the sockets do: room for more than then arrives, the
    // rest of the room scribbled on and left uncommitted.
    for (const bool prepared : {false, true}) {
        FrameDecoder decoder;
        std::vector<Packet> got;
        for (uint8_t byte : stream) {
            if (prepared) {
                const auto room = decoder.Prepare(4);
                std::fill(room.begin(), room.end(), 0xEE);
                room[0] = byte;
                decoder.Commit(1);
            } else {
                decoder.Feed(std::span(&byte, 1));
            }
            Packet packet;
            std::string why;
            while (decoder.Next(packet, why) == FrameDecoder::Status::Ready) {
                got.push_back(packet);
            }
        }
        ASSERT_EQ(got.size(), 2u) << prepared;
        EXPECT_EQ(got[0].header.type, 21);
        EXPECT_EQ(got[0].header.requestId, 7u);
        EXPECT_EQ(got[0].header.result, 3u);
        EXPECT_EQ(Bytes(got[0].Body().begin(), got[0].Body().end()), (Bytes{1, 2, 3}));
        EXPECT_EQ(got[1].header.kind, FrameKind::Notice);
        EXPECT_EQ(got[1].bytes, Bytes(second.begin() + 4, second.end())) << prepared;
    }
}

TEST(FrameDecoder, RefusesBadLengthsForGood) {
    for (uint32_t length :
         {0u, uint32_t(kHeaderSize - 1), uint32_t(kMaxPacketSize + 1), 0xFFFFFFFFu}) {
        CArkive stream;
        stream.StoreDWord(length);
        FrameDecoder decoder;
        decoder.Feed(stream.Buffer());
        Packet packet;
        std::string why;
        EXPECT_EQ(decoder.Next(packet, why), FrameDecoder::Status::Broken) << length;
        EXPECT_FALSE(why.empty());
        const Bytes good = Frame({1, FrameKind::Request, 1, 0});
        decoder.Feed(good);
        EXPECT_EQ(decoder.Next(packet, why), FrameDecoder::Status::Broken) << "stream stays lost";
    }
}

TEST(FrameDecoder, SkipsAFrameWithABadHeaderAndKeepsTheStream) {
    Bytes bad = Frame({5, FrameKind::Request, 42, 0});
    bad[kLengthPrefixSize + 2] = 0;  // kind 0
    Bytes reserved = Frame({5, FrameKind::Request, 43, 0});
    reserved[kLengthPrefixSize + 3] = 1;
    const Bytes good = Frame({5, FrameKind::Request, 44, 0});

    FrameDecoder decoder;
    decoder.Feed(bad);
    decoder.Feed(reserved);
    decoder.Feed(good);
    Packet packet;
    std::string why;
    uint32_t refusedId = 0;
    EXPECT_EQ(decoder.Next(packet, why, &refusedId), FrameDecoder::Status::Refused);
    EXPECT_EQ(refusedId, 42u);
    EXPECT_EQ(decoder.Next(packet, why, &refusedId), FrameDecoder::Status::Refused);
    EXPECT_EQ(refusedId, 43u);
    ASSERT_EQ(decoder.Next(packet, why), FrameDecoder::Status::Ready);
    EXPECT_EQ(packet.header.requestId, 44u);
    EXPECT_EQ(decoder.Next(packet, why), FrameDecoder::Status::NeedMore);
}

TEST(ErrorFrames, CarryCodeAndBoundedReason) {
    const std::string longReason(kMaxErrorReason + 50, 'r');
    Packet packet;
    packet.bytes = EncodeErrorPacket(30, 9, ErrorCode::MalformedBody, longReason);
    auto header = ParseHeader(packet.bytes, nullptr);
    ASSERT_TRUE(header);
    packet.header = *header;
    EXPECT_EQ(header->kind, FrameKind::Error);
    EXPECT_EQ(header->result, uint32_t(ErrorCode::MalformedBody));
    EXPECT_EQ(DecodeErrorReason(packet), longReason.substr(0, kMaxErrorReason));
    packet.bytes.pop_back();
    EXPECT_EQ(DecodeErrorReason(packet), "");
}

}  // namespace
}  // namespace merix::ipc
