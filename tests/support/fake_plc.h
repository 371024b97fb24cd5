// An in-memory PLC behind the PlcAccess interface: R memory and the system area as byte arrays,
// a log of every transfer, scripted failures and a poll list the test delivers by hand.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "procedures/plc_access.h"

namespace merix::test {

class FakePlc : public PlcAccess {
  public:
    struct Transfer {
        bool isWrite = false;
        uint16_t area = 0;
        uint32_t address = 0;
        uint16_t count = 0;
        std::vector<uint8_t> data;  // as sent (writes) or as received (reads)
        uint32_t flags = 0;
    };

    FakePlc() {
        memory[area::kRegister].assign(2 * 32768, 0);
        memory[area::kSystem].assign(4096, 0);
    }

    // Scripted behaviour.
    bool serverReachable = true;
    ConnectProblem problem{ServerProblem::notFound, {}};  // why an unreachable server failed
    uint32_t nextConnectionId = 7;                        // 0 = OpenConnection finds no connection
    ConnectionName name{1, "PLC-1"};
    // Returns true to make the transfer (0-based index in the log) fail.
    std::function<bool(const Transfer&, std::size_t index)> failWhen;
    // Runs after every successful write, e.g. to let the PLC change what it received.
    std::function<void(FakePlc&, const Transfer&)> afterWrite;
    // Runs inside every wait for the server (open, close, transfer), as the window's nested
    // event loop dispatches timers and posted calls there.
    std::function<void()> whileWaiting;

    // What happened.
    std::vector<Transfer> log;
    std::vector<std::string> calls;  // connect, open, attach N, close N, release, registerPoll
    int liveLinks = 0;
    int livePlcConnections = 0;

    // PLC memory.
    std::map<uint16_t, std::vector<uint8_t>> memory;
    void setWord(uint32_t address, uint16_t value) {
        memory[area::kRegister][2 * address] = static_cast<uint8_t>(value & 0xFF);
        memory[area::kRegister][2 * address + 1] = static_cast<uint8_t>(value >> 8);
    }
    uint16_t word(uint32_t address) const {
        const auto& r = memory.at(area::kRegister);
        return static_cast<uint16_t>(r[2 * address] | (r[2 * address + 1] << 8));
    }
    void setSystemByte(uint32_t address, uint8_t value) { memory[area::kSystem][address] = value; }
    // A PLC of `typeCode` with RUN (mode 1) or STOP (mode 4) and MERIX modules at table bytes.
    void setPlc(uint8_t typeCode, bool running, std::vector<int> merixTableBytes) {
        setSystemByte(15, typeCode);
        setSystemByte(266, running ? 1 : 4);
        setSystemByte(265, 0);
        for (int b : merixTableBytes)
            setSystemByte(358 + b, 0x4A);
    }

    std::vector<Transfer> writes() const {
        std::vector<Transfer> out;
        for (const Transfer& t : log) {
            if (t.isWrite)
                out.push_back(t);
        }
        return out;
    }
    std::vector<Transfer> registerWrites() const {
        std::vector<Transfer> out;
        for (const Transfer& t : log) {
            if (t.isWrite && t.area == area::kRegister)
                out.push_back(t);
        }
        return out;
    }

    // The server updates the poll list from memory (flags bit 1), or reports a silent PLC.
    void deliverPoll() {
        for (const MemoryBlock& item : pollItems_)
            copyFromMemory(item);
        poll_.flags |= 0x02;
        poll_.info1 = 0;
    }
    void reportNoResponse() { poll_.info1 = 1; }
    const std::vector<MemoryBlock>& pollItems() const { return pollItems_; }

    // PlcAccess.
    ConnectProblem connectProblem() const override { return problem; }
    bool connect() override {
        calls.push_back("connect");
        if (!serverReachable)
            return false;
        ++liveLinks;
        return true;
    }
    uint32_t openConnection() override {
        calls.push_back("open");
        waiting();
        return liveLinks > 0 ? nextConnectionId : 0;
    }
    void closeConnection(uint32_t id) override {
        calls.push_back("close " + std::to_string(id));
        waiting();
        if (registered_ && pollConnection_ == id) {
            pollItems_.clear();
            registered_ = false;
        }
    }
    void attach(uint32_t id) override {
        calls.push_back("attach " + std::to_string(id));
        attached_ = id;
        livePlcConnections = 1;
    }
    ConnectionName connectionName(uint32_t) override { return name; }
    uint32_t transfer(bool isWrite, std::span<const MemoryBlock> items, uint32_t flags) override {
        if (items.size() != 1) {
            calls.push_back("transfer of " + std::to_string(items.size()) + " items");
        }
        waiting();
        const MemoryBlock& item = items.front();
        Transfer t{isWrite, item.area, item.address, item.count, {}, flags};
        if (isWrite)
            t.data.assign(item.data.begin(), item.data.end());
        const std::size_t index = log.size();
        const bool fails = livePlcConnections == 0 || (failWhen && failWhen(t, index));
        if (!fails) {
            if (isWrite) {
                copyToMemory(item);
            } else {
                copyFromMemory(item);
                t.data.assign(item.data.begin(), item.data.end());
            }
        }
        log.push_back(std::move(t));
        if (!fails && isWrite && afterWrite)
            afterWrite(*this, log.back());
        return fails ? 5 : 0;
    }
    bool registerPoll(std::span<const MemoryBlock> items) override {
        calls.push_back("registerPoll");
        pollItems_.assign(items.begin(), items.end());
        poll_ = {};
        registered_ = true;
        pollConnection_ = attached_;
        return true;
    }
    // Like the link: without a registered list nothing answers.
    PollStatus pollStatus() override { return registered_ ? poll_ : PollStatus{0, 1}; }
    void release() override {
        calls.push_back("release");
        livePlcConnections = 0;
        liveLinks = 0;
        pollItems_.clear();
        registered_ = false;
    }
    bool hasLink() const override { return liveLinks > 0; }
    bool hasPlcConnection() const override { return livePlcConnections > 0; }

  private:
    void waiting() {
        if (whileWaiting)
            whileWaiting();
    }
    std::size_t offset(const MemoryBlock& item) const {
        return item.area == area::kRegister ? 2 * item.address : item.address;
    }
    void copyToMemory(const MemoryBlock& item) {
        auto& bytes = memory[item.area];
        std::copy(item.data.begin(), item.data.end(), bytes.begin() + offset(item));
    }
    void copyFromMemory(const MemoryBlock& item) {
        const auto& bytes = memory[item.area];
        std::copy_n(bytes.begin() + offset(item), item.data.size(), item.data.begin());
    }

    std::vector<MemoryBlock> pollItems_;
    bool registered_ = false;
    uint32_t attached_ = 0;
    uint32_t pollConnection_ = 0;
    PollStatus poll_;
};

}  // namespace merix::test
