// ServerLink and PlcConnection against an in-process server on its own thread.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest/QTest>
#include <cstring>
#include <mutex>

#include <unistd.h>

#include "ipc/server.h"
#include "link/messages.h"
#include "link/plc_connection.h"
#include "link/server_link.h"
#include "unique_endpoint.h"

namespace merix::link {
namespace {

using ipc::IPCServer;
using ipc::Packet;

QString UniqueEndpoint() {
    return test::uniqueEndpoint("link-test");
}

// One request as the server saw it. For a transfer p2 holds the flags instead of an index, and
// firstItemData stays empty when the message has no list or the list has no items.
struct Received {
    uint16_t type;
    uint32_t p1 = 0, p2 = 0;  // simple messages; for list messages: cookie and index
    std::vector<uint8_t> firstItemData;
    uint16_t flagNumber = 0;
};

// Answers like the real server for the parts the link uses: connection 5 named by a 60-character
// text, reads fill every byte with 0x5A, confirmed transfers answer `confirmedAnswer`, poll
// registration answers 1; everything else gets the neutral reply.
class FakeServer {
  public:
    // The thread must be running before the first Run(), which blocks until that thread's event
    // loop has done the work. Listening happens inside Run() so that the server's sockets belong
    // to the server thread.
    explicit FakeServer(const QString& name) {
        thread_.start();
        server_ = new IPCServer;
        server_->moveToThread(&thread_);
        Run([&] {
            listening_ = server_->Listen(name, nullptr);
            server_->SetRequestHandler(
                [this](IPCServer::ClientId client, const Packet& p) { Handle(client, p); });
        });
    }
    // The server is deleted on its own thread while the loop still runs. With quit() first, Run()
    // would wait for a loop that no longer handles calls.
    ~FakeServer() {
        Run([&] { delete server_; });
        thread_.quit();
        thread_.wait();
    }
    // Blocks the caller until the work is done on the server thread, so its results can be read
    // right afterwards. It must not be called from the server thread itself, where a blocking
    // queued call deadlocks.
    void Run(const std::function<void()>& work) {
        QMetaObject::invokeMethod(server_, work, Qt::BlockingQueuedConnection);
    }
    // Sends a packed notice to every client.
    void Notify(ipc::IPCMessage& notice) {
        Run([&] {
            for (auto client : server_->Clients()) {
                server_->SendNotice(client, notice);
            }
        });
    }
    // Returns a copy made under the lock, because the server thread may add entries while a test
    // looks at the result.
    std::vector<Received> received() {
        std::lock_guard lock(mutex_);
        return received_;
    }
    std::vector<uint16_t> types() {
        std::vector<uint16_t> out;
        for (const auto& r : received()) {
            out.push_back(r.type);
        }
        return out;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        received_.clear();
    }
    bool listening() const { return listening_; }
    // Atomic because the test sets it on its own thread while requests are handled on the
    // server's.
    std::atomic<uint32_t> confirmedAnswer{0};
    std::string connectionName = std::string(60, 'N');

  private:
    // Runs on the server thread: unpacks the request, records it, then replies. Recording comes
    // first because the reply is what lets the waiting test continue, and the test may look at the
    // record at once.
    void Handle(IPCServer::ClientId client, const Packet& packet) {
        const uint16_t type = packet.header.type;
        const uint32_t id = packet.header.requestId;
        auto message = CreateMessageForType(type);
        // A type without a class and a body that doesn't load get the same error reply. Neither is
        // recorded, so a test sees them as a missing request.
        if (!message || !message->Unpack(packet.bytes)) {
            server_->SendError(client, type, id, ipc::ErrorCode::MalformedBody, "bad");
            return;
        }
        Received r{type, 0, 0, {}};
        if (auto* simple = dynamic_cast<ipc::IPCSimpleMessage*>(message.get())) {
            r.p1 = simple->p1;
            r.p2 = simple->p2;
        }
        TransferList* list = nullptr;
        if (auto* transfer = dynamic_cast<IPCTransferReq*>(message.get())) {
            list = transfer->record.List();
            r.p1 = transfer->cookie;
            r.p2 = transfer->flags;
        } else if (auto* item = dynamic_cast<IPCListItemMsg*>(message.get())) {
            list = item->record.List();
            r.p1 = item->cookie;
            r.p2 = item->index;
            r.flagNumber = item->flagNumber;
        } else if (auto* index = dynamic_cast<IPCListIndexMsg*>(message.get())) {
            list = index->record.List();
            r.p1 = index->cookie;
            r.p2 = index->index;
        } else if (auto* poll = dynamic_cast<IPCRegisterPollReq*>(message.get())) {
            list = poll->record.List();
            r.p1 = poll->cookie;
        }
        // Copied before the reply is prepared: a read transfer overwrites these same buffers with
        // 0x5A below, and the test wants the bytes the client sent.
        if (list && list->Size() > 0) {
            auto data = list->Item(0)->Data();
            r.firstItemData.assign(data.begin(), data.end());
        }
        {
            std::lock_guard lock(mutex_);
            received_.push_back(r);
        }
        switch (type) {
            case kOpenConnection:
                // The 5 travels as the reply's result with no body, and is what OpenConnection()
                // returns to the caller.
                server_->SendEmptyReply(client, type, id, 5);
                return;
            case kGetConnectionName: {
                ipc::IPCGetStringResp name;
                name.text = connectionName;
                server_->SendReply(client, id, name, 1);
                return;
            }
            case kTransfer: {
                auto* transfer = static_cast<IPCTransferReq*>(message.get());
                // A confirmed transfer gets only the answer, in the body as well as in the result,
                // so the client's buffers receive nothing.
                if (transfer->flags & kTransferConfirmed) {
                    IPCListResultMsg answer(nullptr, confirmedAnswer);
                    server_->SendReply(client, id, answer, confirmedAnswer);
                    return;
                }
                // Fills the request's own list and sends it back as the reply. A write list
                // returns its bytes unchanged.
                for (size_t i = 0; i < list->Size(); ++i) {
                    for (uint8_t& byte : list->Item(i)->Data()) {
                        byte = list->IsWrite() ? byte : 0x5A;
                    }
                }
                IPCTransferResp reply(list);
                server_->SendReply(client, id, reply, 0);
                return;
            }
            case kRegisterPoll: {
                IPCListResultMsg answer(nullptr, 1);
                server_->SendReply(client, id, answer, 1);
                return;
            }
            case kValuesRequest: {
                IPCValuesMsg values(0);
                values.values = {11, 22, 33};
                server_->SendReply(client, id, values, 0);
                return;
            }
            default:
                break;
        }
        // Neutral reply.
        const uint16_t replyType = ReplyTypeFor(type);
        // Types whose reply has no body must get an empty reply, since a body there would not
        // match what the client expects.
        if (!ReplyHasBody(type)) {
            server_->SendEmptyReply(client, replyType, id, 0);
            return;
        }
        // A reply type of 0 doesn't tell which body is meant, so it is chosen by request type.
        // Where the choice is 0, CreateMessageForType() gives null and an empty string is sent
        // instead.
        auto body = CreateMessageForType(replyType == 0 ? (type == 7    ? kByteBlock
                                                           : type == 42 ? kValues
                                                                        : 0)
                                                        : replyType);
        if (!body) {
            ipc::IPCGetStringResp empty;
            server_->SendReply(client, id, empty, 0);
            return;
        }
        // Puts the catalogue's reply type in the header in place of the body class's own. For
        // request 7 the body is built as a byte block but sent as type 0.
        body->SetType(replyType);
        server_->SendReply(client, id, *body, 0);
    }

    QThread thread_;
    IPCServer* server_ = nullptr;
    bool listening_ = false;
    std::mutex mutex_;
    std::vector<Received> received_;
};

class LinkTest : public ::testing::Test {
  protected:
    // Leaves each test with a connected link and plc_ attached to connection 5. The hello and the
    // attach are already recorded by then, so tests that count messages call clear() first.
    void SetUp() override {
        name_ = UniqueEndpoint();
        server_ = std::make_unique<FakeServer>(name_);
        ASSERT_TRUE(server_->listening());
        link_.SetEndpointName(name_);
        ASSERT_EQ(link_.Connect(&receiver_, kProgramClientKind), 1)
            << link_.LastError().toStdString();
        plc_.Attach(&link_, 5);
    }
    // Clearing the link keeps plc_ from sending its goodbye when the fixture is destroyed.
    void TearDown() override { plc_.link = nullptr; }

    QString name_;
    std::unique_ptr<FakeServer> server_;
    NotifyReceiver receiver_;
    ServerLink link_;
    PlcConnection plc_;
};

// Connect() must send its hello before anything else, with no action by the caller. The attach
// from SetUp() follows and carries the connection's number in p1.
TEST_F(LinkTest, ConnectSaysHelloAndAttachSendsSixteen) {
    const auto got = server_->received();
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0].type, kClientHello);
    EXPECT_EQ(got[0].p1, 10u);
    EXPECT_EQ(got[0].p2, 0u);
    EXPECT_EQ(got[1].type, kAttachConnection);
    EXPECT_EQ(got[1].p1, 5u);
    EXPECT_EQ(link_.OpenConnection(0, 0), 5u);
}

// A read request still carries the buffer's present contents: the server sees 0x33, and the reply
// then replaces it with 0x5A in the same buffer.
TEST_F(LinkTest, OneByteReadListCarriesItsByteAndReceivesThePlcs) {
    TransferList list(false, new MemoryItem(kAreaSystem, 15, 1, 1));
    list.Item(0)->Buffer()[0] = 0x33;
    EXPECT_EQ(plc_.Transfer(&list, kTransferBusy), 0u);
    const auto received = server_->received();
    ASSERT_FALSE(received.empty());
    const auto got = received.back();
    EXPECT_EQ(got.type, kTransfer);
    EXPECT_EQ(got.p1, list.Cookie());
    EXPECT_EQ(got.p2, kTransferBusy);
    EXPECT_EQ(got.firstItemData, std::vector<uint8_t>{0x33});
    EXPECT_EQ(list.Item(0)->Buffer()[0], 0x5A);
}

// The raw answer goes to list.result and the call returns just success or failure: 0 gives 0, and
// 7 gives 1.
TEST_F(LinkTest, ConfirmedModeReportsTheServersAnswer) {
    for (uint32_t answer : {0u, 7u}) {
        server_->confirmedAnswer = answer;
        TransferList list(true, new MemoryItem(kAreaRegisters, 1664, 1, 2));
        EXPECT_EQ(plc_.Transfer(&list, kTransferConfirmed), answer ? 1u : 0u);
        EXPECT_EQ(list.result, answer);
    }
}

// The transfer must not be skipped because there is nothing to move; the request has to reach the
// server.
TEST_F(LinkTest, EmptyListStillTransfers) {
    TransferList list(false);
    EXPECT_EQ(plc_.Transfer(&list, 0), 0u);
    const auto received = server_->received();
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.back().type, kTransfer);
}

// The 60-character name is cut to 49 plus the terminator. The second name has three characters,
// and index 10, still 'N' from the first call, must be cleared along with the rest.
TEST_F(LinkTest, ConnectionNameIsABoundedCopy) {
    char name[50];
    std::memset(name, 'x', sizeof name);
    EXPECT_EQ(link_.GetConnectionName(5, name, sizeof name), 1u);
    EXPECT_EQ(std::string(name), std::string(49, 'N'));
    server_->connectionName = "PLC";
    EXPECT_EQ(plc_.GetConnectionName(name, sizeof name), 1u);
    EXPECT_STREQ(name, "PLC");
    EXPECT_EQ(name[10], 0) << "padded with zeros";
}

// Both mistakes are found locally, before anything is sent. A valid item is sent as its position
// in the list, so the second one gives index 1.
TEST_F(LinkTest, ItemIndexNeedsAListAndOneOfItsItems) {
    TransferList list(false, new MemoryItem(kAreaSystem, 15, 1, 1));
    TransferList other(false, new MemoryItem(kAreaSystem, 16, 1, 1));
    server_->clear();
    EXPECT_EQ(plc_.SendItemIndex(nullptr, list.Item(0)), -1);
    EXPECT_EQ(plc_.SendItemIndex(&list, other.Item(0)), -2);
    EXPECT_TRUE(server_->received().empty());
    list.Append(new MemoryItem(kAreaSystem, 17, 1, 1));
    EXPECT_EQ(plc_.SendItemIndex(&list, list.Item(1)), 0);
    ASSERT_EQ(server_->types(), std::vector<uint16_t>{kListIndex});
    EXPECT_EQ(server_->received()[0].p2, 1u);
}

TEST_F(LinkTest, NoticeReachesTheReceiverWithBothParameters) {
    std::vector<std::pair<quint32, quint32>> got;
    QObject::connect(&receiver_, &NotifyReceiver::noticeReceived,
                     [&](quint32 p1, quint32 p2) { got.emplace_back(p1, p2); });
    // Sent by the server unasked. It reaches the receiver when the wait below lets the event loop
    // run.
    ipc::IPCSimpleMessage notice(kNotice, 5, 7);
    server_->Notify(notice);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !got.empty(); }, 5000));
    EXPECT_EQ(got[0], std::make_pair(5u, 7u));
}

// An update is accepted only if its cookie names a living list that this link has sent, and the
// contents fit that list. All others are reported through updateDropped and change nothing.
TEST_F(LinkTest, PollUpdatesLandInTheirListAndBadOnesAreDroppedWhole) {
    NotifyReceiver listReceiver;
    auto poll = std::make_unique<TransferList>(false, new MemoryItem(kAreaRegisters, 3896, 1, 2),
                                               &listReceiver, 0);
    ASSERT_EQ(plc_.RegisterPoll(poll.get()), 1);
    EXPECT_EQ(poll->result, 1u);
    std::vector<quint16> updates;
    QObject::connect(&listReceiver, &NotifyReceiver::listUpdated,
                     [&](quint16 tag, TransferList* list) {
                         EXPECT_EQ(list, poll.get());
                         updates.push_back(tag);
                     });
    QStringList dropped;
    QObject::connect(&link_, &ServerLink::updateDropped,
                     [&](const QString& why) { dropped << why; });

    // Sends an update with the given shape. The cookie is passed separately from the data, so a
    // test can aim any contents at any list.
    auto update = [&](uint32_t cookie, size_t items, uint16_t size, uint8_t fill) {
        TransferList data(false);
        data.flags = 0x02;
        for (size_t i = 0; i < items; ++i) {
            auto* item = new MemoryItem(kAreaRegisters, 3896, 1, size);
            std::memset(item->Buffer(), fill, size);
            data.Append(item);
        }
        IPCListUpdateMsg notice(cookie, 4, &data);
        server_->Notify(notice);
    };
    // The counts are totals since the start of the test. After they are reached it waits another
    // 20 ms, so an update that should not have come has time to show up.
    auto settle = [&](size_t expectedUpdates, int expectedDropped) {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return updates.size() >= expectedUpdates && dropped.size() >= expectedDropped; },
            5000));
        QTest::qWait(20);
    };

    update(poll->Cookie(), 1, 2, 0x66);
    settle(1, 0);
    EXPECT_EQ(updates, std::vector<quint16>{4});
    EXPECT_EQ(poll->Item(0)->Buffer()[0], 0x66);
    EXPECT_TRUE(poll->flags & 0x02);

    update(poll->Cookie(), 2, 2, 0x77);  // more items than the list holds
    update(poll->Cookie(), 1, 3, 0x77);  // more data than the buffer holds
    // This list is alive and its cookie is valid, and the update would fit. It is dropped solely
    // because the list never went out over this link.
    TransferList neverSent(false, new MemoryItem(kAreaRegisters, 1, 1, 2));
    update(neverSent.Cookie(), 1, 2, 0x77);  // a list this link never sent
    // One update was accepted before and three were dropped since. The byte is still 0x66 from the
    // accepted one.
    settle(1, 3);
    EXPECT_EQ(poll->Item(0)->Buffer()[0], 0x66);
    EXPECT_EQ(neverSent.Item(0)->Buffer()[0], 0);
    EXPECT_EQ(updates.size(), 1u);

    // Kept because the cookie is needed after the list is gone.
    const uint32_t deletedCookie = poll->Cookie();
    poll.reset();
    update(deletedCookie, 1, 2, 0x77);
    settle(1, 4);
    EXPECT_EQ(updates.size(), 1u);
    EXPECT_EQ(dropped.size(), 4);
}

// The return value says whether a message was queued: 1 for an item of the list, 0 for none or a
// foreign one. The flag itself changes at once, while the message waits for the event loop.
TEST_F(LinkTest, DeferredFlagUpdateIsSentLaterAndNotForADeletedList) {
    auto list = std::make_unique<TransferList>(false, new MemoryItem(kAreaSystem, 15, 1, 1));
    list->Append(new MemoryItem(kAreaSystem, 16, 1, 1));
    MemoryItem* second = list->Item(1);
    TransferList other(false, new MemoryItem(kAreaSystem, 1, 1, 1));
    server_->clear();

    EXPECT_EQ(plc_.SetItemFlag2(list.get(), nullptr, true), 0);
    EXPECT_EQ(plc_.SetItemFlag2(list.get(), other.Item(0), true), 0);
    EXPECT_TRUE(other.Item(0)->Flag(2)) << "the flag is set even for a foreign item";
    EXPECT_EQ(plc_.SetItemFlag2(list.get(), second, true), 1);
    EXPECT_TRUE(second->Flag(2));
    EXPECT_TRUE(server_->received().empty()) << "sent later, from the link's target";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server_->received().empty(); }, 5000));
    const auto got = server_->received()[0];
    EXPECT_EQ(got.type, kListItem);
    EXPECT_EQ(got.p1, list->Cookie());
    EXPECT_EQ(got.p2, 1u);
    EXPECT_EQ(got.flagNumber, 2);

    server_->clear();
    // The message is queued, but the list is deleted before the event loop can send it. The
    // pending entry has to be discarded rather than use the dead list.
    EXPECT_EQ(plc_.SetItemFlag3(list.get(), second, false), 1);
    list.reset();
    // There is no event to wait for when nothing should happen, so the test allows a fixed time.
    QTest::qWait(100);
    EXPECT_TRUE(server_->received().empty());
}

TEST_F(LinkTest, EveryRequestSendsItsMessage) {
    // One call with the message type and the two parameters the server must see. The number in the
    // name is the method's and often differs from the type: Request14 sends type 15, and Request15
    // sends type 14.
    struct Case {
        const char* what;
        std::function<void()> call;
        uint16_t type;
        uint32_t p1, p2;
    };
    char text[8];
    uint8_t bytes[4];
    uint32_t a = 0, b = 0, c = 0;
    TransferList list(false);
    // Operation5 and Operation7 send the list's result as their second parameter, so 99 has to
    // turn up in p2. The block's handle 44 does the same for Operation11.
    list.result = 99;
    DataBlock block;
    block.handle = 44;
    // Boolean arguments are packed into p2. Request14 puts its flag above the 16-bit value, so
    // 0x1234 becomes 0x11234 when it is set. Operation8 gives its first argument the value 1 and
    // its second the value 2.
    const std::vector<Case> cases = {
        {"link 1", [&] { link_.OpenConnection(3, 0); }, 1, 3, 0},
        {"link 2", [&] { link_.Request2(8, 9); }, 2, 8, 9},
        {"link 3", [&] { link_.Request3(8); }, 3, 8, 0},
        {"link 4", [&] { link_.Request4(8, 9); }, 4, 8, 9},
        {"link 5", [&] { link_.CloseConnection(3, 5); }, 5, 3, 5},
        {"link 6", [&] { link_.Request6(8); }, 6, 8, 0},
        {"link 7", [&] { link_.Request7(8, bytes, sizeof bytes); }, 7, 8, 0},
        {"link 9", [&] { link_.Request9(); }, 10, 0, 0},
        {"link 10", [&] { link_.Request10(8); }, 10, 8, 0},
        {"link 11", [&] { link_.GetConnectionName(5, text, sizeof text); }, 11, 5, 0},
        {"link 12", [&] { link_.Request12(8, text, sizeof text); }, 12, 8, 0},
        {"link 13", [&] { link_.Request13(8); }, 13, 8, 0},
        {"link 14", [&] { link_.Request14(8, 0x1234, true); }, 15, 8, 0x11234},
        {"link 14 no flag", [&] { link_.Request14(8, 0x1234, false); }, 15, 8, 0x1234},
        {"link 15", [&] { link_.Request15(8, 0x1234); }, 14, 8, 0x1234},
        {"link 16", [&] { link_.Request16(8, &a, &b, &c); }, 42, 8, 0},
        {"link 17", [&] { link_.Request17(8, text, sizeof text); }, 44, 8, 0},
        {"plc 2", [&] { plc_.Operation2(8); }, 5, 8, 5},
        {"plc 3", [&] { plc_.Operation3(9); }, 20, 5, 9},
        {"plc 5", [&] { plc_.Operation5(&list); }, 25, 5, 99},
        {"plc 7", [&] { plc_.Operation7(&list); }, 24, 5, 99},
        {"plc 8", [&] { plc_.Operation8(true, false); }, 31, 5, 1},
        {"plc 8 busy", [&] { plc_.Operation8(false, true); }, 31, 5, 2},
        {"plc 11", [&] { plc_.Operation11(&block); }, 38, 5, 44},
        {"plc 12", [&] { plc_.Operation12(9); }, 40, 5, 9},
        {"plc 13", [&] { plc_.Operation13(9); }, 28, 5, 9},
        {"plc 15", [&] { plc_.Operation15(8, text, sizeof text); }, 27, 5, 8},
        {"plc 16", [&] { plc_.GetConnectionName(text, sizeof text); }, 11, 5, 0},
        {"plc 17", [&] { plc_.Operation17(text, sizeof text); }, 12, 5, 0},
        {"plc 19", [&] { plc_.Operation19(); }, 32, 5, 0},
        {"plc 20", [&] { plc_.Operation20(8, &a, &b, &c); }, 33, 5, 8},
    };
    for (const Case& test : cases) {
        server_->clear();
        test.call();
        // No waiting is needed: each call returns after the reply, and by then the server has
        // recorded the request.
        const auto got = server_->received();
        // Exactly one message per call; an extra one would count as a failure too.
        ASSERT_EQ(got.size(), 1u) << test.what;
        EXPECT_EQ(got[0].type, test.type) << test.what;
        EXPECT_EQ(got[0].p1, test.p1) << test.what;
        EXPECT_EQ(got[0].p2, test.p2) << test.what;
    }
    // Depends on the order of the table. Request16 has already filled the three variables with 11,
    // 22 and 33, and Operation20, the last entry, must overwrite them with the zeros of its
    // neutral reply.
    EXPECT_EQ(std::vector<uint32_t>({a, b, c}), std::vector<uint32_t>({0, 0, 0}))
        << "plc 20 answers zeros";
    link_.Request16(8, &a, &b, &c);
    EXPECT_EQ(std::vector<uint32_t>({a, b, c}), std::vector<uint32_t>({11, 22, 33}));

    server_->clear();
    // The fake server doesn't record parameters for these messages, so only the types and their
    // order are compared.
    for (auto call : std::vector<std::function<void()>>{
             [&] { link_.SendByteBlock(bytes, sizeof bytes); },
             [&] { plc_.SendParam(1, 2); },
             [&] {
                 MemoryItem item(kAreaSystem, 1, 1, 1);
                 plc_.SendItem(&item);
             },
             [&] { plc_.TransferBlock(&block, false); },
             [&] { plc_.RegisterBlock(&block); },
         }) {
        call();
    }
    EXPECT_EQ(server_->types(), (std::vector<uint16_t>{9, 29, 30, 35, 37}));
}

// The indicator is switched on and off once around the transfer with the busy flag, and the one
// without it adds nothing. A connection going out of scope then sends its detach message with its
// own number.
TEST_F(LinkTest, DestructorSaysGoodbyeAndBusyIndicationFrames) {
    std::vector<bool> busy;
    link_.SetBusyIndicator([&](bool on) { busy.push_back(on); });
    TransferList list(false, new MemoryItem(kAreaSystem, 15, 1, 1));
    plc_.Transfer(&list, kTransferBusy);
    plc_.Transfer(&list, 0);
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
    // Removes the hello, the attach and the two transfers, so the goodbye is the only message left
    // to check.
    server_->clear();
    { PlcConnection second(&link_, 9); }
    ASSERT_EQ(server_->types(), std::vector<uint16_t>{kDetachConnection});
    EXPECT_EQ(server_->received()[0].p1, 9u);
}

TEST_F(LinkTest, RequestsFailWhenTheServerIsGone) {
    server_.reset();
    // The loss is noticed through the event loop, so the test waits for it before making requests.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !link_.IsConnected(); }, 5000));
    TransferList list(false, new MemoryItem(kAreaSystem, 15, 1, 1));
    EXPECT_NE(plc_.Transfer(&list, 0), 0u);
    // Without a server the two modes return different values: a plain transfer gives a nonzero
    // error, a confirmed one gives 0.
    EXPECT_EQ(plc_.Transfer(&list, kTransferConfirmed), 0u);
    EXPECT_EQ(link_.OpenConnection(0, 0), 0u);
    // Has no terminator of its own, so the empty string can only come from the failed call, which
    // must still leave a valid text.
    char name[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(link_.GetConnectionName(5, name, sizeof name), 0u);
    EXPECT_STREQ(name, "");
}

TEST(ConnectWithoutServer, ReturnsZeroAndSendsNothing) {
    ServerLink link;
    link.SetEndpointName(UniqueEndpoint());
    int launches = 0;
    LaunchSettings settings;
    settings.program = "/nonexistent/ferrum";
    // Claims success without starting anything, while serverUp keeps saying no. The test can so
    // count the launches without a process.
    settings.start = [&](const QString&) {
        ++launches;
        return true;
    };
    settings.serverUp = [] { return false; };
    // Even with no time to wait, the launch is tried once before Connect() gives up.
    settings.limit = std::chrono::milliseconds(0);
    link.SetLaunchSettings(settings);
    NotifyReceiver receiver;
    EXPECT_EQ(link.Connect(&receiver, kProgramClientKind), 0);
    EXPECT_EQ(launches, 1);
    EXPECT_FALSE(link.IsConnected());
    ipc::IPCSimpleMessage probe(kClientHello, 10, 0);
    EXPECT_FALSE(link.SendSyncMessage(probe));
}

// A server that takes the connection and answers nothing (stopped, or hung) is no server: the hello
// runs out, nothing stays connected, and no later request waits on it.
TEST(ConnectToASilentServer, ReturnsZeroOnceTheHelloRunsOut) {
    const QString name = UniqueEndpoint();
    const test::SilentServer silent(name);
    ASSERT_TRUE(silent.listening());
    ServerLink link;
    link.SetEndpointName(name);
    // Limits the wait for the hello, which this server takes and never answers.
    link.SetReplyTimeout(std::chrono::milliseconds(200));
    NotifyReceiver receiver;
    EXPECT_EQ(link.Connect(&receiver, kProgramClientKind), 0);
    // Stops the test if the link is still connected, because the request below would then wait for
    // a reply without end.
    ASSERT_FALSE(link.IsConnected());
    EXPECT_EQ(link.OpenConnection(0, 0),
              0u);  // at once: the wait for the user's choice is unbounded
}

// A clock that only moves when the launch loop sleeps.
struct FakeClock {
    // Starts at the clock's epoch, so the time since the epoch is the time passed in the test.
    std::chrono::steady_clock::time_point now{};
    std::vector<int64_t> checks;
    int64_t Elapsed() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch())
            .count();
    }
};

TEST(LaunchServer, ChecksAtOnceThenEverySecondForAMinute) {
    struct Case {
        int64_t upAt;  // ms after the start when the server answers; -1 never
        int expected;
        size_t checks;
    };
    // The server is asked at 0, 1000, 2000 ms and so on up to 59000, which makes 60 checks. One
    // that is up at 1 ms is found by the second check, one up at 59000 by the last, and one up at
    // 59001 is missed.
    for (const Case& c :
         std::vector<Case>{{0, 1, 1}, {1, 1, 2}, {59000, 1, 60}, {59001, 0, 60}, {-1, 0, 60}}) {
        FakeClock clock;
        ServerLink link;
        LaunchSettings settings;
        settings.program = "/opt/ferrum/bin/ferrum";
        QString started;
        settings.start = [&](const QString& program) {
            started = program;
            return true;
        };
        settings.now = [&] { return clock.now; };
        // Advances the clock instead of sleeping, so a simulated minute takes no real time and the
        // check times are exact.
        settings.sleep = [&](std::chrono::milliseconds pause) { clock.now += pause; };
        settings.serverUp = [&] {
            clock.checks.push_back(clock.Elapsed());
            return c.upAt >= 0 && clock.Elapsed() >= c.upAt;
        };
        link.SetLaunchSettings(settings);
        std::vector<bool> busy;
        link.SetBusyIndicator([&](bool on) { busy.push_back(on); });
        EXPECT_EQ(link.LaunchServer(), c.expected) << c.upAt;
        EXPECT_EQ(started, "/opt/ferrum/bin/ferrum");
        ASSERT_EQ(clock.checks.size(), c.checks) << c.upAt;
        EXPECT_EQ(clock.checks.front(), 0);
        EXPECT_LE(clock.checks.back(), 59000);
        // The busy indication has to be switched off after a failed launch as well as after a
        // successful one.
        EXPECT_EQ(busy, (std::vector<bool>{true, false}));
    }
}

TEST(LaunchServer, NeverStartsAProgramByBareNameOrFromTheCurrentFolder) {
    int starts = 0;
    LaunchSettings settings;
    settings.start = [&](const QString&) {
        ++starts;
        return true;
    };
    // Even with a server that would answer, a program given without an absolute path makes the
    // launch fail before the start function is called.
    settings.serverUp = [] { return true; };
    settings.program = "ferrum";  // relative: refused
    ServerLink link;
    link.SetLaunchSettings(settings);
    EXPECT_EQ(link.LaunchServer(), 0);
    EXPECT_EQ(starts, 0);

    // A "ferrum" in the current folder and nowhere else is not found.
    QTemporaryDir cwd;
    QTemporaryDir pathDir;
    QTemporaryDir programDir;
    QTemporaryDir emptyDir;
    // Three of the folders get an executable "ferrum". The fourth stays empty, to stand for a
    // program folder without one.
    for (const QString& dir : {cwd.path(), pathDir.path(), programDir.path()}) {
        QFile exe(dir + "/ferrum");
        ASSERT_TRUE(exe.open(QIODevice::WriteOnly));
        exe.write("#!/bin/sh\n");
        exe.close();
        exe.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QString previous = QDir::currentPath();
    // Makes the current folder one that holds a "ferrum", so a search that follows "." would find
    // it and fail the test.
    QDir::setCurrent(cwd.path());
    // The search path has an empty entry, which by Unix custom means the current folder, a "." and
    // a folder that doesn't exist. None of them may give a result.
    EXPECT_EQ(ServerLink::LocateServerIn(emptyDir.path(), ":.:/nonexistent"), QString());
    EXPECT_EQ(ServerLink::LocateServerIn(".", ""), QString()) << "the program folder is absolute";
    // The relative entry is passed over without ending the search, and the first absolute folder
    // that holds the program wins.
    EXPECT_EQ(ServerLink::LocateServerIn(emptyDir.path(), ".:" + pathDir.path() + ":/usr/bin"),
              pathDir.path() + "/ferrum");
    EXPECT_EQ(ServerLink::LocateServerIn(programDir.path(), pathDir.path()),
              programDir.path() + "/ferrum")
        << "beside the program comes first";
    // The current folder belongs to the whole process, so it is put back for the tests that
    // follow.
    QDir::setCurrent(previous);

    // The running program's own search: beside this test when ferrum is built there.
    const QString sibling = QCoreApplication::applicationDirPath() + "/ferrum";
    // Checked only where ferrum has been built beside the test; elsewhere the result depends on
    // the machine.
    if (QFile::exists(sibling)) {
        EXPECT_EQ(ServerLink::LocateServer(), sibling);
    }
}

// Six bytes take five characters and the terminator. A shorter text is padded with zeros to the
// end, so nothing of the old contents remains.
TEST(BoundedCopy, CopiesPadsAndTerminates) {
    char out[6];
    BoundedCopy("abcdefgh", out, sizeof out);
    EXPECT_STREQ(out, "abcde");
    std::memset(out, 'x', sizeof out);
    BoundedCopy("ab", out, sizeof out);
    // Built with an explicit length, because a plain string comparison would stop at the first
    // zero and miss the padding.
    EXPECT_EQ(std::string(out, sizeof out), std::string("ab\0\0\0\0", 6));
    // The copy ends at a zero inside the text: the 'b' after it is not copied, and its place is
    // filled with zero.
    BoundedCopy(std::string_view("a\0b", 3), out, sizeof out);
    EXPECT_EQ(std::string(out, 3), std::string("a\0\0", 3));
    // With a size of 0 there is no room even for the terminator.
    BoundedCopy("abc", out, 0);  // nothing written
}

}  // namespace
}  // namespace merix::link
