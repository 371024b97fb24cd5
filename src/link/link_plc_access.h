// PlcAccess on the server link: a ServerLink per connection attempt, a PlcConnection per
// connection handle, and the status poll list whose buffers the server keeps up to date.
#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>

#include "link/memory.h"
#include "link/plc_connection.h"
#include "link/server_link.h"
#include "procedures/plc_access.h"

namespace merix {

class LinkPlcAccess : public PlcAccess {
  public:
    // `owner` is the window handle sent with OpenConnection and CloseConnection; `notices`
    // receives the server's notices (may be null).
    explicit LinkPlcAccess(quintptr owner = 0, link::NotifyReceiver* notices = nullptr);
    ~LinkPlcAccess() override;

    // The owner window sent from now on (the window exists only after this object).
    void setOwner(quintptr owner) { owner_ = owner; }
    // Runs on every new link before it connects (busy indicator, time-outs, launch settings).
    void setLinkSetup(std::function<void(link::ServerLink&)> setup) { setup_ = std::move(setup); }

    bool connect() override;
    ConnectProblem connectProblem() const override { return problem_; }
    uint32_t openConnection() override;
    void closeConnection(uint32_t connectionId) override;
    void attach(uint32_t connectionId) override;
    ConnectionName connectionName(uint32_t connectionId) override;
    uint32_t transfer(bool isWrite, std::span<const MemoryBlock> items, uint32_t flags) override;
    bool registerPoll(std::span<const MemoryBlock> items) override;
    PollStatus pollStatus() override;
    void release() override;
    bool hasLink() const override { return link_ != nullptr; }
    bool hasPlcConnection() const override { return plc_ != nullptr; }

    link::ServerLink* serverLink() const { return link_.get(); }

  private:
    static std::unique_ptr<link::TransferList> makeList(bool isWrite,
                                                        std::span<const MemoryBlock> items);

    quintptr owner_;
    link::NotifyReceiver* notices_;
    std::function<void(link::ServerLink&)> setup_;
    std::unique_ptr<link::ServerLink> link_;
    std::unique_ptr<link::PlcConnection> plc_;
    std::unique_ptr<link::TransferList> pollList_;
    uint32_t pollConnection_ = 0;  // the connection the poll list is registered on
    ConnectProblem problem_;
};

}  // namespace merix
