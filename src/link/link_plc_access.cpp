#include "link/link_plc_access.h"

#include <cstring>
#include <string>

namespace merix {

namespace {
constexpr std::size_t kConnectionNameLength = 50;
// A poll whose link has gone reads as a PLC that does not answer.
constexpr uint32_t kNoAnswer = 1;
}  // namespace

LinkPlcAccess::LinkPlcAccess(quintptr owner, link::NotifyReceiver* notices)
    : owner_(owner), notices_(notices) {}

LinkPlcAccess::~LinkPlcAccess() {
    release();
}

bool LinkPlcAccess::connect() {
    release();
    link_ = std::make_unique<link::ServerLink>();
    if (setup_)
        setup_(*link_);
    if (link_->Connect(notices_, link::kProgramClientKind) != 0)
        return true;
    switch (link_->LastLaunch()) {
        case link::LaunchOutcome::notFound:
            problem_ = {ServerProblem::notFound, {}};
            break;
        case link::LaunchOutcome::notStarted:
            problem_ = {ServerProblem::notStarting, link_->LastLaunchProgram().toStdString()};
            break;
        default:
            problem_ = {ServerProblem::notAnswering, link_->EndpointName().toStdString()};
            break;
    }
    // Nothing is connected: "选择连接" starts from the beginning again.
    link_.reset();
    return false;
}

uint32_t LinkPlcAccess::openConnection() {
    if (!link_ || !link_->IsConnected())
        return 0;
    const uint32_t id = link_->OpenConnection(owner_, 0);
    return id == link::kNoReply ? 0 : id;
}

void LinkPlcAccess::closeConnection(uint32_t connectionId) {
    if (link_ && link_->IsConnected())
        link_->CloseConnection(owner_, connectionId);
    // The server drops the polls of a closed connection and sends no further update: without
    // its list the next look at the poll reports a PLC that does not answer.
    if (pollList_ && pollConnection_ == connectionId)
        pollList_.reset();
}

void LinkPlcAccess::attach(uint32_t connectionId) {
    plc_.reset();  // the previous connection says goodbye first
    plc_ = std::make_unique<link::PlcConnection>(link_.get(), connectionId);
    plc_->Attach(link_.get(), connectionId);
}

ConnectionName LinkPlcAccess::connectionName(uint32_t connectionId) {
    if (!link_)
        return {};
    char name[kConnectionNameLength] = {};
    const uint32_t result = link_->GetConnectionName(connectionId, name, sizeof name);
    if (result == link::kNoReply)
        return {};
    return {result, std::string(name, strnlen(name, sizeof name))};
}

std::unique_ptr<link::TransferList> LinkPlcAccess::makeList(bool isWrite,
                                                            std::span<const MemoryBlock> items) {
    auto list = std::make_unique<link::TransferList>(isWrite);
    for (const MemoryBlock& item : items) {
        list->Append(std::make_unique<link::MemoryItem>(item.area, item.address, item.count,
                                                        static_cast<uint16_t>(item.data.size()),
                                                        item.data.data()));
    }
    return list;
}

uint32_t LinkPlcAccess::transfer(bool isWrite, std::span<const MemoryBlock> items, uint32_t flags) {
    if (!plc_ || !link_ || !link_->IsConnected())
        return link::kNoReply;
    const std::unique_ptr<link::TransferList> list = makeList(isWrite, items);
    return plc_->Transfer(list.get(), flags);
}

bool LinkPlcAccess::registerPoll(std::span<const MemoryBlock> items) {
    if (!plc_)
        return false;
    // The list it replaces stops: the server would otherwise keep updating it beside the new.
    if (pollList_ && pollConnection_ == plc_->connectionId)
        plc_->Operation7(pollList_.get());
    pollList_ = makeList(false, items);
    pollConnection_ = plc_->connectionId;
    return plc_->RegisterPoll(pollList_.get()) == 1;
}

PollStatus LinkPlcAccess::pollStatus() {
    if (!pollList_ || !link_ || !link_->IsConnected())
        return {0, kNoAnswer};
    return {static_cast<uint8_t>(pollList_->flags & 0xFF), pollList_->info1};
}

void LinkPlcAccess::release() {
    // The goodbye may not hold a closing program for a reply wait when the server hangs.
    if (link_)
        link_->BeginShutdown();
    plc_.reset();
    pollList_.reset();
    link_.reset();
}

}  // namespace merix
