// Which link an OpenConnection opens: the option rules of the core, the chooser's answer, the
// link descriptions of request 44 and what the chooser lists. No display needed.
#include <gtest/gtest.h>

#include "ferrum/request_dispatcher.h"
#include "ferrum_chooser/chooser_rows.h"
#include "ipc/frame.h"
#include "link/link_description.h"
#include "link/messages.h"

namespace merix::ferrum {
namespace {

// Cuts the three parsed links to the first `count`: 2 leaves Line A and Line B, and anything above
// 3 leaves the three, as std::min caps it. A text that does not parse fails the test here, yet an
// empty default config is still returned.
ServerConfig linksConfig(size_t count) {
    const auto parsed = parseServerConfig(
        "[link Line A]\ntype = 90\n[link Line B]\ntype = 87\nmode = STOP\n[link Line C]\n"
        "type = 65\n",
        ".");
    EXPECT_TRUE(parsed.config) << parsed.error;
    ServerConfig config = parsed.config.value_or(ServerConfig{});
    config.links.resize(std::min(count, config.links.size()));
    return config;
}

// The header is parsed into a value of its own before the bytes are moved into the packet, so it
// does not depend on the moved vector. Bytes without a valid header fail the test and give a
// default header, which lets the caller's checks still run.
ipc::Packet packetOf(std::vector<uint8_t> bytes) {
    std::string why;
    const auto header = ipc::ParseHeader(bytes, &why);
    EXPECT_TRUE(header) << why;
    return ipc::Packet{header.value_or(ipc::FrameHeader{}), std::move(bytes)};
}

// Sends the message through Pack and ParseHeader, so the dispatcher gets what would arrive over a
// socket. The fixed request id 9 lets a test check that the reply carries the same id back.
ipc::Packet request(uint16_t type, uint32_t p1, uint32_t p2) {
    ipc::IPCSimpleMessage message(type, p1, p2);
    message.SetKind(ipc::FrameKind::Request);
    message.SetRequestId(9);
    return packetOf(message.Pack());
}

TEST(OpenPlan, OptionsAskOnlyWithSeveralLinksAndAChooser) {
    using Kind = OpenPlan::Kind;
    struct Case {
        size_t links;
        bool chooser;
        uint32_t option;
        Kind kind;
        // Counted from 1. For Ask it is the link to preselect, and for Refuse it is 0.
        uint32_t link;
    };
    const std::vector<Case> cases{
        {1, true, 0, Kind::Open, 1},     // the only link opens without asking
        {1, false, 0, Kind::Open, 1},    //
        {2, true, 0, Kind::Ask, 1},      // several: ask, the default link preselected
        {3, true, 0, Kind::Ask, 1},      //
        {2, false, 0, Kind::Open, 1},    // no chooser: the default link, as a headless server
        {2, true, 1, Kind::Open, 1},     // n opens the n-th without asking
        {2, true, 2, Kind::Open, 2},     //
        {3, false, 3, Kind::Open, 3},    //
        {2, true, 3, Kind::Refuse, 0},   // past the last link
        {1, false, 2, Kind::Refuse, 0},  //
    };
    for (const Case& c : cases) {
        // A fresh core for each case, so that the chooser setting of one row cannot reach the
        // next.
        ServerCore core(linksConfig(c.links), [](const std::string&) {});
        core.setChooserAvailable(c.chooser);
        const OpenPlan plan = core.planOpen(c.option);
        EXPECT_EQ(plan.kind, c.kind) << c.links << " links, option " << c.option;
        EXPECT_EQ(plan.link, c.link) << c.links << " links, option " << c.option;
    }
}

TEST(OpenPlan, TheUsersChoiceOpensThatLinkAndCancelOpensNone) {
    ServerCore core(linksConfig(3), [](const std::string&) {});
    // Client 4 picks link number 2, counted from 1 as in the dialog, which is Line B.
    const uint32_t second = core.openChosen(4, 2);
    ASSERT_NE(second, 0u);
    EXPECT_EQ(core.connectionName(4, second), "Line B");
    // 0 is the user's cancel, and 4 is past the third link; both give 0, the value that is no
    // connection.
    EXPECT_EQ(core.openChosen(4, 0), 0u);
    EXPECT_EQ(core.openChosen(4, 4), 0u);
    // The index here starts at 0, so this is Line A. Line B still has client 4 from the choice
    // above.
    EXPECT_EQ(core.clientsOfLink(0), std::vector<ClientId>{}) << "a cancel opens nothing";
}

TEST(ChooserAvailable, NeedsADisplayAChooserAndNoOptOut) {
    struct Case {
        // The rows fill in display, waylandDisplay, qpaPlatform, the opt-out and whether a chooser
        // is installed, in that order.
        ChooserEnvironment environment;
        bool available;
    };
    const std::vector<Case> cases{
        {{":0", "", "", false, true}, true},
        {{"", "wayland-0", "", false, true}, true},
        {{":0", "", "xcb", false, true}, true},
        {{"", "", "", false, true}, false},             // no display at all
        {{":0", "", "offscreen", false, true}, false},  // tests run offscreen
        {{":0", "", "offscreen:fontengine=x", false, true}, false},
        {{":0", "", "minimal", false, true}, false},
        {{":0", "", "", true, true}, false},    // ferrum --no-chooser
        {{":0", "", "", false, false}, false},  // no chooser installed
    };
    for (const Case& c : cases) {
        // Either display variable is enough, and an empty platform name is no obstacle. The
        // platform is matched without its options: "offscreen:fontengine=x" counts as offscreen.
        EXPECT_EQ(chooserAvailable(c.environment), c.available)
            << "DISPLAY=" << c.environment.display
            << " WAYLAND_DISPLAY=" << c.environment.waylandDisplay
            << " QT_QPA_PLATFORM=" << c.environment.qpaPlatform;
    }
}

TEST(LinkChoiceDispatch, OptionZeroWaitsForTheChoiceAndItsReplyCarriesIt) {
    ServerCore core(linksConfig(2), [](const std::string&) {});
    core.setChooserAvailable(true);
    RequestDispatcher dispatcher(core);

    // The first parameter is the owner window, the second the option. With two links and a
    // chooser, option 0 gives an Answer that holds a choice instead of a packet.
    Answer asked = dispatcher.handle(1, request(link::kOpenConnection, 0x2a00007, 0));
    ASSERT_TRUE(asked.choice);
    EXPECT_TRUE(asked.packet.empty() && !asked.produce) << "no reply before the user has chosen";
    EXPECT_EQ(asked.choice->owner, 0x2a00007u) << "the owner window the request names";
    EXPECT_EQ(asked.choice->preselected, 1u);
    // Asking must not open a connection beforehand, or a cancel would leave one behind.
    EXPECT_TRUE(core.clientsOfLink(0).empty() && core.clientsOfLink(1).empty());

    // Calling reply with the link number does the opening and builds the packet. It keeps the type
    // and id of the original request, so the waiting client can match it although other requests
    // may have been handled since.
    const ipc::Packet chosen = packetOf(asked.choice->reply(2));
    EXPECT_EQ(chosen.header.type, link::kOpenConnection);
    EXPECT_EQ(chosen.header.requestId, 9u);
    ASSERT_NE(chosen.header.result, 0u);
    EXPECT_EQ(core.connectionName(1, chosen.header.result), "Line B");

    Answer cancelled = dispatcher.handle(1, request(link::kOpenConnection, 0, 0));
    ASSERT_TRUE(cancelled.choice);
    // A cancel is still a reply, with result 0; without one the client would go on waiting.
    EXPECT_EQ(packetOf(cancelled.choice->reply(0)).header.result, 0u);

    // Scripts name the link: no question.
    Answer direct = dispatcher.handle(1, request(link::kOpenConnection, 0, 1));
    ASSERT_FALSE(direct.choice);
    // take() gives the packet of an answer that needs no question; option 1 opens Line A even
    // though a chooser is available.
    EXPECT_EQ(core.connectionName(1, packetOf(direct.take()).header.result), "Line A");
}

TEST(LinkChoiceDispatch, RequestFortyFourDescribesEachLinkByNumber) {
    ServerCore core(linksConfig(3), [](const std::string&) {});
    // "@2" aims the command at the second link, so Line B alone is expected to read "pulled"
    // below.
    core.control("@2 cable pull");
    RequestDispatcher dispatcher(core);
    // The text is type code, mode, cable and name, separated by tabs. Numbers start at 1, so 0 and
    // 4 lie outside the three links and give an empty text.
    const std::vector<std::pair<uint32_t, std::string>> cases{
        {1, "90\tRUN\tin\tLine A"},
        {2, "87\tSTOP\tpulled\tLine B"},
        {3, "65\tRUN\tin\tLine C"},
        {0, ""},
        {4, ""},
    };
    for (const auto& [number, text] : cases) {
        Answer answer = dispatcher.handle(1, request(link::kDescribeLink, number, 0));
        ASSERT_FALSE(answer.choice);
        const ipc::Packet reply = packetOf(answer.take());
        EXPECT_EQ(reply.header.type, 0u);
        // The result repeats the link number, and 0 says there is no such link, so a caller can
        // tell without looking at the text.
        EXPECT_EQ(reply.header.result, text.empty() ? 0u : number) << number;
        ipc::IPCGetStringResp body;
        ASSERT_TRUE(body.Unpack(reply.bytes, nullptr));
        EXPECT_EQ(body.text, text) << number;
    }
}

TEST(LinkDescription, RoundTripsAndRefusesWhatIsNotOne) {
    // The name comes last, so a tab in it cannot be taken for a field border: what follows the
    // third tab belongs to the name.
    const link::LinkDescription line{124, "TERM STOP", true, "Hall 2\tline 7 \xE4\xB8\x80"};
    const auto back = link::ParseLinkDescription(link::FormatLinkDescription(line));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->typeCode, 124);
    EXPECT_EQ(back->mode, "TERM STOP");
    EXPECT_TRUE(back->cablePulled);
    EXPECT_EQ(back->name, line.name) << "the name may hold a tab";
    // Refused are a missing or empty field, a cable word other than the known ones, and a type
    // that is not plain digits or is too large (256). A line break in the name is refused too,
    // since a list of links has one description per line.
    for (const char* bad :
         {"", "90\tRUN\tin", "90\tRUN\tin\t", "x\tRUN\tin\tA", "256\tRUN\tin\tA", "90\tRUN\tcut\tA",
          "90\t\tin\tA", "90\tRUN\tin\tA\nB", "-1\tRUN\tin\tA", " 9\tRUN\tin\tA"}) {
        EXPECT_FALSE(link::ParseLinkDescription(bad)) << bad;
    }
}

TEST(ChooserRows, ShowNumberNameSeriesModeAndCable) {
    const auto links = chooser::parseLinks(
        "90\tRUN\tin\tLine A\n87\tSTOP\tpulled\tLine B\n"
        "65\tTERM RUN\tin\tLine C\n");
    ASSERT_TRUE(links);
    // Rows are numbered from 1 in the order of the lines; that number is what the dialog answers
    // with.
    const auto rows = chooser::chooserRows(*links);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].number, "1");
    EXPECT_EQ(rows[0].name, "Line A");
    EXPECT_EQ(rows[0].series, "PA系列");
    EXPECT_EQ(rows[0].cable, "已接通");
    EXPECT_EQ(rows[1].number, "2");
    EXPECT_EQ(rows[1].series, "RM-6系列");
    EXPECT_EQ(rows[1].mode, "STOP");
    EXPECT_EQ(rows[1].cable, "已拔出");
    EXPECT_EQ(rows[2].series, "类型 65") << "an unknown type shows its code";
    EXPECT_EQ(rows[2].mode, "TERM RUN");
    // The line break that ends the last line is fine, but a further empty line is not. One bad
    // line refuses the whole list, as dropping it would shift the numbers of the links after it.
    EXPECT_FALSE(chooser::parseLinks("90\tRUN\tin\tA\n\n")) << "an empty line is no link";
    EXPECT_FALSE(chooser::parseLinks("90\tRUN\tin\tA\nnonsense\n"));
}

}  // namespace
}  // namespace merix::ferrum
